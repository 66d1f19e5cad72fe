// A window of two keys, "7" and "8", described through the program's
// accessibility layer, which renames them "seven" and "eight" once a reader
// has arrived, as a window does once the reader's language is loaded. It
// runs until closed. The calculator's window renames its keys only where a
// catalogue of the user's language lies beside the program (heard in German
// in orca_test.cpp); this one renames them in any language, so that the
// layer's side of a renaming is tested on its own (accessibility_test.cpp).
#include "calculator_app/accessibility/accessibility.h"
#include "calculator_app/tcl_words.h"

#include <array>
#include <memory>

#include <tcl.h>
#include <tk.h>

namespace {

struct Renaming {
    std::unique_ptr<accessibility::Layer> layer;
};

void reader_arrived(void* data) {
    const std::array<accessibility::Key, 2> renamed{
        {{".seven", "seven", "Press"}, {".eight", "eight", "Press"}}};
    static_cast<Renaming*>(data)->layer->keys_renamed(renamed);
}

}  // namespace

int main(int, char** argv) {
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp* interp = Tcl_CreateInterp();
    // Tk names the application after argv0, as readers then find it.
    Tcl_SetVar2Ex(interp, "argv", nullptr, Tcl_NewObj(), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argv0", nullptr, Tcl_NewStringObj("renaming_window", -1),
                  TCL_GLOBAL_ONLY);
    if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) return 1;
    const std::array<accessibility::Key, 2> keys{
        {{".seven", "7", "Press"}, {".eight", "8", "Press"}}};
    if (run(interp, {"label", ".display", "-text", "0"}) != TCL_OK ||
        run(interp, {"pack", ".display"}) != TCL_OK) {
        return 1;
    }
    for (const accessibility::Key& key : keys) {
        if (run(interp, {"button", key.path, "-text", key.spoken}) != TCL_OK ||
            run(interp, {"pack", key.path}) != TCL_OK) {
            return 1;
        }
    }
    Renaming window;
    window.layer = accessibility::start(interp, ".display", keys, {reader_arrived, &window});
    Tk_MainLoop();
    window.layer.reset();
    Tcl_DeleteInterp(interp);
    return 0;
}
