// The program as a screen reader finds it on a Wayland desktop: the
// calculator, an X program, runs under XWayland on weston, in a session of
// its own (accessibility_session.sh --wayland), where the bus launcher runs
// as a desktop's does and, Wayland being there, announces its bus on no
// root window. A client of the accessibility bus (libatspi) looks for the
// program while the screen reader's switch is on, off, or switched on
// later.
#include <atspi/atspi.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/bus_reader.h"
#include "tests/own_session.h"
#include "tests/pixels.h"
#include "tests/processes.h"
#include "tests/spoken_keys.h"

#include <X11/Xlib.h>

// In a sanitizer build, allocations are traced through the libraries
// without frame pointers too (GLib, libatspi), so that LeakSanitizer's
// suppressions (tests/lsan.supp) can name the library that keeps them.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

// They switch the session's accessibility: only in a session made for them.
[[maybe_unused]] const auto* const session =
    own_session::require("tests/accessibility_session.sh --wayland");

using namespace bus_reader;
using spoken_keys::keypad;

// The viewable window titled `title` in the tree under `window`, or 0: the
// compositor frames the program's window, so it lies deeper than the root's
// children.
::Window find_window(Display* x, ::Window window, std::string_view title) {
    char* name = nullptr;
    if (XFetchName(x, window, &name) && name) {
        const bool titled = title == name;
        XFree(name);
        XWindowAttributes attributes{};
        if (titled && XGetWindowAttributes(x, window, &attributes) &&
            attributes.map_state == IsViewable) {
            return window;
        }
    }
    ::Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = find_window(x, children[i], title);
    if (children) XFree(children);
    return found;
}

// Clears the window and every window within it, as when something that
// covered them goes away: the program is told to draw them again.
void clear_all(Display* x, ::Window window) {
    XClearArea(x, window, 0, 0, 0, 0, True);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) clear_all(x, children[i]);
    if (children) XFree(children);
}

// Whether every window within `window` that holds none (the display and
// the keys, each drawn with its text) shows more than one colour: cleared,
// such a window is its background alone until the program draws it again.
bool drawn(Display* x, ::Window window) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count)) return false;
    bool all = true;
    for (unsigned int i = 0; i < count && all; ++i) all = drawn(x, children[i]);
    if (children) XFree(children);
    if (count > 0) return all;
    const pixels::Picture picture = pixels::picture_of(x, window);
    return !picture.pixels.empty() &&
           std::ranges::count(picture.pixels, picture.pixels.front()) !=
               static_cast<std::ptrdiff_t>(picture.pixels.size());
}

// The weston session holds no keyboard or pointer, so the tests wait for
// the program's idle work by what they can do from outside: Tk draws only
// when idle, after every idle callback queued before, so windows cleared
// and drawn again by the program show that those have run.
class OnWayland : public ::testing::Test {
protected:
    void SetUp() override {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(wayland && *wayland) << "not a Wayland session";
        // A window that leaves the screen makes reading its pixels fail,
        // which is to fail the test, not end it.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        x_.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(x_) << "no XWayland";
        ASSERT_NO_FATAL_FAILURE(session_.start_bus());
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* address = nullptr;
        XGetWindowProperty(x_.get(), DefaultRootWindow(x_.get()),
                           XInternAtom(x_.get(), "AT_SPI_BUS", False), 0, 0, False,
                           AnyPropertyType, &type, &format, &items, &after, &address);
        if (address) XFree(address);
        ASSERT_EQ(type, static_cast<Atom>(None)) << "the bus is announced on the root window";
    }

    // The program's window if it is mapped now, or 0.
    ::Window shown_now() {
        return find_window(x_.get(), DefaultRootWindow(x_.get()), "Calculator");
    }

    // The program's window, once mapped, or 0.
    ::Window window() {
        ::Window found = 0;
        wait_for([&] { return (found = shown_now()) != 0; });
        return found;
    }

