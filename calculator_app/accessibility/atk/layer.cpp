// The accessibility layer on Linux: the window described through ATK, whose
// objects the AT-SPI bridge (atk-bridge) exports on the accessibility bus,
// where screen readers find them. Tk 8.6 has no such layer of its own on
// X11. The tree is an application holding one frame, "Calculator", whose
// children are the display (a label whose name and text are the whole
// display text) and the keys (push buttons with one action, "click").
//
// This is a module of its own, which the program loads only once an
// accessibility bus is announced (gate_x11.cpp, steps 1 and 2). From there
// the layer reaches the bus (bus_connection.cpp, steps 3 and 4) and turns
// on here (step 5); the focus and the keys' words are told by the rules of
// focus_and_words.cpp (steps 6 and 7). Every failure on the way leaves the
// layer silent and the window as it is.
#include "calculator_app/accessibility/atk/layer.h"

#include "calculator_app/accessibility/atk/bus_connection.h"
#include "calculator_app/accessibility/atk/key_listeners.h"
#include "calculator_app/accessibility/atk/objects.h"
#include "calculator_app/accessibility/atk/process.h"
#include "calculator_app/c_boundary.h"

#include <algorithm>
#include <utility>

#include <atk-bridge.h>

namespace accessibility::atk {

Process& process() {
    static Process* state = new Process;
    return *state;
}

AtkLayer::AtkLayer(Tcl_Interp* interp, std::string_view display, std::span<const Key> keys,
                   ReaderArrived reader_arrived)
    : interp_(interp),
      main_(interp ? Tk_MainWindow(interp) : nullptr),
      reader_arrived_(reader_arrived) {
    slots_.reserve(keys.size() + 2);  // never moves: the slots are Tk's client data
    slots_.push_back({this, 0, ".", ""});
    slots_.push_back({this, 1, std::string(display), ""});
    for (const Key& key : keys) {
        slots_.push_back({this, slots_.size(), key.path, std::string(key.spoken)});
    }
    if (main_) bus_ = std::make_unique<BusConnection>(*this);  // 3.
}

AtkLayer::~AtkLayer() {
    Tcl_CancelIdleCall(focus_later, this);
    Tcl_CancelIdleCall(announce, this);
    Tcl_CancelIdleCall(presses_later, this);
    Tcl_CancelIdleCall(reader_arrived_later, this);
    Tcl_CancelIdleCall(follow_later, this);
    if (press_timer_) Tcl_DeleteTimerHandler(press_timer_);
    bus_.reset();
    if (!on_) return;
    // The frame leaves the application; readers holding an object find it
    // defunct.
    std::vector<AtkLayer*>& layers = process().layers_on;
    const auto place = std::ranges::find(layers, this);
    const auto index = static_cast<guint>(place - layers.begin());
    layers.erase(place);
    g_signal_emit_by_name(application(), "children-changed::remove", index, slots_[0].object);
    for (Slot& slot : slots_) {
        if (slot.window) {
            Tk_DeleteEventHandler(slot.window, StructureNotifyMask | FocusChangeMask, widget_event,
                                  &slot);
        }
        reinterpret_cast<CalcWidget*>(slot.object)->layer = nullptr;
        atk_object_notify_state_change(slot.object, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(slot.object);
    }
}

std::string AtkLayer::eval(std::initializer_list<Word> words) {
    std::string result = run(interp_, words) == TCL_OK ? Tcl_GetStringResult(interp_) : "";
    Tcl_ResetResult(interp_);
    return result;
}

// 5. On: the objects, and the bridge that exports them.
void AtkLayer::turn_on() {
    Process& state = process();
    if (on_) return;
    if (!state.bridge_started) describe_toolkit(main_);

    for (Slot& slot : slots_) {
        slot.window = Tk_NameToWindow(nullptr, slot.path.c_str(), main_);
        if (!slot.window) return;  // the window is going
    }
    text_ = eval({slots_[1].path, "cget", "-text"});
    shown_ = text_;
    for (Slot& slot : slots_) {
        GType type = calc_key_get_type();
        AtkRole role = ATK_ROLE_PUSH_BUTTON;
        std::string name = slot.name;
        if (slot.index == 0) {
            type = calc_frame_get_type();
            role = ATK_ROLE_FRAME;
            name = eval({"wm", "title", "."});
        } else if (slot.index == 1) {
            type = calc_display_get_type();
            role = ATK_ROLE_LABEL;
            name = text_;
        }
        slot.object = ATK_OBJECT(g_object_new(type, nullptr));
        auto* widget = reinterpret_cast<CalcWidget*>(slot.object);
        widget->layer = this;
        widget->slot = slot.index;
        atk_object_initialize(slot.object, nullptr);
        atk_object_set_role(slot.object, role);
        atk_object_set_name(slot.object, name.c_str());
        // ATK tells no change of a description set for the first time.
        atk_object_set_description(slot.object, resting_description(slot.index));
        atk_object_set_parent(slot.object, slot.index == 0 ? application() : slots_[0].object);
        Tk_CreateEventHandler(slot.window, StructureNotifyMask | FocusChangeMask, widget_event,
                              &slot);
    }
    on_ = true;
    state.layers_on.push_back(this);
    if (!state.bridge_started) {
        // The bridge reads the tree from the root, this frame included.
        state.bridge_started = atk_bridge_adaptor_init(nullptr, nullptr) == 0;
    } else {
        g_signal_emit_by_name(application(), "children-changed::add",
                              static_cast<guint>(state.layers_on.size() - 1), slots_[0].object);
    }
    update_focus();
}

// The keys take their new names; ATK tells each change to the readers.
void AtkLayer::keys_renamed(std::span<const Key> keys) {
    for (std::size_t i = 0; i < keys.size() && i + 2 < slots_.size(); ++i) {
        Slot& slot = slots_[i + 2];
        if (slot.name == keys[i].spoken) continue;
        slot.name = keys[i].spoken;
        if (on_) atk_object_set_name(slot.object, slot.name.c_str());
    }
}

// The display says what it is in its description, where the keys have
// none; it gives way to the key's words while it stands for the window's
// focus (focus_and_words.cpp).
void AtkLayer::display_described(std::string_view description) {
    display_description_ = description;
    if (on_ && described_ != 1) {
        atk_object_set_description(slots_[1].object, display_description_.c_str());
    }
}

const char* AtkLayer::resting_description(std::size_t slot) const {
    return slot == 1 ? display_description_.c_str() : "";
}

// A reader is there once the registry lists what it listens to, and from
// then on it hears what the layer tells once the bridge forwards it, which
// the bridge's key listener shows (key_listeners.cpp): a key renamed before
// that would reach no reader. The window is told from an idle callback,
// never from inside the request or signal that showed the reader: it may
// run Tcl commands in its answer, and rename the keys.
void AtkLayer::reader_listens() {
    if (reader_told_ || !reader_arrived_.call) return;
    if (!bus_ || bus_->listened().empty() || process().key_listeners.empty()) return;
    reader_told_ = true;
    Tcl_DoWhenIdle(reader_arrived_later, this);
}

void AtkLayer::reader_arrived_later(ClientData data) {
    c_boundary::run([data] {
        const ReaderArrived arrived = static_cast<AtkLayer*>(data)->reader_arrived_;
        arrived.call(arrived.data);
    });
}

void AtkLayer::press(std::size_t slot) {
    if (presses_.empty()) Tcl_DoWhenIdle(presses_later, this);
    presses_.push_back(slot);
}

void AtkLayer::presses_later(ClientData layer) {
    c_boundary::run([layer] { static_cast<AtkLayer*>(layer)->run_presses(); });
}

// The keys pressed by readers, each through its button's `invoke`, which
// runs the key's command as a click does.
void AtkLayer::run_presses() {
    const std::vector<std::size_t> keys = std::exchange(presses_, {});
    for (std::size_t key : keys) {
        if (slots_[key].window) eval({slots_[key].path, "invoke"});
    }
}

}  // namespace accessibility::atk

// What the program calls once the module is loaded: the layer, on its way to
// asking for the status. The caller owns it; none (null) if it cannot be
// made.
extern "C" accessibility::Layer* calculator_accessibility_start(
    Tcl_Interp* interp, const accessibility::Key* keys, std::size_t count, const char* display,
    accessibility::ReaderArrived reader_arrived) {
    return c_boundary::value<accessibility::Layer*>(nullptr, [&] {
        return new accessibility::atk::AtkLayer(interp, display, std::span(keys, count),
                                                reader_arrived);
    });
}
