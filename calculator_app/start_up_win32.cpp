// The start-up on Windows, where Tcl asks the system for the program's
// path itself, and a windowed program has no console to say anything on.
#include "calculator_app/start_up.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include <tcl.h>
#include <windows.h>

namespace start_up {

void locate_program() {
    Tcl_FindExecutable(nullptr);
}

// The user reads it in a box, in Windows' words: what happened, then why,
// as sentences.
void report(std::string_view why, std::string_view detail) {
    write_to_standard_error(why, detail);
    char sentence[1024];
    std::size_t length = 0;
    const auto append = [&](std::string_view part) {
        const std::size_t count = std::min(part.size(), sizeof sentence - length);
        std::memcpy(sentence + length, part.data(), count);
        length += count;
    };
    append("Calculator cannot start.\n\n");
    const std::size_t first = length;
    append(why);
    if (length > first) {
        sentence[first] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[first])));
    }
    append(".");
    wchar_t text[1024];
    const int count = MultiByteToWideChar(CP_UTF8, 0, sentence, static_cast<int>(length), text,
                                          static_cast<int>(std::size(text)) - 1);
    text[count > 0 ? count : 0] = L'\0';
    MessageBoxW(nullptr, text, L"Calculator", MB_OK | MB_ICONERROR);
}

}  // namespace start_up
