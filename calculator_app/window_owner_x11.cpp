// Whose the window is, on X: the machine's name (WM_CLIENT_MACHINE, of the
// ICCCM) and the process id (_NET_WM_PID, of the Extended Window Manager
// Hints) on the window that the window manager manages, Tk's wrapper around
// the root window. A process id means something only on its machine, so the
// two go together or not at all.
#include "calculator_app/window_owner.h"

#include <unistd.h>

#include <climits>

#include <tk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "calculator_app/c_boundary.h"
#include "calculator_app/tcl_words.h"

namespace window_owner {

namespace {

// Tk makes the wrapper when it first maps the root window, and maps the root
// window inside it: the process id goes on the wrapper then (and again, the
// same, at every later map). Window managers follow the property's changes,
// as they follow a title's.
void mark_wrapper(const XMapEvent& map) {
    ::Window root = 0, wrapper = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(map.display, map.window, &root, &wrapper, &children, &count)) return;
    if (children) XFree(children);
    if (wrapper == root) return;
    // Format 32 items travel as longs through Xlib.
    const long pid = getpid();
    XChangeProperty(map.display, wrapper, XInternAtom(map.display, "_NET_WM_PID", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid),
                    1);
}

void on_structure(ClientData, XEvent* event) {
    c_boundary::run([event] {
        if (event->type == MapNotify) mark_wrapper(event->xmap);
    });
}

}  // namespace

void mark(Tcl_Interp* interp) {
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return;
    // Tk sets WM_CLIENT_MACHINE itself when it maps the window.
    const int status = run(interp, {"wm", "client", ".", host});
    Tcl_ResetResult(interp);
    if (status != TCL_OK) return;
    Tk_CreateEventHandler(Tk_MainWindow(interp), StructureNotifyMask, on_structure, nullptr);
}

}  // namespace window_owner
