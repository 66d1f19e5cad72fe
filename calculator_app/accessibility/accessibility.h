// What assistive technology (a screen reader) is told of the window. Each
// platform has its own layer behind this one interface, fed by the same key
// table as the keypad. A layer only describes the window and presses a key
// as a click does; it adds no other way in, and it never stops the program:
// where nothing listens, it does nothing.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <tcl.h>

namespace accessibility {

// One key as a reader presents it.
struct Key {
    std::string path;         // Tk path name of its button
    std::string_view spoken;  // the name a reader says
};

class Layer {
public:
    virtual ~Layer() = default;
    // The display now shows `text`, whole (the entry, "0" or "Error"),
    // after a key whose effect a user hears as `words`.
    virtual void display_changed(std::string_view text, std::string_view words) = 0;
};

// Starts the platform's layer once the window's widgets exist: the display
// label `display` and the keys in keypad order. The layer must be destroyed
// before the interpreter. Never fails; without anything to talk to, the
// layer it returns does nothing.
std::unique_ptr<Layer> start(Tcl_Interp* interp, std::string_view display, std::span<const Key> keys);

}  // namespace accessibility
