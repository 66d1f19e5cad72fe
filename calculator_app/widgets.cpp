// The window's widgets as Tk has them (widgets.h).
#include "calculator_app/widgets.h"

#include <cstddef>
#include <vector>

#include "calculator_app/toolkit_start.h"

// Builds and adjusts widgets by running Tcl commands word by word, each leaving its result in the
// interpreter for the next step to read. Failures in build and scale_defaults are thrown as
// StartFailure, while configure and copy_look return Tcl's code to the caller.
void build(Tcl_Interp* interp, std::span<const Word> words) {
    if (run(interp, words) != TCL_OK) throw start_failure(interp, false);
}

void build(Tcl_Interp* interp, std::initializer_list<Word> words) {
    build(interp, std::span(words.begin(), words.size()));
}

Tk_Window window_of(Tcl_Interp* interp, const Word& widget) {
    return Tk_NameToWindow(interp, Tcl_GetString(widget.get()), Tk_MainWindow(interp));
}

// Gives 0 when the option cannot be read, so a caller cannot tell that from a true 0.
int pixels(Tcl_Interp* interp, const Word& widget, std::string_view option) {
    int pixels = 0;
    if (run(interp, {widget, "cget", option}) == TCL_OK) {
        Tk_GetPixelsFromObj(nullptr, Tk_MainWindow(interp), Tcl_GetObjResult(interp), &pixels);
    }
    return pixels;
}

// Sends all settings in one command. An empty list, such as `made` on X, merely queries the
// options and changes nothing.
int configure(Tcl_Interp* interp, const Word& widget, std::span<const focus_ring::Setting> settings) {
    std::vector<Word> words{widget, "configure"};
    for (const focus_ring::Setting& setting : settings) {
        words.emplace_back(setting.option);
        words.emplace_back(setting.value);
    }
    return run(interp, words);
}

int copy_look(Tcl_Interp* interp, const Word& from, const Word& to) {
    if (run(interp, {from, "configure"}) != TCL_OK) return TCL_ERROR;
    // Held because each configure below replaces the interpreter's result, while `items` still
    // points into this list.
    const TclRef options(Tcl_GetObjResult(interp));
    int count = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(interp, options.get(), &count, &items) != TCL_OK) return TCL_ERROR;
    for (Tcl_Obj* item : std::span(items, static_cast<std::size_t>(count))) {
        // {name database-name class default value}; synonyms such as -bg
        // have two fields only.
        int fields = 0;
        Tcl_Obj** field = nullptr;
        if (Tcl_ListObjGetElements(interp, item, &fields, &field) != TCL_OK) return TCL_ERROR;
        if (fields != 5 || std::string_view(Tcl_GetString(field[0])) == "-text") continue;
        if (run(interp, {to, "configure", TclRef(field[0]), TclRef(field[4])}) != TCL_OK) {
            return TCL_ERROR;
        }
    }
    return TCL_OK;
}

// Scales the current value, so a second call on the same widget would scale it twice.
void scale_defaults(Tcl_Interp* interp, density::Scale px, const Word& widget,
                    std::span<const std::string_view> options) {
    if (!px.scaled()) return;
    for (std::string_view option : options) {
        build(interp, {widget, "cget", option});
        int pixels = 0;
        // A value that is not a plain integer is left as it is.
        if (Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &pixels) == TCL_OK) {
            build(interp, {widget, "configure", option, px(pixels)});
        }
    }
}
