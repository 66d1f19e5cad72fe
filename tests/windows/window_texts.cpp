// Prints what the visible windows on the desktop say, as a user reads them:
// for each visible top-level window and each visible control in it, one
// line "TOP<TAB>TITLE<TAB>CLASS<TAB>ID<TAB>X Y WIDTH HEIGHT<TAB>TEXT<TAB>CHECK"
// in UTF-8 (TOP and TITLE the top-level window's handle and title, ID the
// control's, 0 for the window itself; its place on the screen; a line
// break in a text as \n; CHECK whether a button is checked, 0, 1 or 2 for
// indeterminate, "-" for other windows). For the installer
// test (tests/windows/test-installer), which reads and clicks the
// installer's pages and boxes through it, in any language.
#include <windows.h>

#include <cstdio>
#include <string>

#include "calculator_app/c_boundary.h"

namespace {

std::string utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        if (c == L'\r') continue;
        if (c == L'\n') {
            out += "\\n";
            continue;
        }
        char bytes[8];
        const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
        out.append(bytes, n > 0 ? n : 0);
    }
    return out;
}

// The text a window holds, asked with WM_GETTEXT (which Windows carries
// across processes), given up on after 5 s for a window that does not answer.
std::wstring text_of(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return {};
    text.resize(copied);
    return text;
}

std::string class_of(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return utf8(name);
}

struct Top {
    HWND window;
    std::string title;
};

// Whether a button (a radio button, a check box) is checked, asked with
// BM_GETCHECK, which Windows carries across processes like WM_GETTEXT.
std::string check_of(HWND window, const std::string& class_name) {
    if (class_name != "Button") return "-";
    DWORD_PTR state = 0;
    if (!SendMessageTimeoutW(window, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state)) return "-";
    return std::to_string(state);
}

void print(const Top& top, HWND window, int id, const std::string& text) {
    RECT r{};
    GetWindowRect(window, &r);
    const std::string class_name = class_of(window);
    std::printf("%p\t%s\t%s\t%d\t%ld %ld %ld %ld\t%s\t%s\n", static_cast<void*>(top.window),
                top.title.c_str(), class_name.c_str(), id, r.left, r.top, r.right - r.left,
                r.bottom - r.top, text.c_str(), check_of(window, class_name).c_str());
}

BOOL CALLBACK print_control(HWND control, LPARAM top) {
    return c_boundary::value(FALSE, [&] {
        if (IsWindowVisible(control)) {
            print(*reinterpret_cast<const Top*>(top), control, GetDlgCtrlID(control), utf8(text_of(control)));
        }
        return TRUE;
    });
}

BOOL CALLBACK print_window(HWND window, LPARAM) {
    return c_boundary::value(FALSE, [&] {
        if (!IsWindowVisible(window)) return TRUE;
        Top top{window, utf8(text_of(window))};
        print(top, window, 0, top.title);
        EnumChildWindows(window, print_control, reinterpret_cast<LPARAM>(&top));
        return TRUE;
    });
}

}  // namespace

int main() {
    EnumWindows(print_window, 0);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
