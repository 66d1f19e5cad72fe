// The window and its key actions. Tk is driven through its C interface:
// every widget is made by a command whose words are Tcl values, so no text
// that the keys build is ever read as script.
#include "calculator_app/calculator.h"
#include "calculator_app/c_boundary.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tk.h>

#include "calculator_app/accessibility/catalogue.h"
#include "calculator_app/density.h"
#include "calculator_app/display_fit.h"
#include "calculator_app/focus_ring.h"
#include "calculator_app/start_up.h"
#include "calculator_app/window_icons.h"
#include "calculator_app/window_owner.h"
#include "evaluator/evaluator.h"

namespace {

enum class Action { add, clear, back, calculate };

// The colour group of a key: the operators and "=" stand out from the rest.
enum class Group { neutral, operators };

struct Key {
    std::string_view label;
    Action action;
    char inserts = '\0';  // what `add` appends; nothing for the other actions
    Group group = Group::neutral;
    int span = 1;  // columns taken
};

// The keypad in grid order: the keys fill each row of `columns` cells from
// the left, each taking `span` cells, so "=" takes two and leaves the last
// cell of the bottom row empty. The labels of the division, multiplication
// and minus keys are the typographic signs; the keys insert the ASCII
// operators of the entry. Screen readers say the key's spoken name, which
// for a sign is the word a user would say aloud (spoken).
constexpr int columns = 4;
constexpr std::array<Key, 18> keys{{
    {"AC", Action::clear},
    {"\u232B", Action::back},  // erase to the left
    {"\u00F7", Action::add, '/', Group::operators},
    {"\u00D7", Action::add, '*', Group::operators},
    {"7", Action::add, '7'},
    {"8", Action::add, '8'},
    {"9", Action::add, '9'},
    {"\u2212", Action::add, '-', Group::operators},
    {"4", Action::add, '4'},
    {"5", Action::add, '5'},
    {"6", Action::add, '6'},
    {"+", Action::add, '+', Group::operators},
    {"1", Action::add, '1'},
    {"2", Action::add, '2'},
    {"3", Action::add, '3'},
    {".", Action::add, '.'},
    {"0", Action::add, '0'},
    {"=", Action::calculate, '\0', Group::operators, 2},
}};

// The name a screen reader says for `key`, in the language of `words`; a
// digit's name is the digit.
std::string_view spoken(const Key& key, const messages::Table& words) {
    switch (key.action) {
    case Action::clear:
        return words[messages::Id::all_clear];
    case Action::back:
        return words[messages::Id::backspace];
    case Action::calculate:
        return words[messages::Id::equals];
    case Action::add:
        break;
    }
    const std::optional<messages::Id> name = speech::key_name(key.inserts);
    return name ? words[*name] : key.label;
}

// The rows the keys fill.
constexpr int rows = [] {
    int cells = 0;
    for (const Key& key : keys) cells += key.span;
    return (cells + columns - 1) / columns;
}();

// A key's background, and its background under the pointer (Tk's active
// background).
struct KeyColours {
    std::string_view background;
    std::string_view under_pointer;
};

// The colours of the window, by what they paint.
struct Palette {
    std::string_view window;
    std::string_view display;
    std::string_view text;  // of the display and of every key
    // The ring of the key with the keyboard focus: yellow, at least 3:1
    // against both key colours, lit or not, against the window and against
    // the key's own colour where it lies when the key has no focus. The
    // ring of the other keys stays the toolkit's.
    std::string_view focus;
    KeyColours neutral_key;
    KeyColours operator_key;

