// Whose the window is, on X: the process id (_NET_WM_PID, of the Extended
// Window Manager Hints) and the machine's name (WM_CLIENT_MACHINE, of the
// ICCCM) on the window that the window manager manages, Tk's wrapper around
// the root window. A process id means something only on its machine, so the
// two go together or not at all.
#include "calculator_app/window_owner.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <tk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace window_owner {

namespace {

// The wrapper's id, which `wm frame` gives (making the wrapper if Tk has
// not yet) while no window manager has reparented it; 0 if it cannot.
::Window wrapper(Tcl_Interp* interp) {
    Tcl_Obj* words[] = {Tcl_NewStringObj("wm", -1), Tcl_NewStringObj("frame", -1),
                        Tcl_NewStringObj(".", -1)};
    for (Tcl_Obj* word : words) Tcl_IncrRefCount(word);
    const int status = Tcl_EvalObjv(interp, 3, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj* word : words) Tcl_DecrRefCount(word);
    if (status != TCL_OK) return 0;
    return std::strtoul(Tcl_GetStringResult(interp), nullptr, 16);
}

}  // namespace

void mark(Tcl_Interp* interp) {
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return;
    const ::Window window = wrapper(interp);
    Tcl_ResetResult(interp);
    if (window == 0) return;
    Display* display = Tk_Display(Tk_MainWindow(interp));

    char* names[] = {host};
    XTextProperty machine{};
    if (XStringListToTextProperty(names, 1, &machine) == 0) return;
    XSetWMClientMachine(display, window, &machine);
    XFree(machine.value);
    // Format 32 items travel as longs through Xlib.
    const long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
}

}  // namespace window_owner
