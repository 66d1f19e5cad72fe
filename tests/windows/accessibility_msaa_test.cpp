// The window as a screen reader on Windows finds it, through Microsoft
// Active Accessibility: the real Calculator in this process, its elements
// found from the top-level window with AccessibleObjectFromWindow and
// AccessibleChildren, its keys pressed with accDoDefaultAction, and the
// events a reader listens to caught with SetWinEventHook. The system's own
// objects for Tk's windows have no names, roles or actions of keys, so only
// the program's layer can pass. Calls here come on the window's own thread;
// the installer test queries the installed program from another process.
#include <windows.h>
#include <oleacc.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "calculator_app/accessibility/accessibility.h"
#include "calculator_app/calculator.h"
#include "tests/windows/msaa_support.h"
#include "tests/windows/running_out_of_memory.h"
#include "tests/tk_support.h"

namespace {

using msaa_support::kSpokenNames;
using msaa_support::Ref;
using tk_support::tcl;

// A window's handle from Tk's hexadecimal form of it.
HWND handle(const std::string& id) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(id, nullptr, 16)));
}

// COM on the test's thread, as a reader has it on its own.
class ComThread {
public:
    ComThread() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComThread() { CoUninitialize(); }
    ComThread(const ComThread&) = delete;
    ComThread& operator=(const ComThread&) = delete;
};

// The window mapped and read through the layer.
class Reader {
public:
    explicit Reader(Calculator& calculator) : interp_(calculator.interp()) {
        tcl(interp_, {"update"});
        display_path_ = Tcl_GetString(calculator.display.get());
    }

    // The top-level window a reader starts from.
    HWND top() { return handle(tcl(interp_, {"wm", "frame", "."})); }

    // The window of a Tk widget.
    HWND window(std::string_view path) { return handle(tcl(interp_, {"winfo", "id", path})); }

    Ref<IAccessible> key(std::string_view label) {
        return msaa_support::client_of(window(tk_support::key_path(interp_, label)));
    }
    Ref<IAccessible> display() { return msaa_support::client_of(window(display_path_)); }

    // Lets the program handle what is pending: the presses posted to its
    // keys, the redrawing they cause.
    void settle() { tcl(interp_, {"update"}); }

    // Handles the program's events until `done` holds or a generous deadline
    // passes; whether it held.
    bool settle_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (!Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            }
        }
        return true;
    }

private:
    Tcl_Interp* interp_;
    std::string display_path_;
};

class Accessibility : public tk_support::WindowTest {
protected:
    ComThread com;
    Reader reader{calculator};
};

// Keys pressed while no client has asked for any of the window's objects
// load nothing of UI Automation (whether COM is started on the window's
// thread is not the program's to show: the system's input methods start
// it on every thread with windows, Wine's as Windows' own); once a reader
// has asked, the next key's change is told as before, through UI
// Automation's library. First in this file: the tests after it load that
// library into the process.
class WithoutReader : public tk_support::WindowTest {};

TEST_F(WithoutReader, KeysLoadNothingOfUiAutomationUntilAClientAsks) {
    tk({"update"});
    for (std::string_view label : {"7", "+", "1", "="}) tk({key(label), "invoke"});
    tk({"update"});
    ASSERT_EQ(shown(), "8");
    EXPECT_EQ(GetModuleHandleW(L"uiautomationcore.dll"), nullptr);

    const ComThread com;
    Reader reader(calculator);
    ASSERT_NE(reader.key("7").get(), nullptr);
    tk({key("7"), "invoke"});
    tk({"update"});
    EXPECT_NE(GetModuleHandleW(L"uiautomationcore.dll"), nullptr);
}