    const KeyColours& key(Group group) const {
        return group == Group::operators ? operator_key : neutral_key;
    }
};

constexpr Palette palette{
    .window = "#1d1f28",
    .display = "#10121a",
    .text = "white",
    .focus = "#ffff00",
    .neutral_key = {"#353945", "#4b5160"},
    .operator_key = {"#9b4be6", "#b767ee"},
};

// The typeface of the display and of the keys.
constexpr std::string_view font_family = "Segoe UI";

// The size of the display's text in points; a text too wide for the
// display at this size is drawn smaller.
constexpr int display_points = 26;

// The window's layout: its sizes in pixels as drawn at 96 dots per inch,
// next to fonts in points. On a screen of another density each is scaled by
// the factor that the fonts grow by (density::Scale), and so are the
// toolkit's defaults in pixels that the window shows, named here by their
// options.
struct Layout {
    int width, height;
    int margin;                // around the display and the keypad
    int display_gap;           // between the display and the keypad
    int text_padx, text_pady;  // the display's room around its text
    int key_gap;               // around each key
    int focus_band;            // what the focused key's ring adds on every side
};

constexpr Layout layout{
    .width = 330,
    .height = 475,
    .margin = 15,
    .display_gap = 10,
    .text_padx = 18,
    .text_pady = 20,
    .key_gap = 5,
    .focus_band = 2,
};
constexpr std::string_view display_defaults[] = {"-borderwidth"};
constexpr std::string_view key_defaults[] = {"-highlightthickness", "-padx", "-pady"};

// The characters an entry may hold to be evaluated: those the keys insert,
// and the parentheses and space of the expression language. Result texts
// with letters (inf, nan, 1e+16) are thereby refused.
constexpr std::string_view admitted = "0123456789.+-*/() ";

// What the user is told when Tcl's or Tk's library scripts cannot be found
// or run: Tcl's own message lists folders searched, which tells the user
// nothing to do.
constexpr std::string_view missing_library =
    "its Tcl/Tk library is missing or damaged; reinstall Calculator";

// The failure whose message is the interpreter's result: in one line, the
// missing library's words or else the message's first line (Tk's, such as
// "couldn't connect to display"), with the whole message as its detail.
StartFailure start_failure(Tcl_Interp* interp, bool library) {
    std::string message = Tcl_GetStringResult(interp);
    std::string line(library ? missing_library : message.substr(0, message.find('\n')));
    if (message == line) message.clear();
    return StartFailure(line, std::move(message));
}

// Tk's library, loaded for what this window uses. Tk_Init runs a command
// named tkInit, when the application has defined one, in place of its own
// search for tk.tcl; this one searches the same way but leaves out what
// tk.tcl would load for widgets the window does not have. Each step leaves
// Tcl's message in the interpreter when it fails.
int load_tk_scripts(Tcl_Interp* interp) {
    // 1. tk.tcl, from the directory that Tk's own search finds (TK_LIBRARY,
    // the folders of Tcl's auto-load path, or lib/ beside the program's
    // folder), run as Tk runs it without a library directory: with
    // tk_library and ttk::library empty it loads neither the bindings of
    // every widget class nor the themed widget set. Without a package
    // handler it also takes its built-in stand-in for message catalogues,
    // which Tk needs only for its dialogs, instead of searching the whole
    // package path for msgcat (which, tk_library being empty, would read
    // catalogues from msgs/ in the working directory). The handler is put
    // back for whatever loads packages later. The search leaves the
    // directory in a variable of its own, as tk_library stays empty
    // meanwhile.
    constexpr const char* found = "calculator_tk_library";
    Tcl_SetVar2Ex(interp, "tk_library", nullptr, Tcl_NewObj(), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "::ttk::library", nullptr, Tcl_NewObj(), TCL_GLOBAL_ONLY);
    if (run(interp, {"package", "unknown"}) != TCL_OK) return TCL_ERROR;
    const Word handler = TclRef(Tcl_GetObjResult(interp));
    if (run(interp, {"package", "unknown", ""}) != TCL_OK) return TCL_ERROR;
    const auto global = [interp](const char* name) {
        return TclRef(Tcl_GetVar2Ex(interp, name, nullptr, TCL_GLOBAL_ONLY));
    };
    const int searched = run(interp, {"tcl_findLibrary", "tk", global("tk_version"),
                                      global("tk_patchLevel"), "tk.tcl", "TK_LIBRARY", found});
    const TclRef message = TclRef(Tcl_GetObjResult(interp));
    if (run(interp, {"package", "unknown", handler}) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, message.get());
    if (searched != TCL_OK) return TCL_ERROR;

    // 2. The directory becomes tk_library, for the rest of Tk. On the
    // auto-load path it supplies the procedures that Tk loads when they are
    // first called, such as tk_focusNext for keyboard traversal.
    const Word directory = global(found);
    Tcl_UnsetVar2(interp, found, nullptr, TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "tk_library", nullptr, directory.get(), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "auto_path", nullptr, directory.get(),
                  TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);

    // 3. The bindings of the one widget class that has any here: buttons
    // light up under the pointer, fire on release over the key and answer
    // the space bar.
    if (run(interp, {"file", "join", directory, "button.tcl"}) != TCL_OK) return TCL_ERROR;
    const Word script = TclRef(Tcl_GetObjResult(interp));
    return run(interp, {"source", "-encoding", "utf-8", script});
}

// How loading Tk's library went, for the start-up that asked Tk for it.
struct LibraryLoad {
    bool failed = false;  // a missing library, not Tk_Init's other failures
    // What the loading threw, to be thrown again once Tcl has returned:
    // nothing may be thrown through Tcl, which would be left mid-command.
    std::exception_ptr thrown;
};

// The tkInit command: loads the library, and tells how it went in the
// LibraryLoad that is its client data.
int load_tk_library(ClientData load, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    auto& outcome = *static_cast<LibraryLoad*>(load);
    try {
        const int code = load_tk_scripts(interp);
        if (code != TCL_OK) outcome.failed = true;
        return code;
    } catch (...) {
        outcome.thrown = std::current_exception();
        return TCL_ERROR;
    }
}

// Tcl and Tk started in the interpreter, with Tk's root window. Tcl_Init
// fails only for want of Tcl's library, Tk_Init for want of a display or of
// Tk's library.
void init_toolkit(Tcl_Interp* interp) {
    LibraryLoad library;
    Tcl_CreateObjCommand(interp, "tkInit", load_tk_library, &library, nullptr);
    const bool tcl_started = Tcl_Init(interp) == TCL_OK;
    const bool started = tcl_started && Tk_Init(interp) == TCL_OK;
    Tcl_DeleteCommand(interp, "tkInit");
    if (library.thrown) std::rethrow_exception(library.thrown);
    if (!started) throw start_failure(interp, !tcl_started || library.failed);
}

// The boundary between the toolkit and the window's own code: a failure
// that `action` throws on the Calculator (running out of memory is the only
// one left once evaluation has absorbed its own) gives up the entry as a
// failed evaluation does, and the program goes on (a screen reader is not
// told: there is no memory to tell it with). Nothing may be thrown
// into the toolkit, which is C and would end the program.
template <class Action>
void guarded(ClientData calculator, Action action) noexcept {
    auto& self = *static_cast<Calculator*>(calculator);
    c_boundary::run([&] { action(self); }, [&]() noexcept { self.fail(); });
}

// The commands behind the keys. Each gets the Calculator as client data.
template <void (Calculator::*action)()>
int call(ClientData calculator, Tcl_Interp*, int, Tcl_Obj* const[]) {
    guarded(calculator, [](Calculator& self) { (self.*action)(); });
    return TCL_OK;
}

int call_add(ClientData calculator, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    int length = 0;
    const char* character = objc == 2 ? Tcl_GetStringFromObj(objv[1], &length) : nullptr;
    if (length != 1) {
        Tcl_WrongNumArgs(interp, 1, objv, "character");
        return TCL_ERROR;
    }
    guarded(calculator, [character](Calculator& self) { self.add(*character); });
    return TCL_OK;
}

// Each action's Tcl command: its name, and what it calls.
struct Command {
    Action action;
    const char* name;
    Tcl_ObjCmdProc* procedure;
};

constexpr Command commands[] = {
    {Action::add, "add", call_add},
    {Action::clear, "clear", call<&Calculator::clear>},
    {Action::back, "back", call<&Calculator::back>},
    {Action::calculate, "calculate", call<&Calculator::calculate>},
};

// What a key's button runs: its action's command, with the character for
// `add`.
Word key_command(const Key& key) {
    const std::string_view name = std::ranges::find(commands, key.action, &Command::action)->name;
    if (key.action == Action::add) return list({name, std::string_view(&key.inserts, 1)});
    return list({name});
}

// The path name of the i-th key's button.
std::string key_path(std::size_t i) {
    return ".keypad.key" + std::to_string(i);
}

// Gives the widget `to` every option of `from` but the text; both are
// labels. Returns Tcl's completion code.
int copy_look(Tcl_Interp* interp, const Word& from, const Word& to) {
    if (run(interp, {from, "configure"}) != TCL_OK) return TCL_ERROR;
    const TclRef options(Tcl_GetObjResult(interp));
    int count = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(interp, options.get(), &count, &items) != TCL_OK) return TCL_ERROR;
    for (Tcl_Obj* item : std::span(items, static_cast<std::size_t>(count))) {
        // {name database-name class default value}; synonyms such as -bg
        // have two fields only.
        int fields = 0;
        Tcl_Obj** field = nullptr;
        if (Tcl_ListObjGetElements(interp, item, &fields, &field) != TCL_OK) return TCL_ERROR;
        if (fields != 5 || std::string_view(Tcl_GetString(field[0])) == "-text") continue;
        if (run(interp, {to, "configure", TclRef(field[0]), TclRef(field[4])}) != TCL_OK) {
            return TCL_ERROR;
        }
    }
    return TCL_OK;
}

