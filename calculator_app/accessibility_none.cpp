// The accessibility layer of a platform that has none of its own: it tells
// nothing to anyone.
#include "calculator_app/accessibility.h"

namespace accessibility {

namespace {

class Silent final : public Layer {
public:
    void display_changed(std::string_view) override {}
};

}  // namespace

std::unique_ptr<Layer> start(Tcl_Interp*, std::string_view, std::span<const Key>) {
    return std::make_unique<Silent>();
}

}  // namespace accessibility
