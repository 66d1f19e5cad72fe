// The calculator window in a real X server: what goes through the X server
// (size hints, pointer events, the pixels drawn, keyboard focus), and the
// built program from start to close. What Tk alone shows of the window is
// tested in window_test.cpp, for every platform.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "calculator_app/calculator.h"
#include "calculator_app/display_fit.h"
#include "tests/pixels.h"
#include "tests/processes.h"
#include "tests/tk_support.h"

#include <tk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// The program's memory running out, on demand: while failing_allocations is
// above 0, each allocation of the program's C++ code throws std::bad_alloc
// and counts it down. The toolkit's allocations are C, and never fail here.
namespace {
int failing_allocations = 0;

void* allocate(std::size_t size) {
    if (failing_allocations > 0) {
        --failing_allocations;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

using namespace std::chrono_literals;
using pixels::difference;
using pixels::Picture;
using pixels::picture_of;
using tk_support::elements;
using tk_support::key_path;
using tk_support::tcl;
using tk_support::words_of;

// How long the program and the X server get to do what a test waits for;
// generous, because the waits poll and end as soon as the state is reached.
constexpr auto patience = 20s;

// The colour of one pixel of an X window, as 0xRRGGBB.
unsigned long pixel_rgb(Display* display, ::Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0UL;
    XColor colour{};
    colour.pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    XQueryColor(display, DefaultColormap(display, DefaultScreen(display)), &colour);
    return (colour.red >> 8) << 16 | (colour.green >> 8) << 8 | (colour.blue >> 8);
}

// The window as the X server draws it, with real pointer and key events.
class CalculatorWindow : public tk_support::WindowTest {
protected:
    Display* x_display() { return Tk_Display(Tk_MainWindow(interp)); }

    ::Window x_window(const std::string& path) {
        return std::stoul(tk({"winfo", "id", path}), nullptr, 16);
    }

    // Tk's wrapper around the root window: the X window that a window
    // manager manages.
    ::Window wrapper() {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(x_display(), x_window("."), &root, &parent, &children, &count);
        if (children) XFree(children);
        return parent;
    }

    // Moves the real pointer through the X server and lets Tk handle what
    // follows from it.
    void pointer_to(int x, int y) {
        XTestFakeMotionEvent(x_display(), -1, x, y, CurrentTime);
        settle();
    }

    // False, and the pointer left alone, when the key is not the window on
    // top at its centre (on a desktop, another window may cover it).
    [[nodiscard]] bool pointer_to_key(const std::string& path) {
        const std::string x = std::to_string(std::stoi(tk({"winfo", "rootx", path})) +
                                             std::stoi(tk({"winfo", "width", path})) / 2);
        const std::string y = std::to_string(std::stoi(tk({"winfo", "rooty", path})) +
                                             std::stoi(tk({"winfo", "height", path})) / 2);
        if (tk({"winfo", "containing", x, y}) != path) return false;
        pointer_to(std::stoi(x), std::stoi(y));
        return true;
    }

    void click() {
        XTestFakeButtonEvent(x_display(), 1, True, CurrentTime);
        XTestFakeButtonEvent(x_display(), 1, False, CurrentTime);
        settle();
    }

    // The pointer's first button, pressed or released where the pointer is.
    void button(bool pressed) {
        XTestFakeButtonEvent(x_display(), 1, pressed, CurrentTime);
        settle();
    }

    // The pointer in the screen's far corner, clear of the window.
    void pointer_away() {
        pointer_to(std::stoi(tk({"winfo", "screenwidth", "."})) - 1,
                   std::stoi(tk({"winfo", "screenheight", "."})) - 1);
    }

    // A key of the keyboard struck, with Shift held down when asked.
    void strike(KeySym symbol, bool shift) {
        const KeyCode shift_key = XKeysymToKeycode(x_display(), XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(x_display(), symbol);
        if (shift) XTestFakeKeyEvent(x_display(), shift_key, True, CurrentTime);
        XTestFakeKeyEvent(x_display(), code, True, CurrentTime);
        XTestFakeKeyEvent(x_display(), code, False, CurrentTime);
        if (shift) XTestFakeKeyEvent(x_display(), shift_key, False, CurrentTime);
        settle();
    }

    // Once the X server has answered, every event it sent is queued here.
    void settle() {
        XSync(x_display(), False);
        tk({"update"});
    }
};

TEST_F(CalculatorWindow, WindowManagerHintsAllowOneSize) {
    tk({"update"});
    // A window manager lets the user resize a window only within the size
    // hints that it reads from the window: these allow one size.
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(x_display(), wrapper(), &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    ASSERT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, 330);
    EXPECT_EQ(hints.min_height, 475);
    EXPECT_EQ(hints.max_width, 330);
    EXPECT_EQ(hints.max_height, 475);
}

// Window managers, task switchers and panels show the icon the window
// carries: the drawings for 16, 32 and 48 pixels, as rows of ARGB pixels
// after each one's width and height. Each has the operator keys' purple and
// the signs' white, and its corners are clear.
TEST_F(CalculatorWindow, CarriesItsIconAt16_32And48Pixels) {
    tk({"update"});
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(x_display(), wrapper(),
                                 XInternAtom(x_display(), "_NET_WM_ICON", False), 0, 1 << 20,
                                 False, XA_CARDINAL, &type, &format, &count, &left, &data),
              Success);
    const std::unique_ptr<unsigned char, int (*)(void*)> held(data, XFree);
    ASSERT_EQ(format, 32) << "no icon";
    // Xlib hands 32-bit items over as longs.
    const std::span<const long> values(reinterpret_cast<const long*>(data), count);
    std::vector<std::string> sizes;
    for (std::size_t at = 0; at + 2 <= values.size();) {
        const auto width = static_cast<std::size_t>(values[at]);
        const auto height = static_cast<std::size_t>(values[at + 1]);
        sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
        SCOPED_TRACE(sizes.back());
        const std::span<const long> pixels = values.subspan(at + 2, width * height);
        const auto has = [&](unsigned long argb) {
            return std::ranges::any_of(pixels, [&](long p) { return (p & 0xffffffff) == argb; });
        };
        EXPECT_TRUE(has(0xff9b4be6)) << "no purple";
        EXPECT_TRUE(has(0xffffffff)) << "no white";
        for (std::size_t corner : {0UL, width - 1, width * (height - 1), width * height - 1})
            EXPECT_EQ(pixels[corner] >> 24 & 0xff, 0) << "corner " << corner;
        at += 2 + width * height;
    }
    EXPECT_EQ(sizes, (std::vector<std::string>{"16x16", "32x32", "48x48"}));
}

TEST_F(CalculatorWindow, PointerClicksOnTheKeysReachTheirActions) {
    tk({"update"});
    pointer_to(std::stoi(tk({"winfo", "screenwidth", "."})) - 1,
               std::stoi(tk({"winfo", "screenheight", "."})) - 1);
    for (std::string_view label : {"7", "\u00D7", "8", "\u2212", "2", "="}) {
        ASSERT_TRUE(pointer_to_key(key(label))) << label << " is covered";
        click();
    }
    EXPECT_EQ(shown(), "54");
    ASSERT_TRUE(pointer_to_key(key("AC")));
    click();
    EXPECT_EQ(shown(), "0");
}

// The windows other than the calculator's that show while this lives, as
// a dialog would; each is closed as soon as it maps, so that none waits for
// an answer.
class OtherWindows {
public:
    explicit OtherWindows(Tcl_Interp* interp) : interp_(interp) {
        Tk_CreateGenericHandler(mapped, this);
    }
    OtherWindows(const OtherWindows&) = delete;
    OtherWindows& operator=(const OtherWindows&) = delete;
    ~OtherWindows() {
        Tk_DeleteGenericHandler(mapped, this);
        Tcl_CancelIdleCall(close_them, this);
    }

    std::vector<std::string> shown;

private:
    static int mapped(ClientData self, XEvent* event) {
        if (event->type == MapNotify) Tcl_DoWhenIdle(close_them, self);
        return 0;
    }

    static void close_them(ClientData data) {
        auto* self = static_cast<OtherWindows*>(data);
        for (const std::string& child :
             elements(self->interp_, tcl(self->interp_, {"winfo", "children", "."}))) {
            if (tcl(self->interp_, {"winfo", "toplevel", child}) == child) {
                self->shown.push_back(child);
                tcl(self->interp_, {"destroy", child});
            }
        }
    }

    Tcl_Interp* interp_;
};

// A key's action that fails, of itself or in what the click sets off, ends
// as a failed evaluation does: "Error" shows and the entry is empty, no
// dialog opens and nothing is printed; the next click goes on from there.
// The failures: the program's memory running out at the first allocation
// of the action (made to run out just as the action begins), and a key's
// command that the toolkit reports failed.
TEST_F(CalculatorWindow, AKeyWhoseActionFailsShowsErrorAndTheWindowGoesOn) {
    struct Case {
        std::string_view failure;
        std::string_view label;  // the key that fails
        std::string_view command;  // its command, or "" for its own
    };
    constexpr Case cases[] = {
        {"out of memory", "3", ""},
        {"command failed", "3", "add"},
    };
    Tcl_CreateObjCommand(
        interp, "run_out_of_memory",
        [](ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
            failing_allocations = 1;
            return TCL_OK;
        },
        nullptr, nullptr);
    tk({"update"});
    pointer_away();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        const std::string failing = key(c.label);
        const std::string own_command = tk({failing, "cget", "-command"});
        for (std::string_view label : {"AC", "1", "2"}) {
            ASSERT_TRUE(pointer_to_key(key(label))) << label << " is covered";
            click();
        }
        ASSERT_EQ(shown(), "12");
        if (c.command.empty()) {
            tk({"trace", "add", "execution", "add", "enter", "run_out_of_memory"});
        } else {
            tk({failing, "configure", "-command", c.command});
        }
        OtherWindows dialogs(interp);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(pointer_to_key(failing));
        click();
        const std::string printed = testing::internal::GetCapturedStderr();
        tk({"trace", "remove", "execution", "add", "enter", "run_out_of_memory"});
        tk({failing, "configure", "-command", own_command});
        EXPECT_EQ(failing_allocations, 0);
        failing_allocations = 0;
        EXPECT_EQ(shown(), "Error");
        EXPECT_EQ(calculator.value, "");
        EXPECT_EQ(dialogs.shown, std::vector<std::string>{});
        EXPECT_EQ(printed, "");
        ASSERT_TRUE(pointer_to_key(key("4")));
        click();
        EXPECT_EQ(shown(), "4");
    }
}

// The colours drawn, away from the pointer and under it.
TEST_F(CalculatorWindow, KeysLightUpUnderThePointer) {
    struct Case {
        std::string_view label;
        unsigned long away, under;
    };
    const Case cases[] = {
        {"AC", 0x353945, 0x4b5160},
        {"=", 0x9b4be6, 0xb767ee},
    };
    tk({"update"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string button = key(c.label);
        pointer_to(std::stoi(tk({"winfo", "screenwidth", "."})) - 1,
                   std::stoi(tk({"winfo", "screenheight", "."})) - 1);
        // A few pixels in from the corner: inside Tk's focus ring, clear of
        // the label.
        EXPECT_EQ(pixel_rgb(x_display(), x_window(button), 4, 4), c.away);
        ASSERT_TRUE(pointer_to_key(button)) << "the key is covered";
        EXPECT_EQ(pixel_rgb(x_display(), x_window(button), 4, 4), c.under);
    }
}

// A key fires when the pointer's button is released over the key it was
// pressed on; never on the press, and not when the press is dragged off.
// Steps: a label moves the pointer to that key, "away" clear of the window,
// "press" and "release" work the button.
TEST_F(CalculatorWindow, KeysFireOnReleaseOverTheKeyPressed) {
    struct Gesture {
        std::string_view steps;
        std::string_view shown;
    };
    const Gesture gestures[] = {
        {"7 press release", "7"},
        {"7 press away release", "0"},
        {"7 press 8 release", "0"},
        {"7 press away 7 release", "7"},
    };
    tk({"update"});
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.steps);
        calculator.clear();
        pointer_away();
        for (std::string_view step : words_of(gesture.steps)) {
            if (step == "press") {
                button(true);
                EXPECT_EQ(shown(), "0") << "fired on the press";
            } else if (step == "release") {
                button(false);
            } else if (step == "away") {
                pointer_away();
            } else {
                ASSERT_TRUE(pointer_to_key(key(step))) << step << " is covered";
            }
        }
        EXPECT_EQ(shown(), gesture.shown);
    }
}

// The toolkit's keyboard traversal: Tab and Shift+Tab move the focus ring
// from key to key in the order of the keypad, and the space bar presses the
// key that has it.
TEST_F(CalculatorWindow, TabMovesTheFocusRingAndSpacePressesTheKey) {
    struct Step {
        std::string_view typed;
        std::string_view focused;
        std::string_view shown;
    };
    const Step steps[] = {
        {"Tab", "AC", "0"},   {"Tab", "\u232B", "0"}, {"Shift+Tab", "AC", "0"},
        {"Tab", "\u232B", "0"}, {"Tab", "\u00F7", "0"}, {"Tab", "\u00D7", "0"},
        {"Tab", "7", "0"},    {"space", "7", "7"},     {"space", "7", "77"},
        {"Tab", "8", "77"},   {"space", "8", "778"},
    };
    tk({"update"});
    tk({"focus", "-force", "."});
    settle();
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << ": " << step.typed);
        strike(step.typed == "space" ? XK_space : XK_Tab, step.typed == "Shift+Tab");
        // For the space bar, Tk shows the key pressed for a moment before it
        // fires.
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (shown() != step.shown && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            tk({"update"});
        }
        ASSERT_EQ(shown(), step.shown);
        EXPECT_EQ(tk({"focus"}), key(step.focused));
    }
}

