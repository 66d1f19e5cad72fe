// Whose the window is, on Windows: nothing to tell, since Windows gives
// every window's process to whoever asks (GetWindowThreadProcessId).
#include "calculator_app/window_owner.h"

namespace window_owner {

void mark(Tcl_Interp*) {}

}  // namespace window_owner
