// What a layer tells as the window is used:
// 6. The bridge forwards nothing until a reader has told the bus what it
//    listens to, which it learns some steps later; it then hooks ATK's
//    events, its key listener last (key_listeners.cpp). Only then is the
//    window's activation and focus told (again: what went before reached
//    nobody).
// 7. After each key the reader is told the key's words, as an announcement
//    to a reader that listens to those, as the description of the object
//    it is on to one that does not; the display's name and text stay its
//    whole literal text. The words go with the key pressed: keys pressed
//    with the space bar are told to the reader one after another, each
//    keeping the reader's focus until it has told its words and the reader
//    has taken up the focus, and a little longer when the words went as an
//    announcement.
#include "calculator_app/accessibility/atk/bus_connection.h"
#include "calculator_app/accessibility/atk/layer.h"
#include "calculator_app/c_boundary.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace accessibility::atk {

namespace {

// The longest a key pressed with the space bar holds the reader's focus
// before its words: Tk invokes it 100 ms after the press, and a key that
// never tells its words must not hold the focus for good. Words that came
// later still would be taken for the next key's: the wait allows for a
// busy machine.
constexpr std::chrono::milliseconds longest_press{1000};

// How long the focus stays on a key pressed with the space bar after its
// words went out as an announcement. A reader may queue announcements
// behind the news of the focus, taking them up only when nothing else is
// waiting (Orca 48 does, and handles keys before either): the focus moved
// at once would put the words after the next key's name, or after
// whatever the user pressed next. An announcement waited up to 130 ms in
// Orca 48's queue on a shared, busy machine.
constexpr std::chrono::milliseconds announcement_hold{300};

// A key pressed with the space bar keeps the focus until the reader has
// taken it up, which it shows by asking the key about itself to present
// it. A reader takes up a focus event only when it gets to it in its queue,
// behind every key the user typed ahead and what they did, and drops it if
// the object is no longer focused by then (Orca 43 does): a key whose turn
// came while the user typed ahead, its words already waiting, would lose
// its name and its words with it. Queues of 360 ms were seen on a busy
// machine. A reader that asks nothing is given this long.
constexpr std::chrono::milliseconds longest_unasked{1000};

// How long a reader takes to present a key once it has begun to ask about
// it. It reads the key's description last, and one set before then is
// read with the key's name. Orca 43 took 25 to 50 ms on a busy machine.
constexpr std::chrono::milliseconds presenting{150};

using Clock = std::chrono::steady_clock;

// `words` as a description that a reader may read again on request. Orca's
// where am I ends a description with a full stop when its last character is
// a letter or a digit, and the German and Dutch voices read a number before
// a full stop as an ordinal ("3." is "dritte"): a final digit takes a space
// after it, which neither the voice nor a braille display shows.
std::string for_where_am_i(const std::string& words) {
    const bool digit_last = !words.empty() && words.back() >= '0' && words.back() <= '9';
    return digit_last ? words + " " : words;
}

}  // namespace

// Tk's focus moves in pairs of events, out of one window and into another;
// the new state is read once both are through.
void AtkLayer::widget_event(ClientData data, XEvent* event) {
    c_boundary::run([&] {
        auto* slot = static_cast<Slot*>(data);
        if (event->type == DestroyNotify) {
            slot->window = nullptr;
        } else if (event->type == FocusIn || event->type == FocusOut) {
            Tcl_CancelIdleCall(focus_later, slot->layer);
            Tcl_DoWhenIdle(focus_later, slot->layer);
        }
    });
}

void AtkLayer::focus_later(ClientData layer) {
    c_boundary::run([layer] { static_cast<AtkLayer*>(layer)->update_focus(); });
}

