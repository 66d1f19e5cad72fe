// The layer of one window: its widgets as ATK objects (objects.h), which it
// answers for, the connection that turns it on (bus_connection.h), and the
// rules by which the window's focus and the keys' words are told
// (focus_and_words.cpp).
#pragma once

#include "calculator_app/accessibility/accessibility.h"
#include "calculator_app/tcl_words.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <X11/Xlib.h>
#include <atk/atk.h>
#include <tk.h>

namespace accessibility::atk {

class BusConnection;

class AtkLayer final : public Layer {
public:
    AtkLayer(Tcl_Interp* interp, std::string_view display, std::span<const Key> keys,
             ReaderArrived reader_arrived);
    AtkLayer(const AtkLayer&) = delete;
    AtkLayer& operator=(const AtkLayer&) = delete;
    ~AtkLayer() override;

    void display_changed(std::string_view text, std::string_view words) override;
    void keys_renamed(std::span<const Key> keys) override;
    void display_described(std::string_view description) override;

    // What the objects ask. -------------------------------------------------
    AtkObject* object(std::size_t slot) const { return slots_[slot].object; }
    std::size_t children() const { return slots_.size() - 1; }
    // The widget's window, null once destroyed.
    Tk_Window window(std::size_t slot) const { return slots_[slot].window; }
    bool showing(std::size_t slot) const {
        return window(slot) && window(0) && Tk_IsMapped(window(slot)) && Tk_IsMapped(window(0));
    }
    bool active() const { return active_; }
    bool focused(std::size_t slot) const { return slot != 0 && slot == focused_; }
    const std::string& text() const { return text_; }
    // Presses the key as a click does, once the event loop is back.
    void press(std::size_t slot);

    // What the connection and the key listeners tell. -----------------------
    Tk_Window main_window() const { return main_; }
    // 5. The accessibility bus answered: the objects are made, the bridge
    // exports them.
    void turn_on();
    // A reader may be listening (the registry lists an event, or the bridge
    // has added its key listener); once both are so, the window is told,
    // once, when idle.
    void reader_listens();
    // 6. Tells the window's activation and focus as they are, once the event
    // loop is back.
    void announce_later();
    // A key event that Tk is about to handle (no reader took it).
    void key_reaches_tk(const XKeyEvent& event);
    // A reader asked about the key in `slot`, as it does when it presents it.
    void reader_asked(std::size_t slot);

private:
    // One widget: its path, its window and its object.
    struct Slot {
        AtkLayer* layer;
        std::size_t index;
        std::string path;
        std::string name;  // of a key; the frame and the display take theirs from Tk
        Tk_Window window = nullptr;
        AtkObject* object = nullptr;
    };

    // A key pressed with the space bar, until the reader has been told
    // what it did.
    struct Press {
        std::size_t slot;
        std::chrono::steady_clock::time_point pressed;
        std::optional<std::string> words;  // once the key has done its work
        std::optional<std::chrono::steady_clock::time_point> told;
    };

    void update_focus();
    // What the object in `slot` is described as while it holds no words.
    const char* resting_description(std::size_t slot) const;
    void follow_presses();
    void tell(const std::string& words);
    void tell_display();
    void run_presses();
    bool announced() const;
    // The result of a Tcl command given as its words; "" when it fails.
    std::string eval(std::initializer_list<Word> words);

    // Tk's callbacks, each given the layer (or a slot).
    static void widget_event(ClientData slot, XEvent* event);
    static void focus_later(ClientData layer);
    static void announce(ClientData layer);
    static void presses_later(ClientData layer);
    static void reader_arrived_later(ClientData layer);
    static void presses_due(ClientData layer);
    static void follow_later(ClientData layer);

    static constexpr std::size_t none = 0;  // no key has the focus: the frame's slot

    Tcl_Interp* interp_;
    Tk_Window main_;
    std::vector<Slot> slots_;
    ReaderArrived reader_arrived_;
    bool reader_told_ = false;
    // 3 and 4: what turns the layer on.
    std::unique_ptr<BusConnection> bus_;
    // 5. On: what the objects show.
    bool on_ = false;
    std::string text_;
    std::string display_description_;
    std::string shown_;  // the display's text, told as text_ once the reader has caught up
    bool active_ = false;
    std::size_t focused_ = none;
    std::size_t described_ = none;      // the slot whose description may hold the text
    std::chrono::steady_clock::time_point focus_came_;  // to the slot focused
    std::size_t asked_ = none;  // the key a reader last asked about, and when
    std::chrono::steady_clock::time_point asked_at_;
    std::deque<Press> pressed_;         // keys the space bar pressed, in order
    Tcl_TimerToken press_timer_ = nullptr;
    std::vector<std::size_t> presses_;  // keys to press, in order
};

}  // namespace accessibility::atk