// A widget's option in pixels, as Tk measures it on the window's screen; 0
// for an option that is not a distance.
int pixels(Tcl_Interp* interp, const Word& widget, std::string_view option) {
    int pixels = 0;
    if (run(interp, {widget, "cget", option}) == TCL_OK) {
        Tk_GetPixelsFromObj(nullptr, Tk_MainWindow(interp), Tcl_GetObjResult(interp), &pixels);
    }
    return pixels;
}

// The widget's window in Tk, found by its path name; null where there is
// none.
Tk_Window window_of(Tcl_Interp* interp, const Word& widget) {
    return Tk_NameToWindow(interp, Tcl_GetString(widget.get()), Tk_MainWindow(interp));
}

// Gives the widget the settings. Returns Tcl's completion code.
int configure(Tcl_Interp* interp, const Word& widget, std::span<const focus_ring::Setting> settings) {
    std::vector<Word> words{widget, "configure"};
    for (const focus_ring::Setting& setting : settings) {
        words.emplace_back(setting.option);
        words.emplace_back(setting.value);
    }
    return run(interp, words);
}

// A widget's font, held while texts are measured in it.
class HeldFont {
public:
    HeldFont(Tcl_Interp* interp, Tk_Window window, Tcl_Obj* description)
        : font_(Tk_AllocFontFromObj(interp, window, description)) {}
    HeldFont(const HeldFont&) = delete;
    HeldFont& operator=(const HeldFont&) = delete;
    ~HeldFont() {
        if (font_) Tk_FreeFont(font_);
    }