// The focused key's ring as drawn: at least two pixels (scaled with the
// screen's density) on every side that contrast at least 3:1 with the same
// pixels when the key has no focus, and 3:1 with the key inside and the
// window outside, whether the key is lit under the pointer or not, after
// Tab and Shift+Tab. Nothing else changes: no key moves and no label. Steps
// as in the test above; "lit" brings the pointer onto the focused key,
// "away" takes it off the window.
TEST_F(CalculatorWindow, FocusRingIsThickAndStandsOutWhereverTheFocusGoes) {
    struct Step {
        std::string_view typed;
        std::string_view focused;
    };
    const Step steps[] = {
        {"Tab", "AC"},   {"Tab", "\u232B"},     {"Tab", "\u00F7"}, {"lit", "\u00F7"},
        {"away", "\u00F7"}, {"Shift+Tab", "\u232B"}, {"Shift+Tab", "AC"},
        {"Shift+Tab", "="}, {"lit", "="},        {"away", "="},      {"Shift+Tab", "0"},
        {"space", "0"},
    };
    tk({"update"});
    pointer_away();
    tk({"focus", "-force", "."});
    settle();
    // Two pixels at 96 dots per inch, at the screen's density.
    const int band = (2 * std::stoi(tk({"winfo", "pixels", ".", "1i"})) + 48) / 96;
    const ::Window keypad = x_window(".keypad");
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << ": " << step.typed);
        const std::string focused = key(step.focused);
        if (step.typed == "lit") {
            ASSERT_TRUE(pointer_to_key(focused)) << "the key is covered";
        } else if (step.typed == "away") {
            pointer_away();
        } else {
            strike(step.typed == "space" ? XK_space : XK_Tab, step.typed == "Shift+Tab");
        }
        ASSERT_EQ(tk({"focus"}), focused);
        // For the space bar, Tk shows the key pressed for a moment; the
        // ring is looked at once the key is drawn as before.
        const auto deadline = std::chrono::steady_clock::now() + patience;
        Picture with_focus = picture_of(x_display(), keypad);
        while (step.typed == "space" && tk({focused, "cget", "-relief"}) != "raised" &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            settle();
            with_focus = picture_of(x_display(), keypad);
        }
        // The same window with the focus off the keys, and then back.
        tk({"focus", "-force", "."});
        settle();
        const Picture without_focus = picture_of(x_display(), keypad);
        tk({"focus", "-force", focused});
        settle();

        const pixels::Box box{std::stoi(tk({"winfo", "x", focused})),
                              std::stoi(tk({"winfo", "y", focused})),
                              std::stoi(tk({"winfo", "width", focused})),
                              std::stoi(tk({"winfo", "height", focused}))};
        const pixels::Ring ring = pixels::ring(with_focus, without_focus, box);
        EXPECT_GE(ring.indicator, band);
        EXPECT_GE(ring.against_unfocused, 3.0);
        EXPECT_GE(ring.against_key, 3.0);
        EXPECT_GE(ring.against_window, 3.0);
        EXPECT_EQ(pixels::changed_outside(with_focus, without_focus, box, ring.changed), 0);
    }
}