    // Waits until the program has drawn its window and done what it does
    // when idle after that, having asked the session bus where `asks`:
    // the answer taken in (the ping answered after it), then the window
    // cleared and drawn again. Says whether it got there.
    bool idle_work_done(pid_t program, bool asks) {
        const ::Window shown = window();
        if (!shown) return false;
        EXPECT_TRUE(wait_for([&] { return drawn(x_.get(), shown); }))
            << "the window was never drawn";
        if (asks) {
            std::string connection;
            EXPECT_TRUE(wait_for([&] {
                connection = session_.connection_of(program);
                return !connection.empty();
            })) << "the program never asked the session bus";
            if (connection.empty() || !session_.ping(connection)) return false;
        }
        // Read after the clearing, the pixels show it, or what the
        // program drew since.
        clear_all(x_.get(), shown);
        const bool again = wait_for([&] { return drawn(x_.get(), shown); });
        EXPECT_TRUE(again) << "the window was not drawn again";
        return again;
    }

    std::unique_ptr<Display, int (*)(Display*)> x_{nullptr, XCloseDisplay};
    Session session_;
};

// The reader finds the window and its keys by their names, whether it was
// switched on before the program started or once the program runs, which
// until then stays off the bus.
TEST_F(OnWayland, TheReaderFindsTheWindowAndItsKeys) {
    struct Case {
        const char* reader;
        bool on_before;
    };
    const Case cases[] = {{"switched on before the program started", true},
                          {"switched on once the program runs", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        // The launcher switches accessibility on with the reader, and
        // leaves it on when the reader goes.
        session_.switch_accessibility(false);
        session_.switch_screen_reader(c.on_before);
        {
            tk_support::Processes processes;
            const pid_t program = processes.start(CALCULATOR_PROGRAM, {});
            ASSERT_GT(program, 0);
            if (!c.on_before) {
                ASSERT_TRUE(idle_work_done(program, true));
                EXPECT_FALSE(find_calculator());
                EXPECT_FALSE(connections_of(program).module);
                session_.switch_screen_reader(true);
            }
            Accessible application;
            ASSERT_TRUE(wait_for([&] { return bool(application = find_calculator()); }))
                << "the calculator is not on the accessibility bus";
            std::vector<Accessible> frames = children_of(application.get());
            ASSERT_EQ(frames.size(), 1U);
            EXPECT_EQ(name_of(frames[0].get()), "Calculator");
            const std::vector<Accessible> widgets = children_of(frames[0].get());
            ASSERT_EQ(widgets.size(), 1 + std::size(keypad));  // the display, then the keys
            for (std::size_t i = 0; i < std::size(keypad); ++i) {
                SCOPED_TRACE(keypad[i].label);
                EXPECT_EQ(name_of(widgets[i + 1].get()), keypad[i].name);
                EXPECT_EQ(atspi_accessible_get_role(widgets[i + 1].get(), nullptr),
                          ATSPI_ROLE_PUSH_BUTTON);
            }
        }  // the program is ended here
        ASSERT_TRUE(wait_for([] { return !find_calculator(); }));
    }
}

// With no reader on, while the desktop's bus launcher runs as it does from
// login, the program asks the session bus and loads nothing: beside the
// question's connection, no more threads or sockets than with its layer
// switched off for good (NO_AT_BRIDGE=1), and neither its module nor ATK's
// bridge.
TEST_F(OnWayland, WithoutAReaderTheProgramLoadsNothing) {
    session_.switch_accessibility(false);
    session_.switch_screen_reader(false);
    const auto connections = [&](bool switched_off) {
        Connections found;
        {
            if (switched_off) setenv("NO_AT_BRIDGE", "1", 1);
            tk_support::Processes processes;
            const pid_t program = processes.start(CALCULATOR_PROGRAM, {});
            unsetenv("NO_AT_BRIDGE");
            EXPECT_GT(program, 0);
            EXPECT_TRUE(idle_work_done(program, !switched_off));
            found = connections_of(program);
            EXPECT_EQ(processes.read("stderr"), "");
        }  // the program is ended here
        EXPECT_TRUE(wait_for([&] { return !shown_now(); }));
        return found;
    };
    const Connections off = connections(true);
    const Connections no_reader = connections(false);
    EXPECT_EQ(off.sockets, 1);  // XWayland's
    EXPECT_EQ(no_reader.sockets, off.sockets + 1);
    EXPECT_EQ(no_reader.threads, off.threads);
    EXPECT_FALSE(no_reader.module);
    EXPECT_FALSE(no_reader.bridge);
}

}  // namespace