    // The advance of the text in pixels, as Tk draws it; 0 in a font that
    // could not be had, which Tk's fallbacks do not let happen.
    int width(std::string_view text) const {
        return font_ ? Tk_TextWidth(font_, text.data(), static_cast<int>(text.size())) : 0;
    }

private:
    Tk_Font font_;
};

// The display's face at a size in points, as Tk describes a font. Being
// in points, the sizes hold at every screen density.
Word display_font(int points) {
    return list({font_family, points});
}

// The advances in pixels of characters in the display's face at one size,
// as Tk draws them. Each character is measured the first time it is asked
// for, in a font held only while this lives, and is known from then on.
class Advances {
public:
    Advances(Tcl_Interp* interp, Tk_Window window, int points,
             std::map<std::string, int, std::less<>>& known)
        : interp_(interp), window_(window), points_(points), known_(known) {}

    int operator()(std::string_view character) {
        auto found = known_.find(character);
        if (found == known_.end()) {
            if (!font_) {
                font_ = std::make_unique<HeldFont>(interp_, window_, display_font(points_).get());
            }
            found = known_.emplace(character, font_->width(character)).first;
        }
        return found->second;
    }

private:
    Tcl_Interp* interp_;
    Tk_Window window_;
    int points_;
    std::map<std::string, int, std::less<>>& known_;
    std::unique_ptr<HeldFont> font_;
};

