// The running program as a screen reader in another process meets it on
// Windows: keys pressed by their actions, each followed by the live-region
// event from the display (EVENT_OBJECT_LIVEREGIONCHANGED, caught by a
// WinEvent hook on the program's process), the display's name then being
// its whole text; and the object under the pointer over a cut display text.
// The program is started as a user starts it, once as it is and once with
// UIAutomationCore.dll withheld by Wine's loader, so that it does without
// the notification it looks up there, as on Windows before 10 1709 (whose
// library lacks the function, as Wine 8's does): it must run the same
// either way, and would not start at all had it linked the library.
#include <windows.h>
#include <oleacc.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/windows/msaa_support.h"

namespace {

using msaa_support::Ref;

constexpr auto kPatience = std::chrono::seconds(60);

// Handles this thread's messages (through which the hook's events come)
// until `done` holds or the patience runs out; whether it held.
bool wait_for(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
}

std::wstring widen(std::string_view text) {
    return {text.begin(), text.end()};  // ASCII only: paths and variables of the build
}

// The built program, as Windows names it: the build gives a path of this
// machine, which Wine's drive Z: maps whole.
std::wstring program_path() {
    std::wstring path = widen(CALCULATOR_PROGRAM);
    if (path.starts_with(L"/")) {
        std::ranges::replace(path, L'/', L'\\');
        path.insert(0, L"Z:");
    }
    return path;
}

// Wine's loader withholding a DLL from the program (Wine reads its
// overrides for each program when it starts), for as long as this lives.
class Withheld {
public:
    explicit Withheld(std::wstring_view dll) {
        if (dll.empty()) return;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot write Wine's DLL overrides";
            key_ = nullptr;
            return;
        }
        name_ = dll;
        // An empty load order: neither Wine's own DLL nor one of Windows.
        RegSetValueExW(key_, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L""),
                       sizeof(wchar_t));
    }
    ~Withheld() {
        if (!key_) return;
        RegDeleteValueW(key_, name_.c_str());
        RegCloseKey(key_);
    }
    Withheld(const Withheld&) = delete;
    Withheld& operator=(const Withheld&) = delete;

private:
    static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\calculator.exe\\DllOverrides";
    HKEY key_ = nullptr;
    std::wstring name_;
};

// Whether this runs under Wine, whose loader the overrides are for.
bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The program running in a process of its own, its window found as a
// reader finds it; closed as a user closes it at the end.
class Program {
public:
    Program() {
        std::wstring command = L"\"" + program_path() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process_)) {
            ADD_FAILURE() << "cannot start " << CALCULATOR_PROGRAM << ": " << GetLastError();
            return;
        }
        wait_for([this] { return (top_ = window()) != nullptr || exited(); });
    }

    ~Program() {
        if (!process_.hProcess) return;
        if (top_) PostMessageW(top_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 60'000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the program did not end when its window was closed";
            TerminateProcess(process_.hProcess, 1);
        }
        DWORD status = 1;
        GetExitCodeProcess(process_.hProcess, &status);
        EXPECT_EQ(status, 0u) << "the program's exit status";
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD id() const { return process_.dwProcessId; }
    HWND top() const { return top_; }

    // Whether the program has this DLL loaded.
    bool has_loaded(std::wstring_view dll) const {
        HMODULE modules[512];
        DWORD size = 0;
        if (!EnumProcessModules(process_.hProcess, modules, sizeof modules, &size)) return false;
        for (HMODULE module : std::span(modules, size / sizeof(HMODULE))) {
            wchar_t name[MAX_PATH];
            if (GetModuleBaseNameW(process_.hProcess, module, name, MAX_PATH) &&
                _wcsicmp(name, std::wstring(dll).c_str()) == 0) {
                return true;
            }
        }
        return false;
    }

private:
    bool exited() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }

    // The program's visible top-level window titled "Calculator", if shown.
    HWND window() const {
        struct Search {
            DWORD process;
            HWND found;
        } search{process_.dwProcessId, nullptr};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                Search& search = *reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t title[32] = {};
                GetWindowTextW(window, title, 32);
                if (owner == search.process && IsWindowVisible(window) &&
                    std::wstring_view(title) == L"Calculator") {
                    search.found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    PROCESS_INFORMATION process_{};
    HWND top_ = nullptr;
};

// The live-region events that a reader's hook on the program's process
// has caught, by the window they name (always its client object).
std::vector<HWND> live_regions;

void CALLBACK catch_live_region(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD,
                                DWORD) {
    if (object == OBJID_CLIENT && child == CHILDID_SELF) live_regions.push_back(window);
}

// The program's window as a reader finds it: its keys by spoken name, its
// display, and the display's window.
struct Found {
    std::vector<Ref<IAccessible>> keys;  // in keypad order
    Ref<IAccessible> display;
    HWND display_window = nullptr;

    bool complete() const {
        return keys.size() == std::size(msaa_support::kSpokenNames) && display_window;
    }

    IAccessible* key(std::string_view spoken) const {
        const auto at = std::ranges::find(msaa_support::kSpokenNames, spoken);
        return keys[static_cast<std::size_t>(at - std::begin(msaa_support::kSpokenNames))].get();
    }
};

// The program's elements once all are there: the program describes its
// keys as Tk makes their windows, after the top-level window shows.
Found find(HWND top) {
    Found found;
    wait_for([&] {
        found = Found();
        for (const Ref<IAccessible>& element : msaa_support::elements_of(top)) {
            const long role = msaa_support::role(element.get());
            if (role == ROLE_SYSTEM_PUSHBUTTON) found.keys.push_back(element);
            if (role == ROLE_SYSTEM_STATICTEXT) found.display = element;
        }
        if (found.display.get()) WindowFromAccessibleObject(found.display.get(), &found.display_window);
        return found.complete();
    });
    return found;
}

// A key pressed by a reader, and the display's name that follows.
struct Step {
    std::string_view key;
    std::string_view read;
};

// From the start: each kind of key, a result, an error and what follows
// it, and an entry far too long to show whole.
constexpr Step kSteps[] = {
    {"7", "7"},
    {"divide", "7/"},
    {"2", "7/2"},
    {"equals", "3.5"},
    {"backspace", "3."},
    {"all clear", "0"},
    {"equals", "Error"},
    {"minus", "-"},
    {"1", "-1"},
    {"times", "-1*"},
    {"times", "-1**"},
    {"3", "-1**3"},
    {"equals", "-1"},
    {"point", "-1."},
    {"5", "-1.5"},
    {"plus", "-1.5+"},
    {"0", "-1.5+0"},
    {"equals", "-1.5"},
    {"all clear", "0"},
};

// How the program is started: with the DLL that Wine withholds from it,
// if any, and whether it then has UIAutomationCore.dll loaded once a key
// has been pressed.
struct Start {
    std::string_view name;
    std::wstring_view withheld;
    bool loads_ui_automation;
};

constexpr Start kStarts[] = {
    {"as installed", L"", true},
    {"without UIAutomationCore.dll", L"uiautomationcore", false},
};

class Announcements : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};

