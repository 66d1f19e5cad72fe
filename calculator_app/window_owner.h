// Whose the window is, told to the desktop: the process and the machine
// behind it, by which a desktop offers to end a program that stops
// responding and matches windows to programs. Only X needs telling
// (window_owner_x11.cpp); Windows knows the process of every window itself
// (window_owner_win32.cpp does nothing).
#pragma once

#include <tcl.h>

namespace window_owner {

// Marks the root window of interp's Tk application as this process's, on
// this machine, before it is first shown. Never fails: a window that cannot
// be marked shows as before.
void mark(Tcl_Interp* interp);

}  // namespace window_owner
