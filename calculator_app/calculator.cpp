// The window and its key actions. Tk is driven through its C interface:
// every widget is made by a command whose words are Tcl values, so no text
// that the keys build is ever read as script.
#include "calculator_app/calculator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <tk.h>

#include "evaluator/evaluator.h"

TclRef::TclRef(Tcl_Obj* object) : object_(object) {
    if (object_) Tcl_IncrRefCount(object_);
}

TclRef::TclRef(const TclRef& other) : TclRef(other.object_) {}

TclRef& TclRef::operator=(TclRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
}

TclRef::~TclRef() {
    if (object_) Tcl_DecrRefCount(object_);
}

namespace {

enum class Action { add, clear, back, calculate };

// The colour group of a key: the operators and "=" stand out from the rest.
enum class Group { neutral, operators };

struct Key {
    std::string_view label;
    std::string_view spoken;  // the name a screen reader says for it
    Action action;
    char inserts = '\0';  // what `add` appends; nothing for the other actions
    Group group = Group::neutral;
    int span = 1;  // columns taken
};

// The keypad in grid order: the keys fill each row of `columns` cells from
// the left, each taking `span` cells, so "=" takes two and leaves the last
// cell of the bottom row empty. The labels of the division, multiplication
// and minus keys are the typographic signs; the keys insert the ASCII
// operators of the entry. Screen readers say the spoken name, which for a
// sign is the word a user would say aloud.
constexpr int columns = 4;
constexpr std::array<Key, 18> keys{{
    {"AC", "all clear", Action::clear},
    {"\u232B", "backspace", Action::back},  // erase to the left
    {"\u00F7", "divide", Action::add, '/', Group::operators},
    {"\u00D7", "times", Action::add, '*', Group::operators},
    {"7", "7", Action::add, '7'},
    {"8", "8", Action::add, '8'},
    {"9", "9", Action::add, '9'},
    {"\u2212", "minus", Action::add, '-', Group::operators},
    {"4", "4", Action::add, '4'},
    {"5", "5", Action::add, '5'},
    {"6", "6", Action::add, '6'},
    {"+", "plus", Action::add, '+', Group::operators},
    {"1", "1", Action::add, '1'},
    {"2", "2", Action::add, '2'},
    {"3", "3", Action::add, '3'},
    {".", "point", Action::add, '.'},
    {"0", "0", Action::add, '0'},
    {"=", "equals", Action::calculate, '\0', Group::operators, 2},
}};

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
    // against both key colours, lit or not, and the window. The ring of the
    // other keys stays the toolkit's.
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

// The characters an entry may hold to be evaluated: those the keys insert,
// and the parentheses and space of the expression language. Result texts
// with letters (inf, nan, 1e+16) are thereby refused.
constexpr std::string_view admitted = "0123456789.+-*/() ";

// What a cut text shows in place of its hidden beginning.
constexpr std::string_view ellipsis = "\u2026";

// One word of a Tcl command, held as a value.
class Word {
public:
    Word(const char* text) : Word(std::string_view(text)) {}
    Word(std::string_view text)
        : ref_(Tcl_NewStringObj(text.data(), static_cast<int>(text.size()))) {}
    Word(const std::string& text) : Word(std::string_view(text)) {}
    Word(int number) : ref_(Tcl_NewIntObj(number)) {}
    Word(TclRef ref) : ref_(std::move(ref)) {}