// The program's memory made to run out while the toolkit hands the window
// one event: the first allocation after the event of `type` reaches the X
// window `window` fails, once. The toolkit hands every event to this before
// the window's own handlers.
class OutOfMemoryAtEvent {
public:
    OutOfMemoryAtEvent(::Window window, int type) : window_(window), type_(type) {
        Tk_CreateGenericHandler(arrived, this);
    }
    OutOfMemoryAtEvent(const OutOfMemoryAtEvent&) = delete;
    OutOfMemoryAtEvent& operator=(const OutOfMemoryAtEvent&) = delete;
    ~OutOfMemoryAtEvent() { Tk_DeleteGenericHandler(arrived, this); }

    bool reached = false;

private:
    static int arrived(ClientData data, XEvent* event) {
        auto* self = static_cast<OutOfMemoryAtEvent*>(data);
        if (!self->reached && event->type == self->type_ && event->xany.window == self->window_) {
            self->reached = true;
            failing_allocations = 1;
        }
        return 0;
    }

    ::Window window_;
    int type_;
};

// A key that runs out of memory as it gains or loses the keyboard focus
// keeps the ring it had, and the entry stays as it was; the window goes on:
// Tab moves the focus and its ring to the next key, and the space bar
// presses that key. Steps: Tab from `from` onto the next key, with the
// memory running out at `key`'s event of `type`; then Tab onto "9", and
// the space bar.
TEST_F(CalculatorWindow, AFocusChangeThatRunsOutOfMemoryLeavesTheRingAndTheWindowGoesOn) {
    struct Case {
        std::string_view change;
        std::string_view from;
        std::string_view key;
        int type;
    };
    const Case cases[] = {
        {"gaining the focus", "7", "8", FocusIn},
        {"losing the focus", "7", "7", FocusOut},
    };
    // What a key's ring is made of, on X: its thickness and the paddings
    // that make room for it, in pixels.
    const auto ring = [&](const std::string& path) {
        std::string sizes;
        for (std::string_view option : {"-highlightthickness", "-padx", "-pady"}) {
            sizes += tk({"winfo", "pixels", ".", tk({path, "cget", option})}) + " ";
        }
        return sizes;
    };
    tk({"update"});
    pointer_away();
    const std::string unfocused = ring(key("9"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        calculator.clear();
        calculator.add('1');
        tk({"focus", "-force", key(c.from)});
        settle();
        const std::string focused = ring(key(c.from));
        ASSERT_NE(focused, unfocused);
        const std::string was = ring(key(c.key));
        {
            OutOfMemoryAtEvent failure(x_window(key(c.key)), c.type);
            strike(XK_Tab, false);
            EXPECT_TRUE(failure.reached) << "no such event";
        }
        EXPECT_EQ(failing_allocations, 0);
        failing_allocations = 0;
        EXPECT_EQ(ring(key(c.key)), was);
        EXPECT_EQ(tk({"focus"}), key("8"));
        EXPECT_EQ(shown(), "1");

        strike(XK_Tab, false);
        ASSERT_EQ(tk({"focus"}), key("9"));
        EXPECT_EQ(ring(key("9")), focused);
        EXPECT_EQ(ring(key("8")), unfocused);
        strike(XK_space, false);
        // Tk shows the key pressed for a moment before it fires.
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (shown() != "19" && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            tk({"update"});
        }
        EXPECT_EQ(shown(), "19");
    }
}

// The size of the display's text in points, at which it draws every text
// that fits.
constexpr int display_points = 26;

using display_fit::Drawn;

}  // namespace