// Runs one command of the window's building; the toolkit's refusal is the
// start's failure.
void build(Tcl_Interp* interp, std::span<const Word> words) {
    if (run(interp, words) != TCL_OK) throw start_failure(interp, false);
}

void build(Tcl_Interp* interp, std::initializer_list<Word> words) {
    build(interp, std::span(words.begin(), words.size()));
}

// The toolkit's defaults in pixels that show are scaled like the window's
// own sizes; one in other units follows Tk's scaling by itself.
void scale_defaults(Tcl_Interp* interp, density::Scale px, const Word& widget,
                    std::span<const std::string_view> options) {
    if (!px.scaled()) return;
    for (std::string_view option : options) {
        build(interp, {widget, "cget", option});
        int pixels = 0;
        if (Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &pixels) == TCL_OK) {
            build(interp, {widget, "configure", option, px(pixels)});
        }
    }
}

}  // namespace

// The window is built in the order it is read, top to bottom. Each step
// throws StartFailure when the toolkit refuses it.
Calculator::Calculator() {
    start_toolkit();
    const density::Scale px = fit_density();
    build_window(px);
    build_display(px);
    build_keypad(px);
    describe_for_readers();
}

// The toolkit and its root window. Tk would take its options (-display,
// -name, -use, ...) from argv, so it gets none, whatever the program was
// started with; argv0 names the application and so the class of its
// window. No start-up script is sourced, and of Tk's library only what the
// window uses is loaded.
void Calculator::start_toolkit() {
    start_up::locate_program();
    interp_.reset(Tcl_CreateInterp());
    Tcl_Interp* interp = interp_.get();
    Tcl_SetVar2Ex(interp, "argv", nullptr, Tcl_NewObj(), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argc", nullptr, Tcl_NewIntObj(0), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argv0", nullptr, Tcl_NewStringObj("calculator", -1), TCL_GLOBAL_ONLY);
    init_toolkit(interp);
    // Tk's `send` runs scripts from any client of the same X server; removing
    // it also withdraws the application from the server's registry, so input
    // comes only from the keys.
    Tcl_DeleteCommand(interp, "send");
    // An error that no caller takes, such as one of a key's command run by
    // a click, goes to the background error handler, whose default opens a
    // dialog in Tcl's words or prints them. The keys' own commands never
    // fail, but whatever a click sets off that does is a key's action gone
    // wrong, and shows as one: "Error".
    Tcl_CreateObjCommand(
        interp, "background_error",
        [](ClientData calculator, Tcl_Interp*, int, Tcl_Obj* const[]) {
            guarded(calculator, [](Calculator& self) { self.fail(); });
            return TCL_OK;
        },
        this, nullptr);
    build(interp, {"interp", "bgerror", "", "background_error"});
}

// The density the window is drawn at, fitted to the screen before any
// widget or font is made. It is read once per process, so that every
// window the process makes is alike: Tk's scaling, once set, is what the
// screen reports from then on.
density::Scale Calculator::fit_density() {
    Tcl_Interp* interp = this->interp();
    static const density::Reading reading =
        density::read(Tk_MainWindow(interp), layout.width, layout.height);
    const density::Scale px(reading.dpi);
    // Points and pixels agree inside Tk too (its fonts, and its defaults in
    // millimetres): Tk's scaling is set to the density, unless that is the
    // screen's own at 96 dots per inch, which Tk's scaling already follows
    // and where nothing may change. The fonts are drawn at Tk's scaling,
    // whatever density the platform's font renderer has of its own.
    if (px.scaled() || !reading.from_screen) {
        build(interp, {"tk", "scaling", TclRef(Tcl_NewDoubleObj(reading.dpi / 72.0))});
    }
    build(interp, {"tk", "scaling"});
    double points = 0;
    if (Tcl_GetDoubleFromObj(interp, Tcl_GetObjResult(interp), &points) != TCL_OK) {
        throw start_failure(interp, false);
    }
    density::draw_fonts_at(Tk_MainWindow(interp), 72 * points);
    return px;
}

