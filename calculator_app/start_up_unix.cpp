// The start-up on Linux and other Unix systems, where a program started from
// a desktop has its standard error kept for the user (the journal, or the
// terminal it was started from).
#include "calculator_app/start_up.h"

#include <filesystem>
#include <system_error>

#include <tcl.h>

namespace start_up {

// Without the program's path Tcl would look relative to the working
// directory instead. Linux tells it through /proc; a system without that
// gets Tcl's own search.
void locate_program() {
    std::error_code unknown;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", unknown);
    Tcl_FindExecutable(unknown ? nullptr : program.c_str());
}

void report(std::string_view why, std::string_view detail) {
    write_to_standard_error(why, detail);
}

}  // namespace start_up
