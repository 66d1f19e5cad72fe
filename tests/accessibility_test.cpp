// The program as a screen reader finds it on Linux: a client of the
// accessibility bus (libatspi) reads the tree of the running calculator,
// presses its keys, reads its display and follows its events. Each test runs
// in a session of its own (accessibility_session.sh: a fresh X server and a
// private D-Bus session), where it switches accessibility on as a reader
// does, or leaves it off.
#include <atspi/atspi.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "evaluator/evaluator.h"
#include "tests/bus_reader.h"
#include "tests/own_session.h"
#include "tests/pixels.h"
#include "tests/processes.h"
#include "tests/spoken_keys.h"
#include "tests/tk_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// In a sanitizer build, allocations are traced through the libraries
// without frame pointers too (GLib, libatspi), so that LeakSanitizer's
// suppressions (tests/lsan.supp) can name the library that keeps them.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

// They switch the session's accessibility and end its bus: only in a
// session made for them.
[[maybe_unused]] const auto* const session = own_session::require("tests/accessibility_session.sh");

using namespace std::chrono_literals;
using namespace bus_reader;
using tk_support::words_of;
using spoken_keys::keypad;

// Where an object lies on the screen, as a reader is told.
AtspiRect extents(AtspiAccessible* accessible) {
    Ref<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
    AtspiRect* box = component ? atspi_component_get_extents(component.get(),
                                                             ATSPI_COORD_TYPE_SCREEN, nullptr)
                               : nullptr;
    EXPECT_TRUE(box) << "no extents";
    const AtspiRect copy = box ? *box : AtspiRect{};
    g_free(box);
    return copy;
}

// The pixels of a box of the screen, row by row, as the X server holds them.
std::vector<unsigned long> pixels(Display* x, const AtspiRect& box) {
    std::vector<unsigned long> found;
    XImage* image = XGetImage(x, DefaultRootWindow(x), box.x, box.y, box.width, box.height,
                              AllPlanes, ZPixmap);
    if (!image) return found;
    for (int row = 0; row < box.height; ++row) {
        for (int column = 0; column < box.width; ++column) {
            found.push_back(XGetPixel(image, column, row));
        }
    }
    XDestroyImage(image);
    return found;
}