// Every key a reader presses is followed by the display's live-region
// event, and the display's name is then its whole text, with or without
// UI Automation's library.
TEST_F(Announcements, EveryKeyRaisesTheDisplaysLiveRegion) {
    for (const Start& start : kStarts) {
        SCOPED_TRACE(start.name);
        if (!start.withheld.empty() && !under_wine()) continue;
        const Withheld withheld(start.withheld);
        Program program;
        ASSERT_NE(program.top(), nullptr) << "no window titled Calculator";
        const Found found = find(program.top());
        ASSERT_TRUE(found.complete()) << found.keys.size() << " keys";
        live_regions.clear();
        const HWINEVENTHOOK hook = SetWinEventHook(
            EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr,
            catch_live_region, program.id(), 0, WINEVENT_OUTOFCONTEXT);
        ASSERT_NE(hook, nullptr);
        for (const Step& step : kSteps) {
            SCOPED_TRACE(step.key);
            live_regions.clear();
            ASSERT_EQ(msaa_support::press(found.key(step.key)), S_OK);
            ASSERT_TRUE(wait_for([&] {
                return std::ranges::find(live_regions, found.display_window) != live_regions.end();
            })) << "no live-region event from the display";
            Ref<IAccessible> source;
            VARIANT child;
            VariantInit(&child);
            ASSERT_EQ(AccessibleObjectFromEvent(found.display_window, static_cast<DWORD>(OBJID_CLIENT),
                                                CHILDID_SELF, source.out(), &child),
                      S_OK);
            EXPECT_EQ(msaa_support::name(source.get()), step.read);
            EXPECT_EQ(msaa_support::value(source.get()), step.read);
        }
        UnhookWinEvent(hook);
        EXPECT_EQ(program.has_loaded(L"uiautomationcore.dll"), start.loads_ui_automation);
    }
}

// Over a display text too long to show, which a label laid over the
// display draws cut, the object under the pointer is the display, named by
// its whole text: the window there is the label's, and a reader asks that
// window for its object, as oleacc's AccessibleObjectFromPoint does on
// Windows (Wine's starts from the top-level window instead).
TEST_F(Announcements, PointingAtACutTextReadsItWhole) {
    Program program;
    ASSERT_NE(program.top(), nullptr) << "no window titled Calculator";
    const Found found = find(program.top());
    ASSERT_TRUE(found.complete()) << found.keys.size() << " keys";
    std::string entry;
    for (int i = 0; i < 40; ++i) {
        const std::string digit(1, static_cast<char>('1' + i % 9));
        ASSERT_EQ(msaa_support::press(found.key(digit)), S_OK);
        entry += digit;
    }
    ASSERT_TRUE(wait_for([&] { return msaa_support::name(found.display.get()) == entry; }));

    RECT area;
    ASSERT_TRUE(GetWindowRect(found.display_window, &area));
    const POINT middle{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    HWND under = nullptr;
    ASSERT_TRUE(wait_for([&] {
        under = WindowFromPoint(middle);
        return under != found.display_window && IsChild(found.display_window, under);
    })) << "no window laid over the display";

    Ref<IAccessible> pointed;
    ASSERT_EQ(AccessibleObjectFromWindow(under, static_cast<DWORD>(OBJID_CLIENT),
                                         __uuidof(IAccessible),
                                         reinterpret_cast<void**>(pointed.out())),
              S_OK);
    VARIANT hit;
    VariantInit(&hit);
    ASSERT_EQ(pointed->accHitTest(middle.x, middle.y, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, CHILDID_SELF);
    EXPECT_EQ(msaa_support::name(pointed.get()), entry);
    EXPECT_EQ(msaa_support::role(pointed.get()), ROLE_SYSTEM_STATICTEXT);
    HWND stands_for = nullptr;
    EXPECT_EQ(WindowFromAccessibleObject(pointed.get(), &stands_for), S_OK);
    EXPECT_EQ(stands_for, found.display_window);
    VariantClear(&hit);
}

}  // namespace