    Tcl_Obj* get() const { return ref_.get(); }

private:
    TclRef ref_;
};

Word list(std::initializer_list<Word> items) {
    std::vector<Tcl_Obj*> objects;
    for (const Word& item : items) objects.push_back(item.get());
    return TclRef(Tcl_NewListObj(static_cast<int>(objects.size()), objects.data()));
}

// Runs one command given as its words, none of them parsed as script, and
// returns Tcl's completion code; the result is left in the interpreter.
int run(Tcl_Interp* interp, std::initializer_list<Word> words) {
    std::vector<Tcl_Obj*> objects;
    for (const Word& word : words) objects.push_back(word.get());
    return Tcl_EvalObjv(interp, static_cast<int>(objects.size()), objects.data(),
                        TCL_EVAL_GLOBAL);
}

// The first line of the interpreter's result: Tcl's start-up messages go on
// to list every directory searched ("Can't find a usable tk.tcl in the
// following directories: " and one line each), which the user needs not see.
std::string first_line(Tcl_Interp* interp) {
    std::string_view line = Tcl_GetStringResult(interp);
    line = line.substr(0, line.find('\n'));
    line = line.substr(0, line.find_last_not_of(": ") + 1);
    return std::string(line);
}

// Tk's library, loaded for what this window uses. Tk_Init runs a command
// named tkInit, when the application has defined one, in place of its own
// search for tk.tcl; this one searches the same way but leaves out what
// tk.tcl would load for widgets the window does not have. Each step leaves
// Tcl's message in the interpreter when it fails.
int load_tk_library(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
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

// The commands behind the keys. Each gets the Calculator as client data.
template <void (Calculator::*action)()>
int call(ClientData calculator, Tcl_Interp*, int, Tcl_Obj* const[]) {
    (static_cast<Calculator*>(calculator)->*action)();
    return TCL_OK;
}

int call_add(ClientData calculator, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    int length = 0;
    const char* character = objc == 2 ? Tcl_GetStringFromObj(objv[1], &length) : nullptr;
    if (length != 1) {
        Tcl_WrongNumArgs(interp, 1, objv, "character");
        return TCL_ERROR;
    }
    static_cast<Calculator*>(calculator)->add(*character);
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

// The longest end of `text` that fits in `room` pixels behind an ellipsis,
// or nothing when the whole text fits. Tk's width of a text is the sum of
// its characters' advances, so the advances are added up from the right,
// and only until the room is passed: however long the text, no more
// characters are looked at than can show.
template <class Advance>
std::optional<std::string_view> cut_tail(std::string_view text, int room, Advance advance) {
    const int tail_room = room - advance(ellipsis);
    std::size_t tail = text.size();
    std::size_t start = text.size();
    int width = 0;
    while (start > 0) {
        std::size_t previous = start - 1;
        while (previous > 0 && (text[previous] & 0xC0) == 0x80) --previous;  // a whole character
        width += advance(text.substr(previous, start - previous));
        if (width > room) return text.substr(tail);
        start = previous;
        if (width <= tail_room) tail = start;
    }
    return std::nullopt;
}

}  // namespace

Calculator::Calculator() {
    // 1. The toolkit and its root window. Tk would take its options (-display,
    // -name, -use, ...) from argv, so it gets none, whatever the program was
    // started with; argv0 names the application and so the class of its
    // window. No start-up script is sourced, and of Tk's library only what
    // the window uses is loaded. Tcl and Tk look for their libraries in lib/
    // beside the program's folder too, so Tcl is told where the program is:
    // on Windows it asks the system itself; on Linux, without the program's
    // path, it would look relative to the working directory instead.
#ifdef __linux__
    std::error_code unknown;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", unknown);
    Tcl_FindExecutable(unknown ? nullptr : program.c_str());
#else
    Tcl_FindExecutable(nullptr);
#endif
    interp_.reset(Tcl_CreateInterp());
    Tcl_Interp* interp = interp_.get();
    Tcl_SetVar2Ex(interp, "argv", nullptr, Tcl_NewObj(), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argc", nullptr, Tcl_NewIntObj(0), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argv0", nullptr, Tcl_NewStringObj("calculator", -1), TCL_GLOBAL_ONLY);
    Tcl_CreateObjCommand(interp, "tkInit", load_tk_library, nullptr, nullptr);
    const bool started = Tcl_Init(interp) == TCL_OK && Tk_Init(interp) == TCL_OK;
    Tcl_DeleteCommand(interp, "tkInit");
    if (!started) throw StartFailure(first_line(interp));
    // Tk's `send` runs scripts from any client of the same X server; removing
    // it also withdraws the application from the server's registry, so input
    // comes only from the keys.
    Tcl_DeleteCommand(interp, "send");

    const auto build = [interp](std::initializer_list<Word> words) {
        if (run(interp, words) != TCL_OK) throw StartFailure(first_line(interp));
    };

    // 2. A window of fixed size.
    build({"wm", "title", ".", "Calculator"});
    build({"wm", "geometry", ".", "330x475"});
    build({"wm", "resizable", ".", 0, 0});
    build({".", "configure", "-bg", palette.window});

    // 3. The entry starts empty, before any widget shows it.
    value.clear();

    // 4. The display, its text against the right edge.
    display = TclRef(Tcl_NewStringObj(".display", -1));
    build({"label", display, "-text", "0", "-anchor", "e", "-bg", palette.display, "-fg", palette.text,
           "-font", list({font_family, 26}), "-padx", 18, "-pady", 20});
    build({"pack", display, "-fill", "x", "-padx", 15, "-pady", list({15, 10})});
    // A text too wide for the display is drawn cut by a label laid over it,
    // one with every option of the display but the text, so that what shows
    // of the text sits where the display would draw it.
    cut_ = TclRef(Tcl_NewStringObj(".display.cut", -1));
    build({"label", cut_});
    if (copy_look(interp, display, cut_) != TCL_OK) throw StartFailure(first_line(interp));
    // A new size of the display is a new room for its text.
    Tk_CreateEventHandler(
        Tk_NameToWindow(interp, Tcl_GetString(display.get()), Tk_MainWindow(interp)),
        StructureNotifyMask,
        [](ClientData calculator, XEvent* event) {
            if (event->type == ConfigureNotify) static_cast<Calculator*>(calculator)->fit();
        },
        this);

    // 5. The keypad, taking the rest of the window.
    const Word keypad = ".keypad";
    build({"frame", keypad, "-bg", palette.window});
    build({"pack", keypad, "-fill", "both", "-expand", 1, "-padx", 15, "-pady", list({0, 15})});

    // 6. The keys, each calling its action on this Calculator.
    for (const Command& command : commands) {
        Tcl_CreateObjCommand(interp, command.name, command.procedure, this, nullptr);
    }
    int cell = 0;  // the grid cell of the next key, counted along the rows
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Key& key = keys[i];
        const KeyColours& colours = palette.key(key.group);
        const Word button = key_path(i);
        build({"button", button, "-text", key.label, "-command", key_command(key), "-bd", 0,
               "-fg", palette.text, "-activeforeground", palette.text,
               "-highlightcolor", palette.focus,
               "-font", list({font_family, 15, "bold"}),
               "-bg", colours.background, "-activebackground", colours.under_pointer});
        build({"grid", button, "-row", cell / columns, "-column", cell % columns,
               "-columnspan", key.span, "-sticky", "nsew", "-padx", 5, "-pady", 5});
        cell += key.span;
    }

    // 7. Equal shares of the keypad for every row and column.
    for (int row = 0; row < rows; ++row) {
        build({"grid", "rowconfigure", keypad, row, "-weight", 1});
    }
    for (int column = 0; column < columns; ++column) {
        build({"grid", "columnconfigure", keypad, column, "-weight", 1});
    }

    // 8. What a screen reader is told of the window.
    std::vector<accessibility::Key> described;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        described.push_back({key_path(i), keys[i].spoken});
    }
    accessibility_ = accessibility::start(interp, Tcl_GetString(display.get()), described);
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
    accessibility_->display_changed(text);
}

