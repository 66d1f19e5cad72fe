// The toolkit's start in an interpreter, as Tcl_AppInit does it: Tcl, then
// Tk with only what the window uses of Tk's library; and the failure that
// ends the program's start when the toolkit refuses.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include <tcl.h>

// The program cannot start: no display, or the Tcl or Tk library scripts are
// missing or damaged. what() is one line, fit to show the user: what
// happened and, where the user can mend it, how. detail() is the toolkit's
// whole message, for standard error; empty where what() is all of it.
class StartFailure : public std::runtime_error {
public:
    explicit StartFailure(const std::string& line, std::string detail = {})
        : std::runtime_error(line), detail_(std::move(detail)) {}

    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// The failure whose message is the interpreter's result: in one line, the
// missing library's words when `library` says the library is why, or else
// the message's first line (Tk's, such as "couldn't connect to display"),
// with the whole message as its detail.
StartFailure start_failure(Tcl_Interp* interp, bool library);

// Tcl and Tk started in the interpreter, with Tk's root window. Throws
// StartFailure when Tcl_Init fails (only for want of Tcl's library) or
// Tk_Init does (for want of a display or of Tk's library).
void init_toolkit(Tcl_Interp* interp);