namespace display_fit {

std::ostream& operator<<(std::ostream& out, Drawn drawn) {
    return out << (drawn == Drawn::whole ? "whole" : drawn == Drawn::smaller ? "smaller" : "cut");
}

}  // namespace display_fit

namespace {

// What a Calculator's display draws, against what a plain label with the
// display's options draws in its place, as the display did before it drew
// the texts too wide for it smaller or cut.
class DisplayDrawing {
public:
    explicit DisplayDrawing(Calculator& calculator)
        : interp_(calculator.interp()), display_(Tcl_GetString(calculator.display.get())) {
        tk({"label", plain_, "-anchor", "e", "-bg", "#10121a", "-fg", "white", "-padx", "18",
            "-pady", "20"});
    }

    // Presses the keys by their labels and lets Tk draw what follows.
    void press(std::string_view keys) {
        for (std::string_view label : words_of(keys)) tk({key_path(interp_, label), "invoke"});
        tk({"update"});
    }

    std::string shown() { return tk({display_, "cget", "-text"}); }

    // The display's face at a size in points.
    static std::string font(int points) { return "{Segoe UI} " + std::to_string(points); }

    // The text's width at the size, measured whole, in pixels.
    int width(std::string_view text, int points) {
        return std::stoi(tk({"font", "measure", font(points), "-displayof", display_, text}));
    }