// The window: of fixed size, with its icon for the window manager where
// the program gives it one (window_icons.h), and marked as this process's.
void Calculator::build_window(density::Scale px) {
    Tcl_Interp* interp = this->interp();
    const std::string size =
        std::to_string(px(layout.width)) + "x" + std::to_string(px(layout.height));
    build(interp, {"wm", "title", ".", "Calculator"});
    build(interp, {"wm", "geometry", ".", size});
    build(interp, {"wm", "resizable", ".", 0, 0});
    build(interp, {".", "configure", "-bg", palette.window});
    // Tk keeps a copy of the icon images' pixels, so the images go at once.
    std::vector<Word> icon{"wm", "iconphoto", "."};
    std::vector<Word> images{"image", "delete"};
    for (const std::span<const unsigned char> png : window_icons()) {
        build(interp, {"image", "create", "photo", "-format", "png", "-data",
                       TclRef(Tcl_NewByteArrayObj(png.data(), static_cast<int>(png.size())))});
        icon.emplace_back(TclRef(Tcl_GetObjResult(interp)));
        images.push_back(icon.back());
    }
    if (!window_icons().empty()) {
        build(interp, icon);
        build(interp, images);
    }
    // Which process and machine the window is of, for the desktop.
    window_owner::mark(interp);
}

// The display, its text against the right edge, showing the entry, which
// starts empty.
void Calculator::build_display(density::Scale px) {
    Tcl_Interp* interp = this->interp();
    value.clear();
    display = TclRef(Tcl_NewStringObj(".display", -1));
    build(interp, {"label", display, "-text", "0", "-anchor", "e", "-bg", palette.display,
                   "-fg", palette.text, "-font", display_font(display_points),
                   "-padx", px(layout.text_padx), "-pady", px(layout.text_pady)});
    scale_defaults(interp, px, display, display_defaults);
    build(interp, {"pack", display, "-fill", "x", "-padx", px(layout.margin),
                   "-pady", list({px(layout.margin), px(layout.display_gap)})});
    // A text too wide for the display is drawn smaller or cut by a label
    // laid over it, one with every option of the display but the text and
    // its size, so that what shows of the text sits where the display would
    // draw it.
    cut_ = TclRef(Tcl_NewStringObj(".display.cut", -1));
    build(interp, {"label", cut_});
    if (copy_look(interp, display, cut_) != TCL_OK) throw start_failure(interp, false);
    // A new size of the display is a new room for its text.
    Tk_CreateEventHandler(
        window_of(interp, display), StructureNotifyMask,
        [](ClientData calculator, XEvent* event) {
            guarded(calculator, [event](Calculator& self) {
                if (event->type == ConfigureNotify) self.fit();
            });
        },
        this);
}

// The keypad, taking the rest of the window: the keys in grid order, each
// calling its action on this Calculator, with equal shares of the keypad
// for every row and column.
void Calculator::build_keypad(density::Scale px) {
    Tcl_Interp* interp = this->interp();
    const Word keypad = ".keypad";
    build(interp, {"frame", keypad, "-bg", palette.window});
    build(interp, {"pack", keypad, "-fill", "both", "-expand", 1, "-padx", px(layout.margin),
                   "-pady", list({0, px(layout.margin)})});
    for (const Command& command : commands) {
        Tcl_CreateObjCommand(interp, command.name, command.procedure, this, nullptr);
    }
    int cell = 0;  // the grid cell of the next key, counted along the rows
    for (std::size_t i = 0; i < keys.size(); ++i) {
        build_key(i, cell, px);
        cell += keys[i].span;
    }
    for (int row = 0; row < rows; ++row) {
        build(interp, {"grid", "rowconfigure", keypad, row, "-weight", 1});
    }
    for (int column = 0; column < columns; ++column) {
        build(interp, {"grid", "columnconfigure", keypad, column, "-weight", 1});
    }
}