// The frame is active while the application has Tk's focus; a key is
// focused while it is Tk's focus window. While the window itself has it (no
// key yet), the display is focused in its place: a reader that finds its
// focus on a window takes a focused object quietly at the next key, before
// the focus event of that key has come, and then drops the event as old.
void AtkLayer::update_focus() {
    const std::string path = slots_[0].window ? eval({"focus"}) : "";
    const bool active = !path.empty();
    std::size_t focused = path == slots_[0].path ? 1 : none;
    for (std::size_t i = 2; i < slots_.size(); ++i) {
        if (slots_[i].path == path) focused = i;
    }
    if (!pressed_.empty()) focused = pressed_.front().slot;
    if (active != active_) {
        active_ = active;
        atk_object_notify_state_change(slots_[0].object, ATK_STATE_ACTIVE, active);
        g_signal_emit_by_name(slots_[0].object, active ? "activate" : "deactivate");
    }
    if (focused != focused_) {
        const std::size_t previous = std::exchange(focused_, focused);
        focus_came_ = Clock::now();
        if (previous != none) {
            atk_object_notify_state_change(slots_[previous].object, ATK_STATE_FOCUSED, FALSE);
        }
        if (focused != none) {
            atk_object_notify_state_change(slots_[focused].object, ATK_STATE_FOCUSED, TRUE);
        }
        const std::size_t described = std::exchange(described_, focused);
        // Words that went as announcements left no description to clear,
        // and an empty one would only lengthen the reader's queue.
        if (!announced()) {
            atk_object_set_description(slots_[described].object, resting_description(described));
        }
    }
}

// Tk's space binding flashes the key and invokes it 100 ms later, by which
// time a quick Tab may have moved Tk's focus on, and the space bar may have
// pressed the next key too. The reader is told the keys pressed in the
// order they were pressed: its focus stays on the first until that key's
// words are told (or the press is overdue) and the reader has taken up the
// focus (see longest_unasked), then moves to the next key pressed, where
// the words that key has told meanwhile are told in turn, and at last to
// Tk's focus. The words are said for the key they belong to, once, after
// its name and before the name of the next. A reader that hears them as a
// description speaks them only for the object it is on; one that hears
// them as an announcement may keep them behind the focus's news (see
// announcement_hold).
void AtkLayer::key_reaches_tk(const XKeyEvent& event) {
    if (!on_ || event.type != KeyPress ||
        XLookupKeysym(const_cast<XKeyEvent*>(&event), 0) != XK_space) {
        return;
    }
    const std::string path = eval({"focus"});
    for (std::size_t i = 2; i < slots_.size(); ++i) {
        if (slots_[i].path != path) continue;
        pressed_.push_back({i, Clock::now(), {}, {}});
        follow_presses();
    }
}

// Tells the reader the keys pressed, as far as their words and the reader
// allow, and comes back when the first still waiting is due.
void AtkLayer::follow_presses() {
    if (press_timer_) Tcl_DeleteTimerHandler(std::exchange(press_timer_, nullptr));
    const Clock::time_point now = Clock::now();
    while (!pressed_.empty()) {
        Press& press = pressed_.front();
        if (press.slot != focused_) update_focus();  // its turn: the reader's focus comes
        const Clock::time_point taken =
            asked_ == focused_ && asked_at_ >= focus_came_ ? asked_at_ : focus_came_ + longest_unasked;
        // A description goes once the reader has presented the key: one
        // there before would be read with the key's name (Orca 43 reads a
        // description that differs from the name), and then again.
        const Clock::time_point presented = taken + presenting;
        if (press.words && !press.told && (announced() || now >= presented)) {
            tell(*press.words);
            press.told = now;
        }
        const Clock::time_point due =
            press.told  ? std::max(*press.told, taken) +
                              (announced() ? announcement_hold : Clock::duration{})
            : press.words ? presented
                          : press.pressed + longest_press;
        if (now < due) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
            press_timer_ = Tcl_CreateTimerHandler(static_cast<int>(wait.count()), presses_due, this);
            break;
        }
        pressed_.pop_front();
    }
    if (pressed_.empty()) update_focus();
    tell_display();
}

void AtkLayer::reader_asked(std::size_t slot) {
    if (!on_ || slot != focused_) return;
    asked_ = slot;
    asked_at_ = Clock::now();
    if (pressed_.empty()) return;
    Tcl_CancelIdleCall(follow_later, this);
    Tcl_DoWhenIdle(follow_later, this);
}

