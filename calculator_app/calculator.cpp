// The window: the toolkit started for it, as Tk's own programs start it,
// then the window built from its tables (window_tables.h), and its key
// actions. Tk is driven through its C interface: every widget is made by a
// command whose words are Tcl values, so no text that the keys build is
// ever read as script.
#include "calculator_app/calculator.h"
#include "calculator_app/c_boundary.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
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
#include "calculator_app/display_measuring.h"
#include "calculator_app/focus_ring.h"
#include "calculator_app/start_up.h"
#include "calculator_app/toolkit_start.h"
#include "calculator_app/widgets.h"
#include "calculator_app/window_icons.h"
#include "calculator_app/window_owner.h"
#include "calculator_app/window_tables.h"
#include "evaluator/evaluator.h"

namespace {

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

// The characters an entry may hold to be evaluated: those the keys insert,
// and the parentheses and space of the expression language. Result texts
// with letters (inf, nan, 1e+16) are thereby refused.
constexpr std::string_view admitted = "0123456789.+-*/() ";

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
    accessibility_->display_described(words_[messages::Id::display]);
}

std::vector<accessibility::Key> Calculator::described() const {
    std::vector<accessibility::Key> keys_described;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys_described.push_back(
            {key_path(i), spoken(keys[i], words_), words_[messages::Id::press]});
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
    accessibility_->display_described(words_[messages::Id::display]);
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