// The i-th key's button, in the grid cell `cell` (counted along the rows),
// with the ring that shows the keyboard focus.
void Calculator::build_key(std::size_t i, int cell, density::Scale px) {
    Tcl_Interp* interp = this->interp();
    const Key& key = keys[i];
    const KeyColours& colours = palette.key(key.group);
    const Word button = key_path(i);
    build(interp, {"button", button, "-text", key.label, "-command", key_command(key), "-bd", 0,
                   "-fg", palette.text, "-activeforeground", palette.text,
                   "-highlightcolor", palette.focus, "-font", list({font_family, 15, "bold"}),
                   "-bg", colours.background, "-activebackground", colours.under_pointer});
    scale_defaults(interp, px, button, key_defaults);
    // The ring, from the ring and the paddings that every key is given
    // alike.
    if (i == 0) {
        focus_ring_ = focus_ring::settings({pixels(interp, button, "-highlightthickness"),
                                            pixels(interp, button, "-padx"),
                                            pixels(interp, button, "-pady")},
                                           px(layout.focus_band));
    }
    if (configure(interp, button, focus_ring_.made) != TCL_OK) throw start_failure(interp, false);
    // The key changes its ring as Tk marks it focused or not for its own
    // drawing of the ring: not when the focus moves inside it. A ring that
    // cannot be changed (no memory left to say how) stays as it was until
    // the key's next change of focus.
    Tk_CreateEventHandler(
        window_of(interp, button), FocusChangeMask,
        [](ClientData calculator, XEvent* event) {
            c_boundary::run([calculator, event] {
                const Tk_Window key = Tk_IdToWindow(event->xany.display, event->xany.window);
                if (!key || event->xfocus.detail == NotifyInferior) return;
                const auto* self = static_cast<Calculator*>(calculator);
                configure(self->interp(), Tk_PathName(key),
                          event->type == FocusIn ? self->focus_ring_.focused
                                                 : self->focus_ring_.unfocused);
            });
        },
        this);
    build(interp, {"grid", button, "-row", cell / columns, "-column", cell % columns,
                   "-columnspan", key.span, "-sticky", "nsew", "-padx", px(layout.key_gap),
                   "-pady", px(layout.key_gap)});
}

// What a screen reader is told of the window: the display, and each key by
// the name a user says for it, in English until a reader is there to hear
// it in the user's language.
void Calculator::describe_for_readers() {
    const accessibility::ReaderArrived reader_arrived{
        [](void* data) {
            c_boundary::run([data] { static_cast<Calculator*>(data)->speak_users_language(); });
        },
        this};
    accessibility_ =
        accessibility::start(interp(), Tcl_GetString(display.get()), described(), reader_arrived);
}

std::vector<accessibility::Key> Calculator::described() const {
    std::vector<accessibility::Key> keys_described;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys_described.push_back({key_path(i), spoken(keys[i], words_)});
    }
    return keys_described;
}

void Calculator::speak_users_language() {
    // Tcl knows where the program is on each platform, in UTF-8.
    const std::string_view program = Tcl_GetNameOfExecutable() ? Tcl_GetNameOfExecutable() : "";
    const std::filesystem::path folder =
        catalogue::folder(std::u8string(program.begin(), program.end()));
    const std::optional<std::string> language = catalogue::choose(folder);
    if (!language) return;
    std::optional<messages::Table> words = catalogue::load(interp(), folder, *language);
    if (!words) return;
    words_ = std::move(*words);
    accessibility_->keys_renamed(described());
}

void Calculator::mainloop() {
    Tk_MainLoop();
}

// The display lives as long as the keys whose actions reach it, so neither
// configuring nor reading it can fail.
void Calculator::show() {
    const std::string_view text = value.empty() ? std::string_view("0") : value;
    run(interp(), {display, "configure", "-text", text});
    fit();
}

Calculator::Found Calculator::found() {
    run(interp(), {display, "cget", "-text"});
    return {value, std::string_view(Tcl_GetStringResult(interp())) == "Error"};
}

void Calculator::tell(speech::Effect effect, char character, const Found& before) {
    const Found now = found();
    const std::string_view text = now.error ? "Error" : value.empty() ? "0" : std::string_view(value);
    accessibility_->display_changed(
        text, speech::said(effect, character, {before.text, before.error}, {now.text, now.error},
                           words_));
}