    // From the display's left edge to its text area: border and padding.
    int padding() {
        return std::stoi(tk({display_, "cget", "-borderwidth"})) +
               std::stoi(tk({display_, "cget", "-highlightthickness"})) +
               std::stoi(tk({display_, "cget", "-padx"}));
    }

    int room() { return std::stoi(tk({"winfo", "width", display_})) - 2 * padding(); }

    // How the fitting rules have the display draw the text, measured in the
    // display's face at each size as this window draws it.
    display_fit::Fit expected(std::string_view text) {
        const display_fit::Measure measure = [this](std::string_view character, int points) {
            const auto [known, added] = advances_.try_emplace({std::string(character), points});
            if (added) known->second = width(character, points);
            return known->second;
        };
        const int room = this->room();
        return display_fit::fit(text, room, display_points,
                                display_fit::floor_points(room, display_points, measure),
                                measure);
    }

    // What the display draws with what is laid over it. On a desktop,
    // another window may cover it: its corners are checked to be on top.
    Picture drawn() {
        tk({"update"});
        const int left = std::stoi(tk({"winfo", "rootx", display_}));
        const int top = std::stoi(tk({"winfo", "rooty", display_}));
        const int right = left + std::stoi(tk({"winfo", "width", display_})) - 1;
        const int bottom = top + std::stoi(tk({"winfo", "height", display_})) - 1;
        for (const auto& [x, y] : {std::pair{left, top}, std::pair{right, top},
                                   std::pair{left, bottom}, std::pair{right, bottom}}) {
            const std::string on_top =
                tk({"winfo", "containing", std::to_string(x), std::to_string(y)});
            if (!on_top.starts_with(display_)) {
                ADD_FAILURE() << "the display is covered at " << x << "," << y;
            }
        }
        return picture_of(x_display(), x_window(display_));
    }

    // The plain label, with the text at the size, laid over the display
    // while it draws.
    Picture plain(std::string_view text, int points) {
        tk({plain_, "configure", "-text", text, "-font", font(points)});
        tk({"place", plain_, "-in", display_, "-x", "0", "-y", "0", "-relwidth", "1",
            "-relheight", "1", "-bordermode", "ignore"});
        tk({"raise", plain_});
        tk({"update"});
        const Picture picture = picture_of(x_display(), x_window(plain_));
        tk({"place", "forget", plain_});
        tk({"update"});
        return picture;
    }

    // Checks the display's drawing of its text against the plain label
    // drawing what the fitting rules say, at the size they say, and says
    // how it was drawn. Of a cut text nothing, not part of a glyph, shows
    // in the padding to its left.
    Drawn check() {
        const std::string text = shown();
        SCOPED_TRACE("display text of " + std::to_string(text.size()) + " characters, ending " +
                     text.substr(text.size() - std::min<std::size_t>(text.size(), 20)));
        const Picture drawn = this->drawn();
        const display_fit::Fit fit = expected(text);
        if (fit.how == Drawn::cut) {
            // A corner, which no text reaches, shows the background.
            const unsigned long background = drawn.at(0, 0);
            const int padding = this->padding();
            for (int y = 0; y < drawn.height; ++y) {
                for (int x = 0; x < padding; ++x) {
                    if (drawn.at(x, y) != background) {
                        ADD_FAILURE() << "ink in the left padding at " << x << "," << y;
                        return fit.how;
                    }
                }
            }
        }
        EXPECT_EQ(difference(drawn, plain(fit.text, fit.points)), "")
            << "drawn " << fit.how << " at " << fit.points << " points as " << fit.text;
        return fit.how;
    }

private:
    std::string tk(std::initializer_list<Word> words) { return tcl(interp_, words); }

    Display* x_display() { return Tk_Display(Tk_MainWindow(interp_)); }

    ::Window x_window(const std::string& path) {
        return std::stoul(tk({"winfo", "id", path}), nullptr, 16);
    }

