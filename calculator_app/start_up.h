// What the program's start-up does each platform's own way
// (start_up_unix.cpp, start_up_win32.cpp): telling Tcl where the program's
// file is, so that Tcl and Tk find their libraries beside it, and telling
// the user that the program cannot start.
#pragma once

#include <cstdio>
#include <string_view>

namespace start_up {

// Tells Tcl where the program's own file is, before any interpreter is
// made: Tcl and Tk look for their libraries in lib/ beside the program's
// folder too. Never fails: where the file cannot be told, Tcl looks where
// it would for a program of unknown place.
void locate_program();

// Says why the program cannot start (`why`, a phrase such as "its Tcl/Tk
// library is missing or damaged; reinstall Calculator", and the toolkit's
// whole message as `detail`, or nothing): on standard error everywhere, and
// where a windowed program has no console, to the user as well. Takes no
// memory of its own, as running out of it may be why.
void report(std::string_view why, std::string_view detail);

// The standard error part of `report`, the same on every platform: one line
// in the style of Unix tools, then the detail, if it says more.
inline void write_to_standard_error(std::string_view why, std::string_view detail) {
    std::fprintf(stderr, "calculator: cannot start: %.*s\n", static_cast<int>(why.size()),
                 why.data());
    if (!detail.empty()) {
        std::fprintf(stderr, "%.*s%s", static_cast<int>(detail.size()), detail.data(),
                     detail.ends_with('\n') ? "" : "\n");
    }
}

}  // namespace start_up