void Calculator::fit() {
    Tcl_Interp* interp = this->interp();
    const Tk_Window window = window_of(interp, display);
    if (!window) return;

    // 1. The room: the display's width less its borders and paddings.
    run(interp, {display, "cget", "-padx"});
    int padx = 0;
    Tk_GetPixelsFromObj(nullptr, window, Tcl_GetObjResult(interp), &padx);
    const int room = Tk_Width(window) - Tk_InternalBorderLeft(window) -
                     Tk_InternalBorderRight(window) - 2 * padx;

    // 2. The text, as the display holds it.
    run(interp, {display, "cget", "-text"});
    const TclRef shown(Tcl_GetObjResult(interp));
    int length = 0;
    const char* bytes = Tcl_GetStringFromObj(shown.get(), &length);
    const std::string_view text(bytes, static_cast<std::size_t>(length));

    // 3. The advances at each size asked for, their fonts held while the
    // text is fitted.
    std::map<int, Advances> sizes;
    const display_fit::Measure measure = [&](std::string_view character, int points) {
        return sizes.try_emplace(points, interp, window, points, advances_[points])
            .first->second(character);
    };
    // 4. The floor size, below which no text is drawn, found once for the
    // room.
    if (!floor_ || floor_->room != room) {
        floor_ = Floor{room, display_fit::floor_points(room, display_points, measure)};
    }
    // 5. A text that fits is the display's own; any other is drawn by the
    // label laid over it.
    const display_fit::Fit fit =
        display_fit::fit(text, room, display_points, floor_->points, measure);
    if (fit.how == display_fit::Drawn::whole) {
        run(interp, {"place", "forget", cut_});
        return;
    }
    run(interp, {cut_, "configure", "-font", display_font(fit.points), "-text", fit.text});
    run(interp, {"place", cut_, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1,
                 "-bordermode", "ignore"});
}

void Calculator::add(char character) {
    const Found before = found();
    if (before.error) value.clear();
    value += character;
    show();
    tell(speech::Effect::insert, character, before);
}

void Calculator::clear() {
    const Found before = found();
    value.clear();
    show();
    tell(speech::Effect::clear, '\0', before);
}

void Calculator::back() {
    const Found before = found();
    if (!value.empty()) value.pop_back();
    show();
    tell(speech::Effect::back, '\0', before);
}

// The display's text becomes "Error" by Tcl's means alone, which never
// throw (Tcl ends the process where memory runs out), and the display draws
// it itself, as it fits at the display's size. Fitting it takes memory of
// this program's own, which may have run out: the display then draws it
// all the same.
void Calculator::fail() noexcept {
    value.clear();
    const TclRef configure(Tcl_NewStringObj("configure", -1));
    const TclRef text(Tcl_NewStringObj("-text", -1));
    const TclRef error(Tcl_NewStringObj("Error", -1));
    Tcl_Obj* show_error[] = {display.get(), configure.get(), text.get(), error.get()};
    Tcl_EvalObjv(interp(), 4, show_error, TCL_EVAL_GLOBAL);
    const TclRef place(Tcl_NewStringObj("place", -1));
    const TclRef forget(Tcl_NewStringObj("forget", -1));
    Tcl_Obj* uncover[] = {place.get(), forget.get(), cut_.get()};
    Tcl_EvalObjv(interp(), 3, uncover, TCL_EVAL_GLOBAL);
    try {
        fit();
    } catch (...) {
    }
}

// Every failure of evaluation, of whatever cause, ends here alike.
void Calculator::calculate() {
    const Found before = found();
    try {
        // 1. Only an entry that is not empty and holds admitted characters
        // only is evaluated.
        if (value.empty() || value.find_first_not_of(admitted) != std::string::npos) {
            throw evaluator::EvaluationFailure();
        }
        // 2. The entry is evaluated and the text of its result becomes the
        // entry, shown at once.
        value = evaluator::number_text(evaluator::evaluate(value));
        show();
    } catch (const evaluator::EvaluationFailure&) {
        fail();
    } catch (const std::bad_alloc&) {
        // Only the evaluator's own containers (tokens, program, value
        // stack, result text) report running out of memory this way; GMP's
        // default allocator aborts the program instead. The evaluator's
        // bounds keep GMP's allocations small: an integer never needs more
        // than kMaxIntegerBits bits.
        fail();
    }
    tell(speech::Effect::calculate, '\0', before);
}