// From the top-level window a reader finds the display, static text named
// by its text and described as the display, and then the 18 keys in keypad
// order, each a push button with its spoken name and the one action "Press"
// (in English).
TEST_F(Accessibility, TopWindowLeadsToTheDisplayAndEveryKeyInOrder) {
    std::vector<std::string> read;
    for (const Ref<IAccessible>& element : msaa_support::elements_of(reader.top())) {
        const long role = msaa_support::role(element.get());
        if (role == ROLE_SYSTEM_PUSHBUTTON) {
            read.push_back(msaa_support::name(element.get()));
            EXPECT_EQ(msaa_support::action(element.get()), msaa_support::kPress) << read.back();
            EXPECT_TRUE(msaa_support::state(element.get()) & STATE_SYSTEM_FOCUSABLE);
        } else if (role == ROLE_SYSTEM_STATICTEXT) {
            read.push_back(msaa_support::name(element.get()));
            EXPECT_EQ(msaa_support::value(element.get()), "0");
            EXPECT_EQ(msaa_support::description(element.get()), "display");
            EXPECT_EQ(msaa_support::action(element.get()), "");
            EXPECT_TRUE(msaa_support::state(element.get()) & STATE_SYSTEM_READONLY);
        }
    }
    std::vector<std::string> expected{"0"};
    expected.insert(expected.end(), std::begin(kSpokenNames), std::end(kSpokenNames));
    EXPECT_EQ(read, expected);
}

// Keys pressed by a reader from the start, and the display's name (and
// value) after them: the whole text, however little of it shows.
struct Sequence {
    std::string_view keys;
    std::string_view read;
};

constexpr Sequence sequences[] = {
    {"7 × 8", "7*8"},
    {"1 ÷ 3 =", "0.3333333333333333"},
    {"7 ÷ 0 =", "Error"},
    {"= 9", "9"},
    {"9 =", "9"},
    {"1 2 ⌫", "1"},
    {"5 − AC", "0"},
    {"2 + . 5 =", "2.5"},
    // Far wider than the display, which shows its end behind an ellipsis.
    {"1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 + 1",
     "123456789012345678901234567890+1"},
};

TEST_F(Accessibility, KeySequencesReadBackWhole) {
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.keys);
        // Each from a display showing "0", by way of "Error".
        for (std::string_view label : {"=", "AC"}) {
            ASSERT_EQ(msaa_support::press(reader.key(label).get()), S_OK);
        }
        for (std::string_view label : tk_support::words_of(sequence.keys)) {
            ASSERT_EQ(msaa_support::press(reader.key(label).get()), S_OK) << label;
        }
        // The presses wait for the program's thread to handle them.
        reader.settle();
        const Ref<IAccessible> display = reader.display();
        EXPECT_EQ(msaa_support::name(display.get()), sequence.read);
        EXPECT_EQ(msaa_support::value(display.get()), sequence.read);
    }
}

