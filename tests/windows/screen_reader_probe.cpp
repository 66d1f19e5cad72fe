// Queries the running calculator from another process as a screen reader
// does: from its top-level window, titled "Calculator", the 18 keys with
// their spoken names and the action "Press", and the display; then presses
// AC 1 ÷ 3 = and waits for the display to read the whole quotient. Says what
// it found on standard output and ends with 0 when all was as expected, 1
// otherwise. For the installer test (tests/windows/test-installer).
//
// With `--action NAME`, for a calculator in another language: each key's
// action is NAME, once the program has loaded the language's words (which it
// does once a reader has asked for its objects), and the keys' names are not
// checked against the English ones.
#include <windows.h>
#include <oleacc.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/windows/msaa_support.h"

namespace {

using msaa_support::Ref;

int fail(const std::string& what) {
    std::printf("screen reader: FAILED: %s\n", what.c_str());
    return 1;
}

int probe(const char* action_expected) {
    const bool english = action_expected == nullptr;
    const std::string action_name(english ? msaa_support::kPress : action_expected);
    const HWND top = FindWindowW(nullptr, L"Calculator");
    if (!top) return fail("no window titled Calculator");

    // 1. The keys and the display, as the window's tree gives them.
    std::vector<Ref<IAccessible>> keys;
    Ref<IAccessible> display;
    for (const Ref<IAccessible>& element : msaa_support::elements_of(top)) {
        const long role = msaa_support::role(element.get());
        if (role == ROLE_SYSTEM_PUSHBUTTON) keys.push_back(element);
        if (role == ROLE_SYSTEM_STATICTEXT) display = element;
    }
    if (keys.size() != std::size(msaa_support::kSpokenNames)) {
        return fail(std::to_string(keys.size()) + " push buttons, not 18");
    }
    const auto words_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string name = msaa_support::name(keys[i].get());
        if (english && name != msaa_support::kSpokenNames[i]) {
            return fail("key " + std::to_string(i) + " is named \"" + name + "\"");
        }
        std::string action;
        while ((action = msaa_support::action(keys[i].get())) != action_name) {
            if (english || std::chrono::steady_clock::now() > words_deadline) {
                return fail("key \"" + name + "\" has the action \"" + action + "\", not " +
                            action_name);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (!display.get()) return fail("no static text");
    const std::string shown = msaa_support::name(display.get());
    std::printf("screen reader: 18 keys%s, each with the action %s\n",
                english ? " named as spoken" : "", action_name.c_str());
    std::printf("screen reader: the display reads \"%s\"\n", shown.c_str());

    // 2. AC 1 ÷ 3 =, pressed by their actions; the presses run in the
    // program in their order, soon after.
    for (std::string_view name : {"all clear", "1", "divide", "3", "equals"}) {
        const auto key = std::ranges::find(msaa_support::kSpokenNames, name) -
                         std::begin(msaa_support::kSpokenNames);
        if (msaa_support::press(keys[static_cast<std::size_t>(key)].get()) != S_OK) {
            return fail("pressing \"" + std::string(name) + "\" failed");
        }
    }
    constexpr std::string_view quotient = "0.3333333333333333";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string read;
    while ((read = msaa_support::name(display.get())) != quotient) {
        if (std::chrono::steady_clock::now() > deadline) {
            return fail("the display reads \"" + read + "\" after AC 1 ÷ 3 =");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("screen reader: after AC 1 ÷ 3 = the display reads \"%s\"\n", read.c_str());
    return 0;
}

}  // namespace

// The command line's arguments in UTF-8, as the names read are: the narrow
// argv is in the system's code page.
std::vector<std::string> arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 1; wide && i < count; ++i) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(n > 0 ? n - 1 : 0, '\0');
        if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), n, nullptr, nullptr);
        out.push_back(std::move(text));
    }
    LocalFree(wide);
    return out;
}

int main() {
    const std::vector<std::string> args = arguments();
    const char* action = nullptr;
    if (args.size() == 2 && args[0] == "--action") {
        action = args[1].c_str();
    } else if (!args.empty()) {
        std::printf("usage: screen_reader_probe [--action NAME]\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int status = probe(action);
    CoUninitialize();
    return status;
}
