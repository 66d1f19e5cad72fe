// The calculator program: one window, driven by its keys until it is
// closed. It reads no command line; it says something only when it cannot
// start.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <string_view>

#include "calculator_app/calculator.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Says why the program cannot start (`why`, a phrase such as "its Tcl/Tk
// library is missing or damaged; reinstall Calculator"): on standard error
// one line in the style of Unix tools, then the toolkit's whole message, if
// it says more. It takes no memory of its own, as running out of it may be
// why.
void report(std::string_view why, std::string_view detail) {
    std::fprintf(stderr, "calculator: cannot start: %.*s\n", static_cast<int>(why.size()),
                 why.data());
    if (!detail.empty()) {
        std::fprintf(stderr, "%.*s%s", static_cast<int>(detail.size()), detail.data(),
                     detail.ends_with('\n') ? "" : "\n");
    }
#ifdef _WIN32
    // A windowed program has no console: the user reads it in a box, in
    // Windows' words: what happened, then why, as sentences.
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
#endif
}

}  // namespace

int main() {
    // Whatever stops the window from being built ends the program here,
    // said in one line: a failure of the toolkit, running out of memory, or
    // anything else. A key's action never ends up here: each one absorbs
    // its own failures (calculator.cpp).
    try {
        Calculator calculator;
        calculator.mainloop();
    } catch (const StartFailure& failure) {
        report(failure.what(), failure.detail());
        return 1;
    } catch (const std::bad_alloc&) {
        report("not enough memory", {});
        return 1;
    } catch (const std::exception& failure) {
        report(failure.what(), {});
        return 1;
    } catch (...) {
        report("an unknown failure", {});
        return 1;
    }
    return 0;
}
