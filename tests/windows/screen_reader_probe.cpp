// Queries the running calculator from another process as a screen reader
// does: from its top-level window, titled "Calculator", the 18 keys with
// their spoken names and the action "Press", and the display; then presses
// AC 1 ÷ 3 = and waits for the display to read the whole quotient. Says what
// it found on standard output and ends with 0 when all was as expected, 1
// otherwise. For the installer test (tests/windows/test-installer).
#include <windows.h>
#include <oleacc.h>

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

int probe() {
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
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string name = msaa_support::name(keys[i].get());
        if (name != msaa_support::kSpokenNames[i]) {
            return fail("key " + std::to_string(i) + " is named \"" + name + "\"");
        }
        if (msaa_support::action(keys[i].get()) != "Press") {
            return fail("key \"" + name + "\" has no action Press");
        }
    }
    if (!display.get()) return fail("no static text");
    const std::string shown = msaa_support::name(display.get());
    std::printf("screen reader: 18 keys named as spoken, each with the action Press\n");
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

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int status = probe();
    CoUninitialize();
    return status;
}