    Tcl_Interp* interp_;
    std::string display_;
    std::string plain_ = ".plain";
    std::map<std::pair<std::string, int>, int> advances_;  // by character and size
};

// Keys pressed in turn on one window, each line going on from where the
// one before left off; the display's text then, when it is short enough to
// write here, and how the display draws it on the test's screen and on one
// of twice its density, where 26 points take twice the pixels in the same
// room.
struct DrawnCase {
    std::string_view keys;
    std::string_view shown;
    Drawn drawn, dense;
};

constexpr DrawnCase drawn_cases[] = {
    {"", "0", Drawn::whole, Drawn::whole},
    {"AC 9 8 7 6 5 4 3 2 1", "987654321", Drawn::whole, Drawn::smaller},
    {"AC 1 \u00F7 3 =", "0.3333333333333333", Drawn::smaller, Drawn::smaller},
    // The longest result text.
    {"AC 0 \u2212 1 \u00F7 2 \u00D7 \u00D7 1 0 2 2 =", "-2.2250738585072014e-308", Drawn::smaller,
     Drawn::smaller},
    // 19,729 digits, then its negative, which keeps its sign when cut, and
    // a shorter one, still cut.
    {"AC 2 \u00D7 \u00D7 6 5 5 3 5 =", "", Drawn::cut, Drawn::cut},
    {"AC 0 \u2212 2 \u00D7 \u00D7 6 5 5 3 5 =", "", Drawn::cut, Drawn::cut},
    {"\u232B", "", Drawn::cut, Drawn::cut},
    // An expression that begins with a minus sign loses it when cut.
    {"AC \u2212 5 + 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0",
     "-5+123456789012345678901234567890", Drawn::cut, Drawn::cut},
    {"AC =", "Error", Drawn::whole, Drawn::whole},
};

// The table on one window, each text drawn as the fitting rules say.
void check_drawn_cases(Calculator& calculator, bool dense) {
    DisplayDrawing drawing(calculator);
    tcl(calculator.interp(), {"update"});
    for (const DrawnCase& c : drawn_cases) {
        SCOPED_TRACE(c.keys);
        drawing.press(c.keys);
        if (!c.shown.empty()) {
            EXPECT_EQ(drawing.shown(), c.shown);
        }
        EXPECT_EQ(drawing.check(), dense ? c.dense : c.drawn);
    }
}

TEST_F(CalculatorWindow, DisplayDrawsATextTooWideForItSmallerOrCutAndOthersAsBefore) {
    check_drawn_cases(calculator, false);
}

// Pressed before the window is first laid out, a text is drawn for the
// room that the display then takes.
TEST_F(CalculatorWindow, DisplayDrawsForTheSizeItTakesWhenFirstLaidOut) {
    DisplayDrawing drawing(calculator);
    drawing.press("0 \u2212 2 \u00D7 \u00D7 6 5 5 3 5 =");
    EXPECT_EQ(drawing.check(), Drawn::cut);
}

// A screen of higher density gives each size in points more pixels; the
// same rules hold, measured in the fonts as drawn.
TEST_F(CalculatorWindow, DisplayDrawsATextTooWideForItSmallerOrCutAtTwiceTheScaling) {
    // Tk's scaling belongs to the screen, which every window of the process
    // shares: a window made after it is doubled is drawn as on a screen of
    // twice the density.
    const std::string scaling = tk({"tk", "scaling"});
    const std::string display = Tcl_GetString(calculator.display.get());
    const int digit = std::stoi(tk({"font", "measure", tk({display, "cget", "-font"}), "0"}));
    tk({"tk", "scaling", std::to_string(2 * std::stod(scaling))});
    tk({"wm", "withdraw", "."});  // it would cover the other
    {
        Calculator dense;
        Tcl_Interp* interp = dense.interp();
        const std::string dense_display = Tcl_GetString(dense.display.get());
        const int dense_digit =
            std::stoi(tcl(interp, {"font", "measure", tcl(interp, {dense_display, "cget", "-font"}),
                                   "-displayof", dense_display, "0"}));
        EXPECT_GE(dense_digit, digit * 3 / 2);
        check_drawn_cases(dense, true);
    }
    tk({"tk", "scaling", scaling});
}

// The built program, run as a user runs it, watched from a separate X
// connection.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        x.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(x) << "no X server";
    }

    pid_t start(const std::string& program, const std::vector<std::string>& arguments,
                bool with_display = true) {
        return processes.start(program, arguments, with_display);
    }

    std::optional<int> exit_status(pid_t pid) { return processes.exit_status(pid, patience); }

    std::string read(const char* name) { return processes.read(name); }

    // The windows titled "Calculator", wherever they are in the tree: a
    // window manager reparents a top-level window into a frame of its own.
    std::set<::Window> calculator_windows() {
        // A window may go away while the tree is read (another program
        // closing): its requests then fail, which is no error here.
        const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        std::set<::Window> found;
        std::vector<::Window> unvisited{DefaultRootWindow(x.get())};
        while (!unvisited.empty()) {
            const ::Window window = unvisited.back();
            unvisited.pop_back();
            char* name = nullptr;
            if (XFetchName(x.get(), window, &name) && name) {
                if (std::string_view(name) == "Calculator") found.insert(window);
                XFree(name);
            }
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(x.get(), window, &root, &parent, &children, &count) && children) {
                unvisited.insert(unvisited.end(), children, children + count);
                XFree(children);
            }
        }
        XSync(x.get(), False);
        XSetErrorHandler(previous);
        return found;
    }

    // Waits for a Calculator window that is not among those seen before,
    // for as long as `wait` (looking at least once).
    ::Window new_calculator_window(const std::set<::Window>& before,
                                   std::chrono::steady_clock::duration wait = patience) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        do {
            for (::Window window : calculator_windows()) {
                XWindowAttributes attributes{};
                if (!before.contains(window) &&
                    XGetWindowAttributes(x.get(), window, &attributes) &&
                    attributes.map_state == IsViewable) {
                    return window;
                }
            }
            if (wait > 0s) std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return 0;
    }

    // What a window manager does when the user closes the window.
    void close(::Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x.get(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(x.get(), "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x.get(), window, False, NoEventMask, &event);
        XFlush(x.get());
    }

    std::unique_ptr<Display, int (*)(Display*)> x{nullptr, XCloseDisplay};
    tk_support::Processes processes;  // ended before the connection closes
};

// Tk takes options such as these from a command line; the program has none.
const std::vector<std::string> argument_lists[] = {
    {},
    {"-name", "intruder", "-geometry", "100x100+40+40", "-display", "nowhere:0", "-use", "0x1",
     "--help"},
};

TEST_F(Program, ShowsItsWindowWhateverItsArgumentsAndEndsWith0WhenClosed) {
    for (const std::vector<std::string>& arguments : argument_lists) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const std::set<::Window> before = calculator_windows();
        const pid_t pid = start(CALCULATOR_PROGRAM, arguments);
        ASSERT_GT(pid, 0);
        const ::Window window = new_calculator_window(before);
        ASSERT_NE(window, 0UL) << "no window titled Calculator";

        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(x.get(), window, &hint));
        EXPECT_STREQ(hint.res_name, "calculator");
        EXPECT_STREQ(hint.res_class, "Calculator");
        XFree(hint.res_name);
        XFree(hint.res_class);
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(x.get(), window, &attributes));
        EXPECT_EQ(attributes.width, 330);
        EXPECT_EQ(attributes.height, 475);

        close(window);
        EXPECT_EQ(exit_status(pid), 0);
        EXPECT_EQ(read("stdout"), "");
        EXPECT_EQ(read("stderr"), "");
    }
}

