// The calculator program: one window, driven by its keys until it is
// closed. It reads no command line; it says something only when it cannot
// start.
#include <cstdio>
#include <exception>
#include <new>
#include <iterator>
#include <string_view>

#include "calculator_app/calculator.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Says why the program cannot start: the line to the user, and after it on
// standard error the toolkit's whole message, if it says more. It takes no
// memory of its own, as running out of it may be why.
void report(std::string_view why, std::string_view detail) {
    constexpr std::string_view line = "calculator: cannot start: ";
    std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(line.size()), line.data(),
                 static_cast<int>(why.size()), why.data());
    if (!detail.empty()) {
        std::fprintf(stderr, "%.*s%s", static_cast<int>(detail.size()), detail.data(),
                     detail.ends_with('\n') ? "" : "\n");
    }
#ifdef _WIN32
    // A windowed program has no console: the user reads the line in a box.
    wchar_t text[1024];
    const int capacity = static_cast<int>(std::size(text)) - 1;
    int length = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), text,
                                     capacity);
    length += MultiByteToWideChar(CP_UTF8, 0, why.data(), static_cast<int>(why.size()),
                                  text + length, capacity - length);
    text[length] = L'\0';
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