void AtkLayer::follow_later(ClientData data) {
    c_boundary::run([data] { static_cast<AtkLayer*>(data)->follow_presses(); });
}

void AtkLayer::presses_due(ClientData data) {
    c_boundary::run([data] {
        auto* self = static_cast<AtkLayer*>(data);
        self->press_timer_ = nullptr;
        self->follow_presses();
    });
}

// 6.
void AtkLayer::announce_later() {
    Tcl_CancelIdleCall(announce, this);
    Tcl_DoWhenIdle(announce, this);
}

// What a reader that has just begun to listen needs to find the window: its
// frame activated, and the key with the focus focused.
void AtkLayer::announce(ClientData data) {
    c_boundary::run([data] {
        auto* self = static_cast<AtkLayer*>(data);
        if (self->active_) {
            atk_object_notify_state_change(self->slots_[0].object, ATK_STATE_ACTIVE, TRUE);
            g_signal_emit_by_name(self->slots_[0].object, "activate");
        }
        if (self->focused_ != none) {
            atk_object_notify_state_change(self->slots_[self->focused_].object,
                                           ATK_STATE_FOCUSED, TRUE);
        }
    });
}

// The key's words are those of the first key pressed with the space bar
// that has not told them yet, told in its turn; else they go to the object
// that has the focus (the key clicked, or the display standing for the
// window). The display's text is its name and its text, told as it
// changes.
void AtkLayer::display_changed(std::string_view text, std::string_view words) {
    if (!on_) return;
    shown_ = text;
    const auto waiting = std::ranges::find_if(pressed_, [](const Press& p) { return !p.words; });
    if (!words.empty() && waiting != pressed_.end()) {
        waiting->words = std::string(words);
        follow_presses();
        return;
    }
    // Words go ahead of the display's news, which a reader may queue with
    // an announcement in the order they come.
    if (!words.empty()) tell(std::string(words));
    tell_display();
}

// The display's news wait while the reader is behind the keys pressed:
// each is a few events that a reader takes up in turn, and a quick run of
// keys would queue them ahead of the news of the focus, which the reader
// then takes up too late. Each text replaces the one before whole, so
// only the last is told.
void AtkLayer::tell_display() {
    if (shown_ == text_ ||
        std::ranges::any_of(pressed_, [](const Press& p) { return p.words && !p.told; })) {
        return;
    }
    const std::string previous = std::exchange(text_, shown_);
    AtkObject* display = slots_[1].object;
    const auto characters = [](const std::string& s) {
        return static_cast<gint>(g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())));
    };
    g_signal_emit_by_name(display, "text-remove", 0, characters(previous), previous.c_str());
    g_signal_emit_by_name(display, "text-insert", 0, characters(text_), text_.c_str());
    atk_object_set_name(display, text_.c_str());
}

// The words go to the object the reader's focus is on: as an announcement,
// or as its description, which readers speak for the object they are on and
// which goes when the focus moves on.
void AtkLayer::tell(const std::string& words) {
    if (announced()) {
        g_signal_emit_by_name(slots_[described_].object, "announcement", words.c_str());
    } else {
        atk_object_set_description(slots_[described_].object, for_where_am_i(words).c_str());
    }
}

// 7. A reader that listens to announcements hears them wherever its focus
// is; one that does not, hears the description change of the object it is
// on. The words go one way only, or a reader listening to both would say
// them twice. ATK has announcements from 2.46 on, and its bridge forwards
// them from the same version; readers tell the registry what they listen to.
bool AtkLayer::announced() const {
    static const bool atk_announces = g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0;
    return atk_announces && std::ranges::any_of(bus_->listened(), [](const std::string& event) {
               // The registry gives each event in three parts, in its own
               // spelling: "Object:Announcement:", or a wider "Object::".
               gchar* lower = g_ascii_strdown(event.c_str(), -1);
               const std::string_view e = lower;
               const bool heard = e == "object" || e.starts_with("object::") ||
                                  e == "object:announcement" ||
                                  e.starts_with("object:announcement:");
               g_free(lower);
               return heard;
           });
}

}  // namespace accessibility::atk