// A desktop offers to end a program whose window stops responding, and
// matches windows to programs, by the process id and the machine's name on
// the window it manages.
TEST_F(Program, TellsTheDesktopItsProcessAndMachine) {
    const std::set<::Window> before = calculator_windows();
    const pid_t pid = start(CALCULATOR_PROGRAM, {});
    ASSERT_GT(pid, 0);
    const ::Window window = new_calculator_window(before);
    ASSERT_NE(window, 0UL) << "no window titled Calculator";

    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(x.get(), window, XInternAtom(x.get(), "_NET_WM_PID", False), 0, 1,
                                 False, XA_CARDINAL, &type, &format, &count, &left, &data),
              Success);
    const std::unique_ptr<unsigned char, int (*)(void*)> held(data, XFree);
    if (format == 32 && count == 1) {
        EXPECT_EQ(*reinterpret_cast<const long*>(data), pid);  // 32-bit items come as longs
    } else {
        ADD_FAILURE() << "no _NET_WM_PID";
    }

    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    XTextProperty machine{};
    if (XGetWMClientMachine(x.get(), window, &machine)) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(machine.value), machine.nitems), host);
        XFree(machine.value);
    } else {
        ADD_FAILURE() << "no WM_CLIENT_MACHINE";
    }

    close(window);
    EXPECT_EQ(exit_status(pid), 0);
}

TEST_F(Program, WithoutADisplayItSaysSoInOneLineAndEndsWith1) {
    const pid_t pid = start(CALCULATOR_PROGRAM, {}, false);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exit_status(pid), 1);
    EXPECT_EQ(read("stdout"), "");
    const std::string message = read("stderr");
    EXPECT_TRUE(message.starts_with("calculator: ")) << message;
    EXPECT_GT(message.size(), std::string_view("calculator: \n").size()) << message;
    EXPECT_EQ(std::ranges::count(message, '\n'), 1) << message;
    EXPECT_TRUE(message.ends_with('\n')) << message;
}

#ifdef RUN_OUT_OF_MEMORY
// The program's memory running out at any point of its start, for as long
// as it runs: the program says so in one line and ends with 1; once it got
// as far as its window, it shows it, and ends with 0 when it is closed,
// saying nothing. The points are spread over the whole start, each twice
// as far in as the one before.
TEST_F(Program, RunningOutOfMemoryWhileStartingIsSaidInOneLine) {
    bool shown = false;
    for (long allowed = 0; !shown; allowed = 2 * allowed + 1) {
        SCOPED_TRACE(testing::Message() << allowed << " allocations");
        ASSERT_LT(allowed, 1L << 24) << "the window never showed";
        const std::set<::Window> before = calculator_windows();
        setenv("LD_PRELOAD", RUN_OUT_OF_MEMORY, 1);
        setenv("CALCULATOR_TEST_ALLOCATIONS", std::to_string(allowed).c_str(), 1);
        const pid_t pid = start(CALCULATOR_PROGRAM, {});
        unsetenv("LD_PRELOAD");
        unsetenv("CALCULATOR_TEST_ALLOCATIONS");
        ASSERT_GT(pid, 0);
        std::optional<int> status;
        ::Window window = 0;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!status && !window && std::chrono::steady_clock::now() < deadline) {
            status = processes.exit_status(pid, 10ms);
            if (!status) window = new_calculator_window(before, 0s);
        }
        if (window) {
            shown = true;
            close(window);
            status = exit_status(pid);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(read("stderr"), "");
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(read("stderr"), "calculator: cannot start: not enough memory\n");
        }
        EXPECT_EQ(read("stdout"), "");
    }
}
#endif

