// A plain Tk program that answers `send` under the name given as its one
// argument, until it is killed: the control for the test that the
// calculator does not answer.
#include <tcl.h>
#include <tk.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp* interp = Tcl_CreateInterp();
    Tcl_SetVar2Ex(interp, "argv", nullptr, Tcl_NewObj(), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argv0", nullptr, Tcl_NewStringObj(argv[1], -1), TCL_GLOBAL_ONLY);
    if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) return 1;
    Tk_MainLoop();
    return 0;
}
