// Tcl and Tk started for the window. Tk_Init would load the whole of Tk's
// library, bindings and themed widgets included; the window needs one
// widget class's bindings, so the library is loaded here instead, found as
// Tk would find it.
#include "calculator_app/toolkit_start.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include <tk.h>

#include "calculator_app/tcl_words.h"

namespace {

// What the user is told when Tcl's or Tk's library scripts cannot be found
// or run: Tcl's own message lists folders searched, which tells the user
// nothing to do.
constexpr std::string_view missing_library =
    "its Tcl/Tk library is missing or damaged; reinstall Calculator";

// Tk's library, loaded for what this window uses. Tk_Init runs a command
// named tkInit, when the application has defined one, in place of its own
// search for tk.tcl; this one searches the same way but leaves out what
// tk.tcl would load for widgets the window does not have. Each step leaves
// Tcl's message in the interpreter when it fails.
int load_tk_scripts(Tcl_Interp* interp) {
    // 1. tk.tcl, from the directory that Tk's own search finds (TK_LIBRARY,
    // the folders of Tcl's auto-load path, or lib/ beside the program's
    // folder), run as Tk runs it without a library directory: with
    // tk_library and ttk::library empty it loads neither the bindings of
    // every widget class nor the themed widget set. Without a package
    // handler it also takes its built-in stand-in for message catalogues,
    // which Tk needs only for its dialogs, instead of searching the whole
    // package path for msgcat (which, tk_library being empty, would read
    // catalogues from msgs/ in the working directory). The handler is put
    // back for whatever loads packages later. The search leaves the
    // directory in a variable of its own, as tk_library stays empty
    // meanwhile.
    constexpr const char* found = "calculator_tk_library";
    Tcl_SetVar2Ex(interp, "tk_library", nullptr, Tcl_NewObj(), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "::ttk::library", nullptr, Tcl_NewObj(), TCL_GLOBAL_ONLY);
    if (run(interp, {"package", "unknown"}) != TCL_OK) return TCL_ERROR;
    const Word handler = TclRef(Tcl_GetObjResult(interp));
    if (run(interp, {"package", "unknown", ""}) != TCL_OK) return TCL_ERROR;
    const auto global = [interp](const char* name) {
        return TclRef(Tcl_GetVar2Ex(interp, name, nullptr, TCL_GLOBAL_ONLY));
    };
    const int searched = run(interp, {"tcl_findLibrary", "tk", global("tk_version"),
                                      global("tk_patchLevel"), "tk.tcl", "TK_LIBRARY", found});
    const TclRef message = TclRef(Tcl_GetObjResult(interp));
    if (run(interp, {"package", "unknown", handler}) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, message.get());
    if (searched != TCL_OK) return TCL_ERROR;

    // 2. The directory becomes tk_library, for the rest of Tk. On the
    // auto-load path it supplies the procedures that Tk loads when they are
    // first called, such as tk_focusNext for keyboard traversal.
    const Word directory = global(found);
    Tcl_UnsetVar2(interp, found, nullptr, TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "tk_library", nullptr, directory.get(), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "auto_path", nullptr, directory.get(),
                  TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);

    // 3. The bindings of the one widget class that has any here: buttons
    // light up under the pointer, fire on release over the key and answer
    // the space bar.
    if (run(interp, {"file", "join", directory, "button.tcl"}) != TCL_OK) return TCL_ERROR;
    const Word script = TclRef(Tcl_GetObjResult(interp));
    return run(interp, {"source", "-encoding", "utf-8", script});
}

// How loading Tk's library went, for the start-up that asked Tk for it.
struct LibraryLoad {
    bool failed = false;  // a missing library, not Tk_Init's other failures
    // What the loading threw, to be thrown again once Tcl has returned:
    // nothing may be thrown through Tcl, which would be left mid-command.
    std::exception_ptr thrown;
};

// The tkInit command: loads the library, and tells how it went in the
// LibraryLoad that is its client data.
int load_tk_library(ClientData load, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    auto& outcome = *static_cast<LibraryLoad*>(load);
    try {
        const int code = load_tk_scripts(interp);
        if (code != TCL_OK) outcome.failed = true;
        return code;
    } catch (...) {
        outcome.thrown = std::current_exception();
        return TCL_ERROR;
    }
}

}  // namespace

StartFailure start_failure(Tcl_Interp* interp, bool library) {
    std::string message = Tcl_GetStringResult(interp);
    std::string line(library ? missing_library : message.substr(0, message.find('\n')));
    if (message == line) message.clear();
    return StartFailure(line, std::move(message));
}

void init_toolkit(Tcl_Interp* interp) {
    LibraryLoad library;
    Tcl_CreateObjCommand(interp, "tkInit", load_tk_library, &library, nullptr);
    const bool tcl_started = Tcl_Init(interp) == TCL_OK;
    const bool started = tcl_started && Tk_Init(interp) == TCL_OK;
    Tcl_DeleteCommand(interp, "tkInit");
    if (library.thrown) std::rethrow_exception(library.thrown);
    if (!started) throw start_failure(interp, !tcl_started || library.failed);
}
