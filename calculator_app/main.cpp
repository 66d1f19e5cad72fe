// The calculator program: one window, driven by its keys until it is
// closed. It reads no command line; it says something only when it cannot
// start.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "calculator_app/calculator.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Says why the program cannot start: the line to the user, and after it on
// standard error the toolkit's whole message, if it says more.
void report(const std::string& line, const std::string& detail) {
    std::fprintf(stderr, "%s\n", line.c_str());
    if (!detail.empty()) {
        std::fprintf(stderr, "%s%s", detail.c_str(), detail.ends_with('\n') ? "" : "\n");
    }
#ifdef _WIN32
    // A windowed program has no console: the user reads the line in a box.
    std::wstring text(MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, text.data(), static_cast<int>(text.size()));
    MessageBoxW(nullptr, text.c_str(), L"Calculator", MB_OK | MB_ICONERROR);
#endif
}

}  // namespace

int main() {
    // Whatever stops the window from being built or run ends the program
    // here, said in one line: a failure of the toolkit, running out of
    // memory, or anything else. A key's action never ends up here: each one
    // absorbs its own failures (calculator.cpp).
    const auto cannot_start = [](const std::string& why, const std::string& detail = {}) {
        report("calculator: cannot start: " + why, detail);
        return 1;
    };
    try {
        Calculator calculator;
        calculator.mainloop();
    } catch (const StartFailure& failure) {
        return cannot_start(failure.what(), failure.detail());
    } catch (const std::bad_alloc&) {
        return cannot_start("not enough memory");
    } catch (const std::exception& failure) {
        return cannot_start(failure.what());
    } catch (...) {
        return cannot_start("an unknown failure");
    }
    return 0;
}
