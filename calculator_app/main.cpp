// The calculator program: one window, driven by its keys until it is
// closed. It reads no command line; it says something only when it cannot
// start.
#include <cctype>
#include <cstdio>
#include <string>

#include "calculator_app/calculator.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Says why the program cannot start (`why`, a phrase such as "its Tcl/Tk
// library is missing or damaged; reinstall Calculator"): on standard error
// one line in the style of Unix tools, then the toolkit's whole message, if
// it says more.
void report(const std::string& why, const std::string& detail) {
    std::fprintf(stderr, "calculator: cannot start: %s\n", why.c_str());
    if (!detail.empty()) {
        std::fprintf(stderr, "%s%s", detail.c_str(), detail.ends_with('\n') ? "" : "\n");
    }
#ifdef _WIN32
    // A windowed program has no console: the user reads it in a box, in
    // Windows' words: what happened, then why, as sentences.
    std::string sentence = why;
    if (!sentence.empty()) {
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    }
    const std::string line = "Calculator cannot start.\n\n" + sentence + ".";
    std::wstring text(MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, text.data(), static_cast<int>(text.size()));
    MessageBoxW(nullptr, text.c_str(), L"Calculator", MB_OK | MB_ICONERROR);
#endif
}

}  // namespace

int main() {
    try {
        Calculator calculator;
        calculator.mainloop();
    } catch (const StartFailure& failure) {
        report(failure.what(), failure.detail());
        return 1;
    }
    return 0;
}
