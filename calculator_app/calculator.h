// The calculator's one window: a display over a keypad of 18 keys, built on
// Tk through its C interface. The keys edit the entry text and "=" hands it
// to the evaluator; everything the window shows follows from the key clicks.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tcl.h>

#include "calculator_app/accessibility/accessibility.h"
#include "calculator_app/focus_ring.h"
#include "calculator_app/accessibility/messages.h"
#include "calculator_app/accessibility/speech.h"
#include "calculator_app/tcl_words.h"
#include "calculator_app/toolkit_start.h"

namespace density {
class Scale;
}

class Calculator {
public:
    // Builds the window with its display and keys, and gives it its icon.
    // Throws StartFailure when Tcl or Tk cannot be initialised. The window
    // is shown once the event loop runs.
    Calculator();
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    // Runs the event loop until the window is closed.
    void mainloop();

    // The key actions. calculate absorbs every failure of evaluation by
    // showing "Error"; the keys' commands do the same with whatever else an
    // action throws (running out of memory).
    void show();
    void add(char character);
    void clear();
    void back();
    void calculate();
    // Gives the entry up: empties it and shows "Error". Never fails.
    void fail() noexcept;

    // The interpreter behind the window, for tests that drive the widgets.
    Tcl_Interp* interp() const { return interp_.get(); }

    // The entry text: the expression as typed, or the text of the last
    // result. Empty whenever the display shows "Error".
    std::string value;
    // The path name of the display label, whose text is `value`, "0" for
    // an empty entry, or "Error".
    TclRef display;

private:
    // The steps of the window's construction, in their order: each builds
    // on the ones before it.
    void start_toolkit();
    density::Scale fit_density();
    void build_window(density::Scale px);
    void build_display(density::Scale px);
    void build_keypad(density::Scale px);
    void build_key(std::size_t i, int cell, density::Scale px);
    void describe_for_readers();

    // The entry as a key finds it, kept for what is said after the key.
    struct Found {
        std::string text;
        bool error;  // the display shows "Error"
    };
    Found found();
    // Tells the accessibility layer what the display shows now, after a key
    // of `effect` (inserting `character`) found the entry as `before`.
    void tell(speech::Effect effect, char character, const Found& before);
    // The keys as a screen reader is told of them, named in `words_`.
    std::vector<accessibility::Key> described() const;
    // Once a screen reader is there: its words in the user's language, when
    // there is a catalogue of it (catalogue.h); the layer is told the keys'
    // new names. Without a reader the program never loads one.
    void speak_users_language();

    // What a screen reader is told, in the user's language once one is there.
    messages::Table words_;

    // Keeps the display's text readable when it is wider than its room,
    // by the rules of display_fit.h, measured in the display's face as Tk
    // draws it. A label laid over the display draws a text made smaller or
    // cut, while the display keeps its text and options; a text that fits is
    // left to the display alone. Called whenever the display's text or size
    // changes. Defined with the measuring (display_measuring.cpp).
    void fit();

    // What a key is made with, and takes as it gains and loses the keyboard
    // focus, to show it (focus_ring.h).
    focus_ring::Settings focus_ring_;

    // The label laid over the display while its text is drawn smaller or cut.
    TclRef cut_;
    // The advance in pixels of each character the display has measured, by
    // size in points and then by the character's UTF-8 bytes. The fonts of
    // the display's face never change, so neither do these.
    std::map<int, std::map<std::string, int, std::less<>>> advances_;
    // The floor size, for the room it was found for; the display's room is
    // fixed once the window is laid out.
    struct Floor {
        int room;
        int points;
    };
    std::optional<Floor> floor_;

    struct InterpDeleter {
        void operator()(Tcl_Interp* interp) const { Tcl_DeleteInterp(interp); }
    };

    // Deleting the interpreter destroys the window and its widgets.
    std::unique_ptr<Tcl_Interp, InterpDeleter> interp_;
    // Declared after the interpreter, so that it goes first.
    std::unique_ptr<accessibility::Layer> accessibility_;
};