void Calculator::fit() {
    Tcl_Interp* interp = this->interp();
    const Tk_Window window =
        Tk_NameToWindow(interp, Tcl_GetString(display.get()), Tk_MainWindow(interp));
    if (!window) return;

    // The room: the display's width less its borders and paddings.
    run(interp, {display, "cget", "-padx"});
    int padx = 0;
    Tk_GetPixelsFromObj(nullptr, window, Tcl_GetObjResult(interp), &padx);
    const int room = Tk_Width(window) - Tk_InternalBorderLeft(window) -
                     Tk_InternalBorderRight(window) - 2 * padx;

    run(interp, {display, "cget", "-text"});
    const TclRef shown(Tcl_GetObjResult(interp));
    int length = 0;
    const char* bytes = Tcl_GetStringFromObj(shown.get(), &length);
    const std::string_view text(bytes, static_cast<std::size_t>(length));

    // A character is measured the first time it shows, and only then.
    std::unique_ptr<HeldFont> font;
    const auto advance = [&](std::string_view character) {
        auto known = advances_.find(character);
        if (known == advances_.end()) {
            if (!font) {
                run(interp, {display, "cget", "-font"});
                font = std::make_unique<HeldFont>(interp, window, Tcl_GetObjResult(interp));
            }
            known = advances_.emplace(character, font->width(character)).first;
        }
        return known->second;
    };
    const std::optional<std::string_view> tail = cut_tail(text, room, advance);
    if (!tail) {
        run(interp, {"place", "forget", cut_});
        return;
    }
    run(interp, {cut_, "configure", "-text", std::string(ellipsis) + std::string(*tail)});
    run(interp, {"place", cut_, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1,
                 "-bordermode", "ignore"});
}

void Calculator::add(char character) {
    run(interp(), {display, "cget", "-text"});
    if (std::string_view(Tcl_GetStringResult(interp())) == "Error") value.clear();
    value += character;
    show();
}

void Calculator::clear() {
    value.clear();
    show();
}

void Calculator::back() {
    if (!value.empty()) value.pop_back();
    show();
}

// Every failure of evaluation, of whatever cause, ends here alike.
void Calculator::calculate() {
    const auto fail = [this] {
        value.clear();
        run(interp(), {display, "configure", "-text", "Error"});
        fit();
        accessibility_->display_changed("Error");
    };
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
}
