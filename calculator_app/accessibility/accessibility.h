// What assistive technology (a screen reader) is told of the window. Each
// platform has its own layer behind this one interface, fed by the same key
// table as the keypad. A layer only describes the window and presses a key
// as a click does; it adds no other way in, and it never stops the program:
// where nothing listens, it does nothing.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <tcl.h>

namespace accessibility {

// One key as a reader presents it.
struct Key {
    std::string path;         // Tk path name of its button
    std::string_view spoken;  // the name a reader says
    std::string_view action;  // the name of the action that presses it, as a reader says it
};

class Layer {
public:
    virtual ~Layer() = default;
    // The display now shows `text`, whole (the entry, "0" or "Error"),
    // after a key whose effect a user hears as `words`.
    virtual void display_changed(std::string_view text, std::string_view words) = 0;
    // The keys' spoken names and their action's name changed (the reader's
    // language was loaded): `keys` are those given to `start`, in the same
    // order, with new names.
    virtual void keys_renamed(std::span<const Key> keys) { static_cast<void>(keys); }
    // What the display is, in the reader's words ("display"): its
    // description, told after its name, which stays its text.
    virtual void display_described(std::string_view description) {
        static_cast<void>(description);
    }
};

// What the window does once a reader is there: called by the layer at
// most once, the first time it knows that a reader listens, at a moment
// when the program may run Tcl commands (never inside a platform's request
// for an object, and never before `start` has returned the layer). It may
// call the layer's `keys_renamed`.
struct ReaderArrived {
    void (*call)(void* data) = nullptr;
    void* data = nullptr;
};

// Starts the platform's layer once the window's widgets exist: the display
// label `display` and the keys in keypad order. The layer must be destroyed
// before the interpreter. Never fails; without anything to talk to, the
// layer it returns does nothing.
std::unique_ptr<Layer> start(Tcl_Interp* interp, std::string_view display, std::span<const Key> keys,
                             ReaderArrived reader_arrived = {});

}  // namespace accessibility