// The mapped window titled "Calculator", or 0: the server has no window
// manager, so the program's window is a child of the root window.
::Window calculator_window(Display* x) {
    ::Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(x, children[i], &name) && name) {
            if (std::string_view(name) == "Calculator" &&
                XGetWindowAttributes(x, children[i], &attributes) &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// What a window manager does when the user closes the window.
void close(Display* x, ::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
}

// Waits until the program has done the work it does once idle after its
// window maps (its accessibility gate's among it): a Tab typed into the
// window moves the focus ring, which Tk draws when idle, after the idle
// callbacks queued before it. Says whether the ring moved.
bool idle_work_done(Display* x, ::Window window) {
    // Without a window manager the keyboard goes where the pointer is.
    int left = 0, top = 0;
    ::Window child = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    XTestFakeMotionEvent(x, -1, left + 60, top + 200, CurrentTime);
    XSync(x, False);
    pixels::Picture before;
    if (!wait_for([&] {
            const pixels::Picture drawn = pixels::picture_of(x, window);
            const bool settled = !drawn.pixels.empty() && drawn.pixels == before.pixels;
            before = drawn;
            return settled;
        })) {
        return false;
    }
    const KeyCode tab = XKeysymToKeycode(x, XK_Tab);
    XTestFakeKeyEvent(x, tab, True, CurrentTime);
    XTestFakeKeyEvent(x, tab, False, CurrentTime);
    XSync(x, False);
    return wait_for([&] { return pixels::picture_of(x, window).pixels != before.pixels; });
}

// One event as a reader receives it.
struct Event {
    std::string type;   // such as "object:text-changed:insert"
    Accessible source;  // libatspi keeps one object for each of the program's
    int detail;         // detail1: 1 for a state gained, 0 for one lost
    std::string data;   // the text inserted or removed, the new name or description
};

// The running calculator, read and driven as a screen reader does, with the
// real pointer and keyboard of the X server besides.
class Reader : public ::testing::Test {
protected:
    void SetUp() override {
        x_.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(x_) << "no X server";
        session_.switch_accessibility(true);
        ASSERT_NO_FATAL_FAILURE(session_.start_bus());
        listener_ = Ref<AtspiEventListener>(atspi_event_listener_new(
            [](AtspiEvent* event, void* reader) { static_cast<Reader*>(reader)->received(event); },
            this, nullptr));
        for (const char* type : {"object:text-changed", "object:property-change:accessible-name",
                                 "object:property-change:accessible-description",
                                 "object:state-changed:focused", "window:activate"}) {
            ASSERT_TRUE(atspi_event_listener_register(listener_.get(), type, nullptr)) << type;
        }
        program_ = processes_.start(CALCULATOR_PROGRAM, {});
        ASSERT_GT(program_, 0);
        ASSERT_TRUE(wait_for([this] { return bool(application_ = find_calculator()); }))
            << "the calculator is not on the accessibility bus";
        std::vector<Accessible> frames = children_of(application_.get());
        ASSERT_EQ(frames.size(), 1U);
        frame_ = std::move(frames[0]);
        widgets_ = children_of(frame_.get());
        ASSERT_EQ(widgets_.size(), 1 + std::size(keypad));
        ASSERT_TRUE(wait_for([this] { return has_state(frame_.get(), ATSPI_STATE_SHOWING); }));
    }

    // Closed as a user closes it, the program ends as without a reader:
    // status 0, nothing said (nor, in a sanitizer build, leaked).
    void TearDown() override {
        if (listener_) atspi_event_listener_deregister(listener_.get(), "object:", nullptr);
        if (program_ <= 0 || !x_) return;
        const ::Window window = calculator_window(x_.get());
        ASSERT_NE(window, 0UL);
        close(x_.get(), window);
        EXPECT_EQ(processes_.exit_status(program_, patience), 0);
        EXPECT_EQ(processes_.read("stderr"), "");
    }

    void received(AtspiEvent* event) {
        const GValue* data = &event->any_data;
        const char* text = G_VALUE_HOLDS_STRING(data) ? g_value_get_string(data) : nullptr;
        events_.push_back(
            {event->type,
             Accessible(event->source ? ATSPI_ACCESSIBLE(g_object_ref(event->source)) : nullptr),
             event->detail1, text ? text : ""});
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    AtspiAccessible* display() { return widgets_[0].get(); }

    // The key with this label.
    AtspiAccessible* key(std::string_view label) {
        for (std::size_t i = 0; i < std::size(keypad); ++i) {
            if (keypad[i].label == label) return widgets_[i + 1].get();
        }
        ADD_FAILURE() << "no key labelled " << label;
        return widgets_[1].get();
    }

    void press(std::string_view label) {
        Ref<AtspiAction> action(atspi_accessible_get_action_iface(key(label)));
        ASSERT_TRUE(action) << label;
        EXPECT_TRUE(atspi_action_do_action(action.get(), 0, nullptr)) << label;
    }

    // A real click at the middle of the key, where its extents say it is.
    void click(std::string_view label) { click_at(extents(key(label))); }

    // A real click at the middle of a box of the screen.
    void click_at(const AtspiRect& box) {
        XTestFakeMotionEvent(x_.get(), -1, box.x + box.width / 2, box.y + box.height / 2,
                             CurrentTime);
        XTestFakeButtonEvent(x_.get(), 1, True, CurrentTime);
        XTestFakeButtonEvent(x_.get(), 1, False, CurrentTime);
        XSync(x_.get(), False);
    }

    void strike(KeySym symbol, bool shift = false) {
        const KeyCode shift_key = XKeysymToKeycode(x_.get(), XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(x_.get(), symbol);
        if (shift) XTestFakeKeyEvent(x_.get(), shift_key, True, CurrentTime);
        XTestFakeKeyEvent(x_.get(), code, True, CurrentTime);
        XTestFakeKeyEvent(x_.get(), code, False, CurrentTime);
        if (shift) XTestFakeKeyEvent(x_.get(), shift_key, False, CurrentTime);
        XSync(x_.get(), False);
    }

    // Waits for an event of this type from this object, with this
    // detail and data ("*" for any), received since the mark; says whether
    // it came.
    bool event_came(std::string_view type, AtspiAccessible* source, int detail,
                    std::string_view data = "*") {
        return wait_for([&] {
            for (std::size_t i = mark_; i < events_.size(); ++i) {
                const Event& e = events_[i];
                if (e.type == type && e.source.get() == source && e.detail == detail &&
                    (data == "*" || e.data == data)) {
                    return true;
                }
            }
            return false;
        });
    }

    // From now on, only events that come later count.
    void mark() {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        mark_ = events_.size();
    }

    std::unique_ptr<Display, int (*)(Display*)> x_{nullptr, XCloseDisplay};
    Session session_;
    tk_support::Processes processes_;
    pid_t program_ = 0;
    Ref<AtspiEventListener> listener_;
    Accessible application_, frame_;
    std::vector<Accessible> widgets_;  // the display, then the keys
    std::vector<Event> events_;
    std::size_t mark_ = 0;
};

TEST_F(Reader, FindsAFrameHoldingTheDisplayAndTheKeysInKeypadOrder) {
    EXPECT_EQ(atspi_accessible_get_role(application_.get(), nullptr), ATSPI_ROLE_APPLICATION);
    EXPECT_EQ(name_of(frame_.get()), "Calculator");
    EXPECT_EQ(atspi_accessible_get_role(frame_.get(), nullptr), ATSPI_ROLE_FRAME);

    EXPECT_EQ(atspi_accessible_get_role(display(), nullptr), ATSPI_ROLE_LABEL);
    EXPECT_EQ(name_of(display()), "0");
    EXPECT_EQ(text_of(display()), "0");
    // Its name is its text; what it is, its description says.
    EXPECT_EQ(take(atspi_accessible_get_description(display(), nullptr)), "display");
    for (std::size_t i = 0; i < std::size(keypad); ++i) {
        AtspiAccessible* button = widgets_[i + 1].get();
        SCOPED_TRACE(keypad[i].label);
        EXPECT_EQ(name_of(button), keypad[i].name);
        EXPECT_EQ(atspi_accessible_get_role(button, nullptr), ATSPI_ROLE_PUSH_BUTTON);
        EXPECT_TRUE(has_state(button, ATSPI_STATE_SHOWING));
        EXPECT_TRUE(has_state(button, ATSPI_STATE_FOCUSABLE));
        Ref<AtspiAction> action(atspi_accessible_get_action_iface(button));
        ASSERT_TRUE(action);
        EXPECT_EQ(atspi_action_get_n_actions(action.get(), nullptr), 1);
        EXPECT_EQ(take(atspi_action_get_action_name(action.get(), 0, nullptr)), "click");
    }
}

// The keys and the display lie where the window draws them: inside the
// frame, the display above the keys, no two keys overlapping.
TEST_F(Reader, ExtentsAreThoseOfTheWidgets) {
    const AtspiRect frame = extents(frame_.get());
    EXPECT_EQ(frame.width, 330);
    EXPECT_EQ(frame.height, 475);
    const AtspiRect shown = extents(display());
    std::vector<AtspiRect> keys;
    for (std::size_t i = 1; i < widgets_.size(); ++i) keys.push_back(extents(widgets_[i].get()));
    for (const AtspiRect& box : keys) {
        EXPECT_GE(box.x, frame.x);
        EXPECT_LE(box.x + box.width, frame.x + frame.width);
        EXPECT_GE(box.y, shown.y + shown.height);
        EXPECT_LE(box.y + box.height, frame.y + frame.height);
        EXPECT_GT(box.width, 0);
    }
    // Keypad order: left to right along each row, rows top to bottom.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const bool same_row = keys[i].y == keys[i - 1].y;
        EXPECT_TRUE(same_row ? keys[i].x >= keys[i - 1].x + keys[i - 1].width
                             : keys[i].y >= keys[i - 1].y + keys[i - 1].height)
            << keypad[i].label;
    }
}

// Keys pressed after "AC", through the accessibility action or by real
// clicks at their extents, and the display's whole text that follows, which
// is also its name. No sequence passes through its final text on the way.
TEST_F(Reader, KeysPressedThroughTheActionOrClickedShowTheirTextWhole) {
    struct Sequence {
        std::string_view keys;
        bool clicked;
        std::string shown;
    };
    const Sequence sequences[] = {
        {"7 \u00D7 8", false, "7*8"},
        {"7 \u00D7 8 =", true, "56"},
        {"1 \u00F7 3 =", false, "0.3333333333333333"},
        {"5 + =", false, "Error"},
        {"9 \u232B 4 . 5 \u2212 1", true, "4.5-1"},
        {"2 \u00D7 \u00D7 6 5 5 3 5 =", false,
         evaluator::number_text(evaluator::evaluate("2**65535"))},
    };
    ASSERT_EQ(sequences[5].shown.size(), 19729U);
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.keys);
        press("AC");
        ASSERT_TRUE(wait_for([&] { return text_of(display()) == "0"; }));
        for (std::string_view label : words_of(sequence.keys)) {
            if (sequence.clicked) {
                click(label);
            } else {
                press(label);
            }
        }
        EXPECT_TRUE(wait_for([&] { return text_of(display()) == sequence.shown; }))
            << "shows " << text_of(display()).substr(0, 80);
        EXPECT_EQ(name_of(display()), sequence.shown);
        Ref<AtspiText> text(atspi_accessible_get_text_iface(display()));
        EXPECT_EQ(atspi_text_get_character_count(text.get(), nullptr),
                  static_cast<gint>(sequence.shown.size()));
    }
}

// A change of the display is told as its text removed and inserted and as
// its new name, after a key as after "=".
TEST_F(Reader, DisplayTellsItsChanges) {
    struct Step {
        std::string_view key;
        std::string_view removed, inserted;
    };
    const Step steps[] = {{"7", "0", "7"}, {"+", "7", "7+"}, {"1", "7+", "7+1"}, {"=", "7+1", "8"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        mark();
        press(step.key);
        EXPECT_TRUE(event_came("object:text-changed:delete", display(), 0, step.removed));
        EXPECT_TRUE(event_came("object:text-changed:insert", display(), 0, step.inserted));
        EXPECT_TRUE(
            event_came("object:property-change:accessible-name", display(), 0, step.inserted));
    }
}

// Focus follows Tk's keyboard focus: Tab and Shift+Tab move it from key to
// key, each move told as the focused state lost and gained, and the frame is
// active while the window has the focus. The key with the focus, pressed
// with the space bar, takes the words for what it did as its description,
// which is what a reader that listens to no announcements speaks without
// moving.
TEST_F(Reader, FocusFollowsTabAndTheFocusedKeyTellsTheNewText) {
    // Without a window manager the keyboard goes where the pointer is.
    Ref<AtspiComponent> component(atspi_accessible_get_component_iface(display()));
    AtspiRect* box = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, nullptr);
    XTestFakeMotionEvent(x_.get(), -1, box->x + 1, box->y + 1, CurrentTime);
    XSync(x_.get(), False);
    g_free(box);
    EXPECT_TRUE(event_came("window:activate", frame_.get(), 0));
    EXPECT_TRUE(wait_for([&] { return has_state(frame_.get(), ATSPI_STATE_ACTIVE); }));
    // Until a key has the focus, the display stands for the window that has it.
    EXPECT_TRUE(event_came("object:state-changed:focused", display(), 1));

    struct Step {
        std::string_view typed;
        std::string_view lost, gained;
    };
    const Step steps[] = {
        {"Tab", "", "AC"},       {"Tab", "AC", "\u232B"},     {"Shift+Tab", "\u232B", "AC"},
        {"Tab", "AC", "\u232B"}, {"Tab", "\u232B", "\u00F7"}, {"Tab", "\u00F7", "\u00D7"},
        {"Tab", "\u00D7", "7"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.gained);
        mark();
        strike(XK_Tab, step.typed == "Shift+Tab");
        if (!step.lost.empty()) {
            EXPECT_TRUE(event_came("object:state-changed:focused", key(step.lost), 0));
        }
        EXPECT_TRUE(event_came("object:state-changed:focused", key(step.gained), 1));
    }
    EXPECT_TRUE(has_state(key("7"), ATSPI_STATE_FOCUSED));

    // Each press tells the key's own words, not the entry ("77"); a final
    // digit with a space after it, so that a reader that ends a description
    // it reads again with a full stop does not make it an ordinal ("7." is
    // German "siebte").
    for (int press = 0; press < 2; ++press) {
        mark();
        strike(XK_space);
        EXPECT_TRUE(
            event_came("object:property-change:accessible-description", key("7"), 0, "7 "));
    }
    EXPECT_EQ(text_of(display()), "77");
}

// A key that a reader takes for itself (its own commands) never reaches the
// window; the reader is offered every press and release.
TEST_F(Reader, AKeyTheReaderTakesDoesNotReachTheWindow) {
    // Without a window manager the keyboard goes where the pointer is.
    XTestFakeMotionEvent(x_.get(), -1, 60, 200, CurrentTime);
    XSync(x_.get(), False);
    ASSERT_TRUE(wait_for([&] { return has_state(frame_.get(), ATSPI_STATE_ACTIVE); }));
    for (std::string_view label : {"AC", "\u232B", "\u00F7", "\u00D7", "7"}) {
        mark();
        strike(XK_Tab);
        ASSERT_TRUE(event_came("object:state-changed:focused", key(label), 1)) << label;
    }
    struct Seen {
        int presses = 0, releases = 0;
    } seen;
    Ref<AtspiDeviceListener> reader(atspi_device_listener_new(
        [](AtspiDeviceEvent* event, void* data) -> gboolean {
            auto* seen = static_cast<Seen*>(data);
            if (event->id != XK_space) return FALSE;
            ++(event->type == ATSPI_KEY_PRESSED_EVENT ? seen->presses : seen->releases);
            return TRUE;
        },
        &seen, nullptr));
    const AtspiKeyMaskType both = (1 << ATSPI_KEY_PRESSED_EVENT) | (1 << ATSPI_KEY_RELEASED_EVENT);
    // Registered as Orca registers its own: the registry answers false
    // where it cannot grab keys at the X server, and listens all the same.
    atspi_register_keystroke_listener(
        reader.get(), nullptr, 0, both,
        static_cast<AtspiKeyListenerSyncType>(ATSPI_KEYLISTENER_SYNCHRONOUS |
                                              ATSPI_KEYLISTENER_CANCONSUME),
        nullptr);
    strike(XK_space);
    EXPECT_TRUE(wait_for([&] { return seen.presses == 1 && seen.releases == 1; }));
    atspi_deregister_keystroke_listener(reader.get(), nullptr, 0, both, nullptr);
    // Had the space pressed "7", "8" would make it 78.
    press("8");
    EXPECT_TRUE(wait_for([&] { return text_of(display()) == "8"; })) << text_of(display());
}

// The accessibility bus going away leaves the program working: it lets its
// connection to the bus go, takes clicks, which change what the display
// draws as they did while the bus was there, and ends cleanly when closed.
TEST_F(Reader, OutlivesTheAccessibilityBus) {
    // The display's pixels showing "7" and "0", drawn while the bus is
    // there, and where the keys are.
    const AtspiRect shown = extents(display());
    const AtspiRect seven = extents(key("7")), clear = extents(key("AC"));
    const auto drawn = [&] { return pixels(x_.get(), shown); };
    // Tk redraws the display when idle, after its text has changed: a
    // drawing is taken once it shows a text (more than one colour), is not
    // `other`, and reads the same twice.
    const auto drawing_other_than = [&](const std::vector<unsigned long>& other) {
        std::vector<unsigned long> drawing;
        const bool settled = wait_for([&] {
            drawing = drawn();
            return !drawing.empty() &&
                   std::ranges::count(drawing, drawing.front()) !=
                       static_cast<std::ptrdiff_t>(drawing.size()) &&
                   drawing != other && drawn() == drawing;
        });
        return settled ? drawing : std::vector<unsigned long>();
    };
    const std::vector<unsigned long> showing_0 = drawing_other_than({});
    ASSERT_FALSE(showing_0.empty()) << "the display never drew its text";
    press("7");
    ASSERT_TRUE(wait_for([&] { return text_of(display()) == "7"; }));
    const std::vector<unsigned long> showing_7 = drawing_other_than(showing_0);
    ASSERT_FALSE(showing_7.empty()) << "the display never drew 7";
    press("AC");
    ASSERT_TRUE(wait_for([&] { return text_of(display()) == "0" && drawn() == showing_0; }));

    const int connected = connections_of(program_).sockets;
    ASSERT_NO_FATAL_FAILURE(session_.stop_bus());
    EXPECT_TRUE(wait_for([&] { return connections_of(program_).sockets < connected; }));
    listener_ = Ref<AtspiEventListener>();  // its bus is gone
    click_at(seven);
    EXPECT_TRUE(wait_for([&] { return drawn() == showing_7; })) << "the click on 7 did not show";
    click_at(clear);
    EXPECT_TRUE(wait_for([&] { return drawn() == showing_0; })) << "the click on AC did not show";
}

#ifdef RUN_OUT_OF_MEMORY
// The program's memory running out inside the accessibility layer, in a
// callback from the bus or from Tk, while a reader uses it: that call fails
// as if it had not been made, and the program goes on, reader and all, and
// ends as cleanly as ever.
class ReaderRunningOutOfMemory : public Reader {
protected:
    void SetUp() override {
        marks_ = processes_.folder() / "marks";
        setenv("LD_PRELOAD", RUN_OUT_OF_MEMORY, 1);
        setenv("CALCULATOR_TEST_FAILING_IN", "accessibility-atk", 1);
        setenv("CALCULATOR_TEST_MARKS", marks_.c_str(), 1);
        Reader::SetUp();
        unsetenv("LD_PRELOAD");
        unsetenv("CALCULATOR_TEST_FAILING_IN");
        unsetenv("CALCULATOR_TEST_MARKS");
    }

    // How many times the program has said `line` in the marks file.
    int marked(std::string_view line) {
        std::ifstream file(marks_);
        int count = 0;
        for (std::string read; std::getline(file, read);) count += read == line;
        return count;
    }

    // The next allocation the layer makes is to fail.
    void run_out_once() {
        const int armed = marked("armed");
        ASSERT_EQ(kill(program_, SIGUSR1), 0);
        ASSERT_TRUE(wait_for([&] { return marked("armed") == armed + 1; }));
    }

    std::filesystem::path marks_;
};

TEST_F(ReaderRunningOutOfMemory, TheCallFailsAndTheProgramGoesOn) {
    press("7");
    ASSERT_TRUE(wait_for([&] { return text_of(display()) == "7"; }));

    // A key pressed through its action: the press fails and never happens
    // (the bridge has answered the reader before it presses).
    ASSERT_NO_FATAL_FAILURE(run_out_once());
    press("8");
    EXPECT_TRUE(wait_for([&] { return marked("failed") == 1; }));
    press("9");
    EXPECT_TRUE(wait_for([&] { return text_of(display()) == "79"; })) << text_of(display());

    // The keyboard's focus moved while the layer runs out (offering the key
    // to the reader, or telling the focus): the next move is told.
    XTestFakeMotionEvent(x_.get(), -1, 60, 200, CurrentTime);
    XSync(x_.get(), False);
    ASSERT_TRUE(event_came("object:state-changed:focused", display(), 1));
    ASSERT_NO_FATAL_FAILURE(run_out_once());
    strike(XK_Tab);
    EXPECT_TRUE(wait_for([&] { return marked("failed") == 2; }));
    mark();
    strike(XK_Tab);
    EXPECT_TRUE(event_came("object:state-changed:focused", key("\u232B"), 1));
    press("=");
    EXPECT_TRUE(wait_for([&] { return text_of(display()) == "79"; }));
    EXPECT_EQ(name_of(display()), "79");
}
#endif

// Once a reader is there, the window may give its keys new names (the
// reader's language loaded): the reader is told each, and reads the new
// ones. The window here renames its keys "7" and "8" as soon as it is told
// of the reader.
TEST(KeysRenamed, AreReadUnderTheirNewNames) {
    Session session;
    session.switch_accessibility(true);
    ASSERT_NO_FATAL_FAILURE(session.start_bus());
    std::vector<std::string> renamed;
    Ref<AtspiEventListener> listener(atspi_event_listener_new(
        [](AtspiEvent* event, void* names) {
            const GValue* data = &event->any_data;
            if (G_VALUE_HOLDS_STRING(data) && g_value_get_string(data)) {
                static_cast<std::vector<std::string>*>(names)->emplace_back(
                    g_value_get_string(data));
            }
            g_boxed_free(ATSPI_TYPE_EVENT, event);
        },
        &renamed, nullptr));
    ASSERT_TRUE(atspi_event_listener_register(listener.get(),
                                              "object:property-change:accessible-name", nullptr));
    tk_support::Processes processes;
    ASSERT_GT(processes.start(RENAMING_WINDOW, {}), 0);
    Accessible application;
    ASSERT_TRUE(wait_for([&] { return bool(application = find_application("renaming_window")); }));
    std::vector<Accessible> frames = children_of(application.get());
    ASSERT_EQ(frames.size(), 1U);
    const std::vector<Accessible> widgets = children_of(frames[0].get());
    ASSERT_EQ(widgets.size(), 3U);  // the display, then the keys
    EXPECT_TRUE(wait_for([&] {
        return name_of(widgets[1].get()) == "seven" && name_of(widgets[2].get()) == "eight";
    })) << name_of(widgets[1].get()) << ", " << name_of(widgets[2].get());
    EXPECT_TRUE(wait_for([&] {
        return std::ranges::count(renamed, "seven") == 1 &&
               std::ranges::count(renamed, "eight") == 1;
    }));
    atspi_event_listener_deregister(listener.get(), "object:property-change:accessible-name",
                                    nullptr);
}

// Accessibility switched off, the program reads the status from the bus
// launcher and stays off the accessibility bus; switched on later, as when
// a reader starts after the program, it appears without a restart.
TEST(ReaderStartingLater, FindsTheProgramOnceAccessibilityIsSwitchedOn) {
    std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(x);
    Session session;
    session.switch_accessibility(false);
    ASSERT_NO_FATAL_FAILURE(session.start_bus());
    tk_support::Processes processes;
    const pid_t program = processes.start(CALCULATOR_PROGRAM, {});
    ASSERT_GT(program, 0);
    ::Window window = 0;
    ASSERT_TRUE(wait_for([&] { return (window = calculator_window(x.get())) != 0; }));
    ASSERT_TRUE(idle_work_done(x.get(), window));
    ASSERT_TRUE(wait_for([&] { return session.connected(program); }));
    ASSERT_TRUE(idle_work_done(x.get(), window));
    EXPECT_FALSE(find_calculator());
    EXPECT_FALSE(connections_of(program).bridge);

    session.switch_accessibility(true);
    Accessible application;
    ASSERT_TRUE(wait_for([&] { return bool(application = find_calculator()); }));
    EXPECT_EQ(children_of(application.get()).size(), 1U);
}

// A Unix socket that listens at `path` and never answers, as a hung bus
// does; -1 where it cannot be made.
int listening_at(const std::string& path) {
    const int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    unlink(path.c_str());
    if (bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket_fd, 4) != 0) {
        ::close(socket_fd);
        return -1;
    }
    return socket_fd;
}

