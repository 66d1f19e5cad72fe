// The window's widgets as Tk has them, by their path names: made by
// commands whose refusal ends the start, their windows and options in
// pixels, and options given, copied or scaled to the screen.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include <tk.h>

#include "calculator_app/density.h"
#include "calculator_app/focus_ring.h"
#include "calculator_app/tcl_words.h"

// Runs one command of the window's building; the toolkit's refusal is the
// start's failure (StartFailure).
void build(Tcl_Interp* interp, std::span<const Word> words);
void build(Tcl_Interp* interp, std::initializer_list<Word> words);

// The widget's window in Tk, found by its path name; null where there is
// none.
Tk_Window window_of(Tcl_Interp* interp, const Word& widget);

// A widget's option in pixels, as Tk measures it on the window's screen; 0
// for an option that is not a distance.
int pixels(Tcl_Interp* interp, const Word& widget, std::string_view option);

// Gives the widget the settings. Returns Tcl's completion code.
int configure(Tcl_Interp* interp, const Word& widget, std::span<const focus_ring::Setting> settings);

// Gives the widget `to` every option of `from` but the text; both are
// labels. Returns Tcl's completion code.
int copy_look(Tcl_Interp* interp, const Word& from, const Word& to);

// The toolkit's defaults in pixels that show are scaled like the window's
// own sizes; one in other units follows Tk's scaling by itself. Throws
// StartFailure as `build` does.
void scale_defaults(Tcl_Interp* interp, density::Scale px, const Word& widget,
                    std::span<const std::string_view> options);