// Tk's library is found the standard way: through TK_LIBRARY, or in lib/
// beside the folder that holds the program, but not relative to the working
// directory. Without it, or without Tcl's, the program says in one line what
// is wrong and what to do, and then gives Tcl's own message. Each layout is
// tried with a library hidden under an empty folder, mounted in a mount
// namespace of the program's own.
TEST_F(Program, FindsTheTkLibraryTheStandardWayOrSaysALibraryIsMissing) {
    namespace fs = std::filesystem;
    const std::string unshare = "/usr/bin/unshare";
    const std::string hide = R"(mount --bind "$1" "$2" && cd "$3" && shift 3 && exec env "$@")";
    const fs::path empty = processes.folder() / "empty";
    fs::create_directories(empty);
    const auto start_hiding = [&](const std::string& hidden, const fs::path& directory,
                                  const std::vector<std::string>& command) {
        std::vector<std::string> arguments{"--mount", "--map-root-user", "/bin/sh", "-c", hide,
                                           "sh", empty, hidden, directory};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return start(unshare, arguments);
    };
    const pid_t probe = start_hiding(empty, empty, {"true"});
    if (probe <= 0 || exit_status(probe) != 0) GTEST_SKIP() << "no mount namespace here";

    std::string tcl_library, library, version;
    {
        Calculator calculator;
        tcl_library = tcl(calculator.interp(), {"info", "library"});
        library = tcl(calculator.interp(), {"set", "tk_library"});
        version = tcl(calculator.interp(), {"set", "tk_version"});
    }
    // An installed tree: the program in bin/, a copy of the library in lib/.
    const fs::path prefix = processes.folder() / "prefix";
    const fs::path copy = prefix / "lib" / ("tk" + version);
    fs::create_directories(prefix / "bin");
    fs::create_directories(copy.parent_path());
    fs::copy_file(CALCULATOR_PROGRAM, prefix / "bin" / "calculator");
    fs::copy(library, copy, fs::copy_options::recursive);

    // Tk's library hidden unless said otherwise; `missing` names the script
    // that Tcl's message says it cannot find, or is empty when the program
    // starts.
    struct Layout {
        std::string_view name;
        std::vector<std::string> command;
        fs::path directory;
        std::string_view missing;
        std::string hidden = "";
    };
    const Layout layouts[] = {
        {"none", {"TK_LIBRARY=" + empty.string(), CALCULATOR_PROGRAM}, empty, "tk.tcl"},
        {"TK_LIBRARY", {"TK_LIBRARY=" + copy.string(), CALCULATOR_PROGRAM}, empty, ""},
        {"lib/ beside bin/", {prefix / "bin" / "calculator"}, empty, ""},
        {"lib/ in the working directory", {CALCULATOR_PROGRAM}, prefix, "tk.tcl"},
        {"no Tcl library", {CALCULATOR_PROGRAM}, empty, "init.tcl", tcl_library},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::set<::Window> before = calculator_windows();
        const pid_t pid =
            start_hiding(layout.hidden.empty() ? library : layout.hidden, layout.directory,
                         layout.command);
        ASSERT_GT(pid, 0);
        if (layout.missing.empty()) {
            const ::Window window = new_calculator_window(before);
            ASSERT_NE(window, 0UL) << "no window titled Calculator; " << read("stderr");
            close(window);
            EXPECT_EQ(exit_status(pid), 0);
            EXPECT_EQ(read("stderr"), "");
        } else {
            EXPECT_EQ(exit_status(pid), 1);
            const std::string message = read("stderr");
            const std::string line =
                "calculator: cannot start: its Tcl/Tk library is missing or damaged; reinstall "
                "Calculator\n";
            EXPECT_TRUE(message.starts_with(line)) << message;
            EXPECT_TRUE(message.substr(line.size())
                            .starts_with("Can't find a usable " + std::string(layout.missing) +
                                         " in the following directories"))
                << message;
        }
        EXPECT_EQ(read("stdout"), "");
    }
}

// A Tk program answers `send` from any client of its X server. The listener,
// a plain Tk program, shows that a send from here reaches another process;
// the calculator must not be reachable the same way.
TEST_F(Program, CannotBeReachedThroughSend) {
    const std::string listener = "listener-" + std::to_string(getpid());
    ASSERT_GT(start(SEND_LISTENER, {listener}), 0);
    const std::set<::Window> before = calculator_windows();
    const pid_t calculator = start(CALCULATOR_PROGRAM, {});
    ASSERT_GT(calculator, 0);
    const ::Window window = new_calculator_window(before);
    ASSERT_NE(window, 0UL);

    std::unique_ptr<Tcl_Interp, void (*)(Tcl_Interp*)> probe(Tcl_CreateInterp(), Tcl_DeleteInterp);
    Tcl_SetVar2Ex(probe.get(), "argv", nullptr, Tcl_NewObj(), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(probe.get(), "argv0", nullptr, Tcl_NewStringObj("probe", -1), TCL_GLOBAL_ONLY);
    ASSERT_EQ(Tcl_Init(probe.get()), TCL_OK) << Tcl_GetStringResult(probe.get());
    ASSERT_EQ(Tk_Init(probe.get()), TCL_OK) << Tcl_GetStringResult(probe.get());
    tcl(probe.get(), {"wm", "withdraw", "."});

    const auto registered = [&] {
        return elements(probe.get(), tcl(probe.get(), {"winfo", "interps"}));
    };
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::ranges::count(registered(), listener) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(tcl(probe.get(), {"send", listener, "set", "argv0"}), listener);

    for (const std::string& name : registered())
        EXPECT_FALSE(name.starts_with("calculator")) << name;
    EXPECT_EQ(run(probe.get(), {"send", "calculator", "set", "argv0"}), TCL_ERROR);
    EXPECT_EQ(std::string(Tcl_GetStringResult(probe.get())), "no application named \"calculator\"");

    close(window);
    EXPECT_EQ(exit_status(calculator), 0);
}

}  // namespace