// An accessibility bus that takes the connection but never answers, as a
// hung one does, leaves the window working: it still closes at once when
// asked, and ends.
TEST(SilentAccessibilityBus, LeavesTheWindowWorking) {
    std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(x);
    Session session;
    session.switch_accessibility(true);
    const std::string path = ::testing::TempDir() + "silent-bus." + std::to_string(getpid());
    const int bus = listening_at(path);
    ASSERT_GE(bus, 0);
    setenv("AT_SPI_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
    tk_support::Processes processes;
    const pid_t program = processes.start(CALCULATOR_PROGRAM, {});
    unsetenv("AT_SPI_BUS_ADDRESS");
    ASSERT_GT(program, 0);
    ::Window window = 0;
    ASSERT_TRUE(wait_for([&] { return (window = calculator_window(x.get())) != 0; }));
    // The program connects once it has read that accessibility is on.
    pollfd connecting{bus, POLLIN, 0};
    ASSERT_EQ(poll(&connecting, 1, std::chrono::milliseconds(patience).count()), 1);
    const int connection = accept4(bus, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(connection, 0);

    close(x.get(), window);
    EXPECT_EQ(processes.exit_status(program, patience), 0);
    ::close(connection);
    ::close(bus);
    unlink(path.c_str());
}

// A session bus that takes the connection but never answers, as a hung one
// does, leaves the window working while the program waits for its answer:
// keys still show, nothing is said, and it closes at once when asked.
TEST(SilentSessionBus, LeavesTheWindowWorking) {
    std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(x);
    const std::string path = ::testing::TempDir() + "silent-session." + std::to_string(getpid());
    const int bus = listening_at(path);
    ASSERT_GE(bus, 0);
    const char* own_bus = getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(own_bus);
    const std::string session_address = own_bus;
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
    tk_support::Processes processes;
    const pid_t program = processes.start(CALCULATOR_PROGRAM, {});
    setenv("DBUS_SESSION_BUS_ADDRESS", session_address.c_str(), 1);
    ASSERT_GT(program, 0);
    ::Window window = 0;
    ASSERT_TRUE(wait_for([&] { return (window = calculator_window(x.get())) != 0; }));
    // The program asks once its window is mapped.
    pollfd connecting{bus, POLLIN, 0};
    ASSERT_EQ(poll(&connecting, 1, std::chrono::milliseconds(patience).count()), 1);
    const int connection = accept4(bus, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(connection, 0);
    EXPECT_TRUE(idle_work_done(x.get(), window));
    EXPECT_TRUE(idle_work_done(x.get(), window));
    EXPECT_FALSE(connections_of(program).bridge);

    close(x.get(), window);
    EXPECT_EQ(processes.exit_status(program, patience), 0);
    EXPECT_EQ(processes.read("stderr"), "");
    ::close(connection);
    ::close(bus);
    unlink(path.c_str());
}

// Starts the program, with its layer switched off for good
// (NO_AT_BRIDGE=1) or not, and counts its connections once it has done its
// idle work and `then` has returned; then ends it. Says nothing on its
// standard error.
template <typename Then>
Connections connections_once_idle(Display* x, bool switched_off, Then then) {
    Connections found;
    {
        if (switched_off) setenv("NO_AT_BRIDGE", "1", 1);
        tk_support::Processes processes;
        const pid_t pid = processes.start(CALCULATOR_PROGRAM, {});
        unsetenv("NO_AT_BRIDGE");
        EXPECT_GT(pid, 0);
        ::Window window = 0;
        EXPECT_TRUE(wait_for([&] { return (window = calculator_window(x)) != 0; }));
        EXPECT_TRUE(idle_work_done(x, window));
        if (!switched_off) then(pid, window);
        found = connections_of(pid);
        EXPECT_EQ(processes.read("stderr"), "");
    }  // the program is ended here
    EXPECT_TRUE(wait_for([&] { return calculator_window(x) == 0; }));
    return found;
}

// With no accessibility bus (none announced on the root window, no session
// bus), the program runs with no more threads or sockets than with its layer
// switched off for good (NO_AT_BRIDGE=1): its X connection, and nothing of
// D-Bus; it has not even loaded ATK's bridge.
TEST(WithoutAccessibilityBus, TheProgramConnectsToNothingMore) {
    std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(x);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const Connections off = connections_once_idle(x.get(), true, [](pid_t, ::Window) {});
    const Connections no_bus = connections_once_idle(x.get(), false, [](pid_t, ::Window) {});
    EXPECT_EQ(off.sockets, 1);
    EXPECT_EQ(no_bus.sockets, off.sockets);
    EXPECT_EQ(no_bus.threads, off.threads);
    EXPECT_FALSE(no_bus.bridge);
}

// A desktop's everyday session, where nobody reads: the bus launcher runs,
// its bus's address is on the root window, accessibility is off. The
// program asks the session bus and follows its answer on one connection
// more than with its layer switched off for good, with no more threads,
// and has not loaded ATK's bridge.
TEST(AccessibilitySwitchedOff, TheProgramAsksTheSessionBusAndLoadsNothing) {
    std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(x);
    Session session;
    session.switch_accessibility(false);
    ASSERT_NO_FATAL_FAILURE(session.start_bus());
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* address = nullptr;
    XGetWindowProperty(x.get(), DefaultRootWindow(x.get()),
                       XInternAtom(x.get(), "AT_SPI_BUS", False), 0, 0, False, AnyPropertyType,
                       &type, &format, &items, &after, &address);
    if (address) XFree(address);
    ASSERT_NE(type, static_cast<Atom>(None)) << "no address on the root window";
    // Asked, and the answer heard: the window has been idle since.
    const auto answered = [&](pid_t pid, ::Window window) {
        EXPECT_TRUE(wait_for([&] { return session.connected(pid); }));
        EXPECT_TRUE(idle_work_done(x.get(), window));
    };
    const Connections off = connections_once_idle(x.get(), true, [](pid_t, ::Window) {});
    const Connections asked = connections_once_idle(x.get(), false, answered);
    EXPECT_EQ(off.sockets, 1);
    EXPECT_EQ(asked.sockets, off.sockets + 1);
    EXPECT_EQ(asked.threads, off.threads);
    EXPECT_FALSE(asked.bridge);
}

}  // namespace
