// The display's text fitted to its room (Calculator::fit), by the rules of
// display_fit.h, with every character measured in the display's face as Tk
// draws it.
#include "calculator_app/display_measuring.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <tk.h>

#include "calculator_app/calculator.h"
#include "calculator_app/display_fit.h"
#include "calculator_app/widgets.h"
#include "calculator_app/window_tables.h"

Word display_font(int points) {
    return list({font_family, points});
}

namespace {

// A widget's font, held while texts are measured in it.
class HeldFont {
public:
    HeldFont(Tcl_Interp* interp, Tk_Window window, Tcl_Obj* description)
        : font_(Tk_AllocFontFromObj(interp, window, description)) {}
    HeldFont(const HeldFont&) = delete;
    HeldFont& operator=(const HeldFont&) = delete;
    ~HeldFont() {
        if (font_) Tk_FreeFont(font_);
    }

    // The advance of the text in pixels, as Tk draws it; 0 in a font that
    // could not be had, which Tk's fallbacks do not let happen.
    int width(std::string_view text) const {
        return font_ ? Tk_TextWidth(font_, text.data(), static_cast<int>(text.size())) : 0;
    }

private:
    Tk_Font font_;
};

// The advances in pixels of characters in the display's face at one size,
// as Tk draws them. Each character is measured the first time it is asked
// for, in a font held only while this lives, and is known from then on.
class Advances {
public:
    Advances(Tcl_Interp* interp, Tk_Window window, int points,
             std::map<std::string, int, std::less<>>& known)
        : interp_(interp), window_(window), points_(points), known_(known) {}

    int operator()(std::string_view character) {
        auto found = known_.find(character);
        if (found == known_.end()) {
            if (!font_) {
                font_ = std::make_unique<HeldFont>(interp_, window_, display_font(points_).get());
            }
            found = known_.emplace(character, font_->width(character)).first;
        }
        return found->second;
    }

private:
    Tcl_Interp* interp_;
    Tk_Window window_;
    int points_;
    std::map<std::string, int, std::less<>>& known_;
    std::unique_ptr<HeldFont> font_;
};

}  // namespace

void Calculator::fit() {
    Tcl_Interp* interp = this->interp();
    const Tk_Window window = window_of(interp, display);
    if (!window) return;

    // 1. The room: the display's width less its borders and paddings.
    run(interp, {display, "cget", "-padx"});
    int padx = 0;
    Tk_GetPixelsFromObj(nullptr, window, Tcl_GetObjResult(interp), &padx);
    const int room = Tk_Width(window) - Tk_InternalBorderLeft(window) -
                     Tk_InternalBorderRight(window) - 2 * padx;

    // 2. The text, as the display holds it.
    run(interp, {display, "cget", "-text"});
    const TclRef shown(Tcl_GetObjResult(interp));
    int length = 0;
    const char* bytes = Tcl_GetStringFromObj(shown.get(), &length);
    const std::string_view text(bytes, static_cast<std::size_t>(length));

    // 3. The advances at each size asked for, their fonts held while the
    // text is fitted.
    std::map<int, Advances> sizes;
    const display_fit::Measure measure = [&](std::string_view character, int points) {
        return sizes.try_emplace(points, interp, window, points, advances_[points])
            .first->second(character);
    };
    // 4. The floor size, below which no text is drawn, found once for the
    // room.
    if (!floor_ || floor_->room != room) {
        floor_ = Floor{room, display_fit::floor_points(room, display_points, measure)};
    }
    // 5. A text that fits is the display's own; any other is drawn by the
    // label laid over it.
    const display_fit::Fit fit =
        display_fit::fit(text, room, display_points, floor_->points, measure);
    if (fit.how == display_fit::Drawn::whole) {
        run(interp, {"place", "forget", cut_});
        return;
    }
    run(interp, {cut_, "configure", "-font", display_font(fit.points), "-text", fit.text});
    run(interp, {"place", cut_, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1,
                 "-bordermode", "ignore"});
}