// Memory running out in the window procedure that answers readers: the
// request it was answering is left to the window's own procedure, as if the
// layer were not there, and the program goes on, answering the next.
TEST_F(Accessibility, RunningOutOfMemoryInTheWindowProcedureLosesOnlyThatRequest) {
    const HWND seven = reader.window(key("7"));

    // A reader asks for the key's object: it gets the system's, which does
    // not know the key's name.
    Ref<IAccessible> asked;
    {
        const RunningOutOfMemory running_out;
        asked = msaa_support::client_of(seven);
    }
    ASSERT_NE(asked.get(), nullptr);
    EXPECT_NE(msaa_support::name(asked.get()), "7") << "the layer's object was made all the same";

    // A reader presses the key: the press is lost.
    const Ref<IAccessible> object = msaa_support::client_of(seven);
    ASSERT_EQ(msaa_support::action(object.get()), msaa_support::kPress);
    HRESULT pressed = E_FAIL;
    {
        const RunningOutOfMemory running_out;
        pressed = msaa_support::press(object.get());
        // The key's own messages only: the press posted to it.
        MSG message;
        while (PeekMessageW(&message, seven, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    EXPECT_EQ(pressed, S_OK);
    reader.settle();
    EXPECT_EQ(shown(), "0");

    ASSERT_EQ(msaa_support::press(object.get()), S_OK);
    reader.settle();
    EXPECT_EQ(shown(), "7");
    EXPECT_EQ(msaa_support::name(reader.display().get()), "7");
}

// What a reader's hook on the program's process catches.
struct Event {
    DWORD kind;
    HWND window;
    LONG object;
    LONG child;
};
std::vector<Event> caught;

void CALLBACK catch_event(HWINEVENTHOOK, DWORD kind, HWND window, LONG object, LONG child, DWORD,
                          DWORD) {
    caught.push_back({kind, window, object, child});
}

class AccessibilityEvents : public Accessibility {
protected:
    void SetUp() override {
        caught.clear();
        hook_ = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_DEFACTIONCHANGE, nullptr,
                                catch_event, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
        ASSERT_NE(hook_, nullptr);
    }
    void TearDown() override { UnhookWinEvent(hook_); }

    // Whether an event of this kind came for the client object of `window`.
    static bool came(DWORD kind, HWND window) {
        for (const Event& event : caught) {
            if (event.kind == kind && event.window == window && event.object == OBJID_CLIENT &&
                event.child == CHILDID_SELF) {
                return true;
            }
        }
        return false;
    }

    // The element an event names, as a reader gets it.
    static Ref<IAccessible> source(HWND window) {
        Ref<IAccessible> object;
        VARIANT child;
        VariantInit(&child);
        AccessibleObjectFromEvent(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                  object.out(), &child);
        return object;
    }

    HWINEVENTHOOK hook_ = nullptr;
};

// Tab moves Tk's keyboard focus from key to key; each move is a focus event
// for the key now focused, which alone says so in its state.
TEST_F(AccessibilityEvents, FocusFollowsTab) {
    const HWND first = reader.window(key("AC"));
    const HWND second = reader.window(key("\u232B"));
    tk({"focus", "-force", "."});
    tk({"event", "generate", ".", "<Tab>"});
    ASSERT_TRUE(reader.settle_until([&] { return came(EVENT_OBJECT_FOCUS, first); }));
    Ref<IAccessible> focused = source(first);
    EXPECT_EQ(msaa_support::name(focused.get()), "all clear");
    EXPECT_TRUE(msaa_support::state(focused.get()) & STATE_SYSTEM_FOCUSED);

    tk({"event", "generate", key("AC"), "<Tab>"});
    ASSERT_TRUE(reader.settle_until([&] { return came(EVENT_OBJECT_FOCUS, second); }));
    EXPECT_EQ(msaa_support::name(source(second).get()), "backspace");
    EXPECT_TRUE(msaa_support::state(source(second).get()) & STATE_SYSTEM_FOCUSED);
    EXPECT_FALSE(msaa_support::state(focused.get()) & STATE_SYSTEM_FOCUSED);
}

// "=" changes the display's name and value, so that a reader can say the
// result.
TEST_F(AccessibilityEvents, EqualsChangesTheDisplaysNameAndValue) {
    for (std::string_view label : {"7", "\u00F7", "2"}) {
        ASSERT_EQ(msaa_support::press(reader.key(label).get()), S_OK) << label;
        reader.settle();
    }
    const HWND display = reader.window(Tcl_GetString(calculator.display.get()));
    caught.clear();
    ASSERT_EQ(msaa_support::press(reader.key("=").get()), S_OK);
    ASSERT_TRUE(reader.settle_until([&] { return came(EVENT_OBJECT_NAMECHANGE, display); }));
    EXPECT_TRUE(reader.settle_until([&] { return came(EVENT_OBJECT_VALUECHANGE, display); }));
    EXPECT_EQ(msaa_support::name(source(display).get()), "3.5");
}

// A layer started on a small window of its own beside the calculator's, as
// the calculator starts its own, and told when a reader arrives.
class ReaderArrival : public AccessibilityEvents {
protected:
    void SetUp() override {
        AccessibilityEvents::SetUp();
        tk({"toplevel", ".other"});
        tk({"label", ".other.display", "-text", "0"});
        tk({"button", ".other.first", "-text", "1"});
        tk({"button", ".other.second", "-text", "2"});
        tk({"pack", ".other.display", ".other.first", ".other.second"});
        tk({"update"});
        layer = accessibility::start(interp, ".other.display", keys, {arrived, this});
    }

    static void arrived(void* data) {
        ReaderArrival& test = *static_cast<ReaderArrival*>(data);
        ++test.arrivals;
        test.ran_tcl = run(test.interp, {"wm", "title", ".other", "read"}) == TCL_OK;
    }

    const std::vector<accessibility::Key> keys{{".other.first", "one", "Press"},
                                               {".other.second", "two", "Press"}};
    int arrivals = 0;
    bool ran_tcl = false;
    std::unique_ptr<accessibility::Layer> layer;  // goes before the interpreter
};

// The window is told once that a reader is there: after the first request
// for one of its elements, where Tcl can run, never within the request; and
// not for another object of its windows than their elements.
TEST_F(ReaderArrival, IsToldOnceAfterTheFirstRequestForAnElement) {
    const HWND first = reader.window(".other.first");
    Ref<IAccessible> frame;
    ASSERT_EQ(AccessibleObjectFromWindow(first, static_cast<DWORD>(OBJID_WINDOW),
                                         __uuidof(IAccessible),
                                         reinterpret_cast<void**>(frame.out())),
              S_OK);
    reader.settle();
    EXPECT_EQ(arrivals, 0) << "told for the window's frame";

    const Ref<IAccessible> element = msaa_support::client_of(first);
    EXPECT_EQ(msaa_support::name(element.get()), "one");
    EXPECT_EQ(arrivals, 0) << "told within the request";
    reader.settle();
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(ran_tcl);
    EXPECT_EQ(tk({"wm", "title", ".other"}), "read");

    for (std::string_view path : {".other.second", ".other.display", ".other.first"}) {
        EXPECT_NE(msaa_support::client_of(reader.window(path)).get(), nullptr) << path;
    }
    reader.settle();
    EXPECT_EQ(arrivals, 1);
}

// Keys given new names (and their action a new name, the reader's
// language loaded) are read by them, by objects a reader already holds
// too, and each key whose name changed raises a name change, whose action's
// name changed a change of its default action; a key whose names stayed
// raises neither.
TEST_F(ReaderArrival, RenamedKeysAreReadByTheirNewNames) {
    const HWND first = reader.window(".other.first");
    const HWND second = reader.window(".other.second");
    const Ref<IAccessible> held = msaa_support::client_of(second);
    ASSERT_EQ(msaa_support::name(held.get()), "two");
    caught.clear();
    ASSERT_EQ(msaa_support::action(held.get()), "Press");
    const accessibility::Key renamed[] = {{".other.first", "one", "Press"},
                                          {".other.second", "deux", "Appuyer"}};
    layer->keys_renamed(renamed);
    ASSERT_TRUE(reader.settle_until([&] {
        return came(EVENT_OBJECT_NAMECHANGE, second) && came(EVENT_OBJECT_DEFACTIONCHANGE, second);
    }));
    EXPECT_EQ(msaa_support::name(held.get()), "deux");
    EXPECT_EQ(msaa_support::name(source(second).get()), "deux");
    EXPECT_EQ(msaa_support::action(held.get()), "Appuyer");
    EXPECT_EQ(msaa_support::name(msaa_support::client_of(first).get()), "one");
    EXPECT_EQ(msaa_support::action(msaa_support::client_of(first).get()), "Press");
    EXPECT_FALSE(came(EVENT_OBJECT_NAMECHANGE, first));
    EXPECT_FALSE(came(EVENT_OBJECT_DEFACTIONCHANGE, first));
}

// A reader may hold an element after its window is gone, closed by the user
// or with the program ending: every call then fails without reaching the
// window, and a press still on its way is dropped.
TEST(AccessibilityLifetime, ElementsOutliveTheirWindows) {
    ComThread com;
    for (const bool closed_by_the_user : {true, false}) {
        SCOPED_TRACE(closed_by_the_user ? "closed by the user" : "program ended");
        Ref<IAccessible> key;
        Ref<IAccessible> display;
        {
            Calculator calculator;
            Reader reader(calculator);
            key = reader.key("7");
            display = reader.display();
            ASSERT_EQ(msaa_support::press(key.get()), S_OK);
            if (closed_by_the_user) {
                tcl(calculator.interp(), {"destroy", "."});
                reader.settle();
                EXPECT_EQ(msaa_support::press(key.get()), CO_E_OBJNOTCONNECTED);
            }
        }
        EXPECT_EQ(msaa_support::press(key.get()), CO_E_OBJNOTCONNECTED);
        EXPECT_EQ(msaa_support::role(key.get()), -1);
        EXPECT_EQ(msaa_support::name(display.get()), "");
    }
}

}  // namespace
