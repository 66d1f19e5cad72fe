// The accessibility layer on Linux: the window described through ATK, whose
// objects the AT-SPI bridge (atk-bridge) exports on the accessibility bus,
// where screen readers find them. Tk 8.6 has no such layer of its own on
// X11. The tree is an application holding one frame, "Calculator", whose
// children are the display (a label whose name and text are the whole
// display text) and the keys (push buttons with one action, "click").
//
// This is a module of its own, which the program loads only once an
// accessibility bus is announced (accessibility_x11.cpp, steps 1 and 2).
// From there:
// 3. Accessibility must be switched on: org.a11y.Status IsEnabled or
//    ScreenReaderEnabled, read from the bus launcher on the session bus and
//    watched there for changes. Until then nothing else is connected.
// 4. The accessibility bus must answer. The bridge's start makes calls on
//    it that wait for their replies, so the layer first connects to the
//    bus itself, without waiting: a bus that takes the connection but never
//    answers leaves the layer silent and the window working.
// 5. Then the objects are made and the bridge starts; it stays on for the
//    life of the process.
// 6. The bridge forwards nothing until a reader has told the bus what it
//    listens to, which it learns some steps later; it then hooks ATK's
//    events, its key listener last. Only then is the window's activation
//    and focus told (again: what went before reached nobody).
// 7. After each key the reader is told the key's words, as an announcement
//    to a reader that listens to those, as the description of the object
//    it is on to one that does not; the display's name and text stay its
//    whole literal text.
// Every failure on the way leaves the layer silent and the window as it is.
#include "calculator_app/accessibility/accessibility.h"
#include "calculator_app/tcl_words.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atk-bridge.h>
#include <atk/atk.h>
#include <gio/gio.h>
#include <tk.h>

namespace accessibility {

namespace {

// ---------------------------------------------------------------------------
// GLib's main context, served by Tcl's notifier: the context's descriptors
// become Tcl file handlers and its next timeout Tcl's maximum block time, so
// that the process sleeps until one of them has something; nothing polls.
// Sources found ready are dispatched from a Tcl event, at the event loop's
// own level, never from inside another callback. Once served, the context
// stays served for the life of the process.
class MainContext {
public:
    static MainContext& serve() {
        static MainContext* context = new MainContext;
        return *context;
    }

private:
    MainContext() {
        g_main_context_acquire(context_);
        Tcl_CreateEventSource(setup, check, nullptr);
    }

    // Before Tcl waits: which descriptors to watch, and for how long at most.
    static void setup(ClientData, int flags) {
        MainContext& self = serve();
        if (!(flags & TCL_FILE_EVENTS)) return;
        if (self.dispatching_) {  // checked, not yet dispatched
            Tcl_Time now{0, 0};
            Tcl_SetMaxBlockTime(&now);
            return;
        }
        const gboolean ready = g_main_context_prepare(self.context_, &self.priority_);
        int timeout = -1;
        for (;;) {
            self.count_ =
                g_main_context_query(self.context_, self.priority_, &timeout, self.fds_.data(),
                                     static_cast<int>(self.fds_.size()));
            if (static_cast<std::size_t>(self.count_) <= self.fds_.size()) break;
            self.fds_.resize(static_cast<std::size_t>(self.count_));
        }
        self.watch();
        self.prepared_ = true;
        if (ready) timeout = 0;
        if (timeout >= 0) {
            Tcl_Time limit{timeout / 1000, (timeout % 1000) * 1000};
            Tcl_SetMaxBlockTime(&limit);
        }
    }

    // After Tcl has waited: whether a source is ready, read without waiting.
    static void check(ClientData, int flags) {
        MainContext& self = serve();
        if (!(flags & TCL_FILE_EVENTS) || !self.prepared_) return;
        self.prepared_ = false;
        g_poll(self.fds_.data(), static_cast<guint>(self.count_), 0);
        if (!g_main_context_check(self.context_, self.priority_, self.fds_.data(), self.count_)) {
            return;
        }
        self.dispatching_ = true;
        auto* event = reinterpret_cast<Tcl_Event*>(Tcl_Alloc(sizeof(Tcl_Event)));
        event->proc = dispatch;
        Tcl_QueueEvent(event, TCL_QUEUE_TAIL);
    }

    static int dispatch(Tcl_Event*, int flags) {
        if (!(flags & TCL_FILE_EVENTS)) return 0;  // later, with the file events
        MainContext& self = serve();
        if (self.dispatching_) {
            self.dispatching_ = false;
            g_main_context_dispatch(self.context_);
        }
        return 1;
    }

    // Makes the Tcl file handlers those of the descriptors just queried.
    // They only wake Tcl up; the check reads the descriptors.
    void watch() {
        std::map<int, int> wanted;  // descriptor -> Tcl mask
        for (const GPollFD& fd : std::span(fds_.data(), static_cast<std::size_t>(count_))) {
            int mask = 0;
            if (fd.events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) mask |= TCL_READABLE;
            if (fd.events & G_IO_OUT) mask |= TCL_WRITABLE;
            if (fd.events & G_IO_PRI) mask |= TCL_EXCEPTION;
            wanted[fd.fd] |= mask;
        }
        for (const auto& [fd, mask] : watched_) {
            if (!wanted.contains(fd)) Tcl_DeleteFileHandler(fd);
        }
        for (const auto& [fd, mask] : wanted) {
            const auto known = watched_.find(fd);
            if (known == watched_.end() || known->second != mask) {
                Tcl_CreateFileHandler(fd, mask, wake, nullptr);
            }
        }
        watched_ = std::move(wanted);
    }

    static void wake(ClientData, int) {}

    GMainContext* context_ = g_main_context_default();
    std::vector<GPollFD> fds_ = std::vector<GPollFD>(8);
    int count_ = 0;
    int priority_ = 0;
    bool prepared_ = false;
    bool dispatching_ = false;
    std::map<int, int> watched_;
};

// ---------------------------------------------------------------------------
// The ATK objects. Each widget's object knows its layer and its place in the
// layer's list of widgets; the layer answers for it, and forgets it (the
// layer pointer becomes null) when the window goes, so that a reader still
// holding the object finds it defunct.

class AtkLayer;

struct CalcWidget {
    AtkObject parent;
    AtkLayer* layer;
    std::size_t slot;  // 0 the frame, 1 the display, then the keys
};
struct CalcWidgetClass {
    AtkObjectClass parent;
};

// The frame, the display and the keys add their interfaces to CalcWidget's.
struct CalcFrame {
    CalcWidget parent;
};
struct CalcFrameClass {
    CalcWidgetClass parent;
};
struct CalcDisplay {
    CalcWidget parent;
};
struct CalcDisplayClass {
    CalcWidgetClass parent;
};
struct CalcKey {
    CalcWidget parent;
};
struct CalcKeyClass {
    CalcWidgetClass parent;
};

// The application: the root of the tree, holding the frames of the windows
// whose layers are on.
struct CalcApplication {
    AtkObject parent;
};
struct CalcApplicationClass {
    AtkObjectClass parent;
};

// What a layer answers for its objects.
class AtkLayer final : public Layer {
public:
    AtkLayer(Tcl_Interp* interp, std::string_view display, std::span<const Key> keys);
    AtkLayer(const AtkLayer&) = delete;
    AtkLayer& operator=(const AtkLayer&) = delete;
    ~AtkLayer() override;

    void display_changed(std::string_view text, std::string_view words) override;

    // The layers that are on, in the order they came: their frames are the
    // application's children.
    static std::vector<AtkLayer*>& layers_on() {
        static std::vector<AtkLayer*> layers;
        return layers;
    }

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
    // 6. Tells the window's activation and focus as they are, once the event
    // loop is back.
    void announce_later();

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

    void ask_status();
    void reach_bus();
    void connect_bus(const char* address);
    void turn_on();
    void update_focus();
    void run_presses();

    // Tk's and GLib's callbacks, each given the layer (or a slot).
    static void widget_event(ClientData slot, XEvent* event);
    static void focus_later(ClientData layer);
    static void announce(ClientData layer);
    static void presses_later(ClientData layer);
    static void connected(GObject*, GAsyncResult* result, gpointer layer);
    static void status_read(GObject* session, GAsyncResult* result, gpointer layer);
    static void status_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant* parameters, gpointer layer);
    static void address_read(GObject* session, GAsyncResult* result, gpointer layer);
    static void bus_reached(GObject*, GAsyncResult* result, gpointer layer);
    void follow_registry();
    static void registry_read(GObject* bus, GAsyncResult* result, gpointer layer);
    static void registry_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* signal, GVariant* parameters, gpointer layer);
    bool announced() const;
    // Turns the layer on when the properties of org.a11y.Status say so.
    void status(GVariant* properties);

    // The result of a Tcl command given as its words; "" when it fails.
    std::string eval(std::initializer_list<Word> words);

    static constexpr std::size_t none = 0;  // no key has the focus: the frame's slot

    Tcl_Interp* interp_;
    Tk_Window main_;
    std::vector<Slot> slots_;
    // 3. The session bus, for the status.
    GCancellable* cancellable_ = nullptr;
    GDBusConnection* session_ = nullptr;
    guint subscription_ = 0;
    // 4. The accessibility bus, reached before the bridge is started on it.
    bool reaching_ = false;
    GDBusConnection* bus_ = nullptr;
    std::vector<guint> registry_subscriptions_;
    std::vector<std::string> listened_;  // the events readers listen to, one entry each
    // 5. On: what the objects show.
    bool on_ = false;
    std::string text_;
    bool active_ = false;
    std::size_t focused_ = none;
    std::size_t described_ = none;      // the slot whose description may hold the text
    std::vector<std::size_t> presses_;  // keys to press, in order
};

// CalcWidget: an AtkObject with AtkComponent. ------------------------------

// Where the widget is: in screen coordinates, or from the window's corner.
void widget_component_init(gpointer iface, gpointer) {
    static_cast<AtkComponentIface*>(iface)->get_extents = [](AtkComponent* component, gint* x,
                                                             gint* y, gint* width, gint* height,
                                                             AtkCoordType coordinates) {
        *x = *y = *width = *height = 0;
        const auto* widget = reinterpret_cast<CalcWidget*>(component);
        if (!widget->layer) return;
        const Tk_Window window = widget->layer->window(widget->slot);
        const Tk_Window frame = widget->layer->window(0);
        if (!window || !frame) return;
        Tk_GetRootCoords(window, x, y);
        // The frame's parent is the application, which is the screen.
        if (coordinates == ATK_XY_WINDOW || (coordinates == ATK_XY_PARENT && widget->slot != 0)) {
            int frame_x = 0, frame_y = 0;
            Tk_GetRootCoords(frame, &frame_x, &frame_y);
            *x -= frame_x;
            *y -= frame_y;
        }
        *width = Tk_Width(window);
        *height = Tk_Height(window);
    };
}

G_DEFINE_TYPE_WITH_CODE(CalcWidget, calc_widget, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, widget_component_init))

void calc_widget_init(CalcWidget*) {}

void calc_widget_class_init(CalcWidgetClass* klass) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = [](AtkObject* accessible) -> gint {
        const auto* widget = reinterpret_cast<CalcWidget*>(accessible);
        if (!widget->layer || widget->slot != 0) return 0;
        return static_cast<gint>(widget->layer->children());
    };
    object->ref_child = [](AtkObject* accessible, gint i) -> AtkObject* {
        const auto* widget = reinterpret_cast<CalcWidget*>(accessible);
        if (!widget->layer || widget->slot != 0 || i < 0 ||
            static_cast<std::size_t>(i) >= widget->layer->children()) {
            return nullptr;
        }
        return ATK_OBJECT(g_object_ref(widget->layer->object(static_cast<std::size_t>(i) + 1)));
    };
    object->get_index_in_parent = [](AtkObject* accessible) -> gint {
        const auto* widget = reinterpret_cast<CalcWidget*>(accessible);
        if (!widget->layer) return -1;
        if (widget->slot != 0) return static_cast<gint>(widget->slot - 1);
        const std::vector<AtkLayer*>& layers = AtkLayer::layers_on();
        return static_cast<gint>(std::ranges::find(layers, widget->layer) - layers.begin());
    };
    object->ref_state_set = [](AtkObject* accessible) -> AtkStateSet* {
        AtkStateSet* states = ATK_OBJECT_CLASS(calc_widget_parent_class)->ref_state_set(accessible);
        const auto* widget = reinterpret_cast<CalcWidget*>(accessible);
        const AtkLayer* layer = widget->layer;
        if (!layer || !layer->window(widget->slot)) {
            atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
            return states;
        }
        for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE}) {
            atk_state_set_add_state(states, state);
        }
        if (layer->showing(widget->slot)) atk_state_set_add_state(states, ATK_STATE_SHOWING);
        if (widget->slot == 0 && layer->active()) atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        if (widget->slot != 0) atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
        if (layer->focused(widget->slot)) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
        return states;
    };
}

// CalcFrame: the window, with AtkWindow's activate and deactivate. ----------

// AtkWindow has signals only.
void frame_window_init(gpointer, gpointer) {}

G_DEFINE_TYPE_WITH_CODE(CalcFrame, calc_frame, calc_widget_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, frame_window_init))

void calc_frame_init(CalcFrame*) {}
void calc_frame_class_init(CalcFrameClass*) {}

// CalcDisplay: the display, with AtkText over the whole display text. -------

// The byte offset of a character offset in `text`, clamped to its ends; -1
// is the end.
std::size_t byte_offset(const std::string& text, gint offset) {
    const glong length = g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
    if (offset < 0 || offset > length) offset = static_cast<gint>(length);
    return static_cast<std::size_t>(g_utf8_offset_to_pointer(text.c_str(), offset) - text.c_str());
}

const std::string& display_text(AtkText* text) {
    static const std::string nothing;
    const auto* widget = reinterpret_cast<CalcWidget*>(text);
    return widget->layer ? widget->layer->text() : nothing;
}

void display_text_init(gpointer data, gpointer) {
    auto* iface = static_cast<AtkTextIface*>(data);
    iface->get_text = [](AtkText* text, gint start, gint end) -> gchar* {
        const std::string& whole = display_text(text);
        const std::size_t from = byte_offset(whole, start);
        const std::size_t to = std::max(from, byte_offset(whole, end));
        return g_strndup(whole.c_str() + from, to - from);
    };
    iface->get_character_count = [](AtkText* text) -> gint {
        const std::string& whole = display_text(text);
        return static_cast<gint>(g_utf8_strlen(whole.c_str(), static_cast<gssize>(whole.size())));
    };
    iface->get_character_at_offset = [](AtkText* text, gint offset) -> gunichar {
        const std::string& whole = display_text(text);
        const std::size_t at = byte_offset(whole, offset);
        return at < whole.size() ? g_utf8_get_char(whole.c_str() + at) : 0;
    };
    // One line of one word: a character, or the whole text.
    iface->get_string_at_offset = [](AtkText* text, gint offset, AtkTextGranularity granularity,
                                     gint* start, gint* end) -> gchar* {
        const std::string& whole = display_text(text);
        const gint count =
            static_cast<gint>(g_utf8_strlen(whole.c_str(), static_cast<gssize>(whole.size())));
        if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
            *start = std::clamp(offset, 0, count);
            *end = std::min(*start + 1, count);
        } else {
            *start = 0;
            *end = count;
        }
        const std::size_t from = byte_offset(whole, *start);
        return g_strndup(whole.c_str() + from, byte_offset(whole, *end) - from);
    };
    iface->get_caret_offset = [](AtkText*) -> gint { return -1; };  // none: not editable
}

G_DEFINE_TYPE_WITH_CODE(CalcDisplay, calc_display, calc_widget_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, display_text_init))

void calc_display_init(CalcDisplay*) {}
void calc_display_class_init(CalcDisplayClass*) {}

// CalcKey: a key, with its one action. ------------------------------------

constexpr const char* click = "click";

void key_action_init(gpointer data, gpointer) {
    auto* iface = static_cast<AtkActionIface*>(data);
    iface->get_n_actions = [](AtkAction*) -> gint { return 1; };
    iface->get_name = [](AtkAction*, gint i) -> const gchar* { return i == 0 ? click : nullptr; };
    iface->do_action = [](AtkAction* action, gint i) -> gboolean {
        const auto* widget = reinterpret_cast<CalcWidget*>(action);
        if (i != 0 || !widget->layer || !widget->layer->window(widget->slot)) return FALSE;
        widget->layer->press(widget->slot);
        return TRUE;
    };
}

G_DEFINE_TYPE_WITH_CODE(CalcKey, calc_key, calc_widget_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, key_action_init))

void calc_key_init(CalcKey*) {}
void calc_key_class_init(CalcKeyClass*) {}

// CalcApplication. --------------------------------------------------------

G_DEFINE_TYPE(CalcApplication, calc_application, ATK_TYPE_OBJECT)

void calc_application_init(CalcApplication*) {}

void calc_application_class_init(CalcApplicationClass* klass) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = [](AtkObject*) -> gint {
        return static_cast<gint>(AtkLayer::layers_on().size());
    };
    object->ref_child = [](AtkObject*, gint i) -> AtkObject* {
        const std::vector<AtkLayer*>& layers = AtkLayer::layers_on();
        if (i < 0 || static_cast<std::size_t>(i) >= layers.size()) return nullptr;
        return ATK_OBJECT(g_object_ref(layers[static_cast<std::size_t>(i)]->object(0)));
    };
    object->get_index_in_parent = [](AtkObject*) -> gint { return -1; };
}

// The root of the tree, named after the program; made once.
AtkObject* application(Tk_Window main = nullptr) {
    static AtkObject* root = [main] {
        auto* object = ATK_OBJECT(g_object_new(calc_application_get_type(), nullptr));
        atk_object_initialize(object, nullptr);
        atk_object_set_role(object, ATK_ROLE_APPLICATION);
        atk_object_set_name(object, main ? Tk_Name(main) : "");
        return object;
    }();
    return root;
}

// The key listeners that ATK's users (the bridge, which forwards each key to
// the readers) have added, in the order they came, under the ids ATK handed
// back for them.
struct KeyListener {
    guint id;
    AtkKeySnoopFunc function;
    gpointer data;
};

std::vector<KeyListener>& key_listeners() {
    static std::vector<KeyListener> listeners;
    return listeners;
}

// The bridge adds its key listener once it knows of a reader and has hooked
// every other event too: from then on what a layer tells reaches them.
void readers_listening();

// Offers a key event on the window to the listeners; says whether one of
// them took it for its own (a reader's command), so that Tk must not see it.
bool offer_key(const XKeyEvent& event) {
    if (key_listeners().empty()) return false;
    char text[16] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(const_cast<XKeyEvent*>(&event), text, sizeof text - 1,
                                     &keysym, nullptr);
    // A key that types a visible character is told by that text, any other
    // by the name of its symbol ("KP_Enter", "Insert"), as GTK tells them.
    const bool visible = length > 0 && g_unichar_isgraph(g_utf8_get_char_validated(text, length));
    const char* name = visible ? text : XKeysymToString(keysym);
    AtkKeyEventStruct key{};
    key.type = event.type == KeyPress ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    key.state = event.state;
    key.keyval = static_cast<guint>(keysym);
    key.string = const_cast<gchar*>(name ? name : "");
    key.length = static_cast<gint>(std::char_traits<char>::length(key.string));
    key.keycode = static_cast<guint16>(event.keycode);
    key.timestamp = static_cast<guint32>(event.time);
    bool taken = false;
    // A copy: a listener may add or remove listeners while it is called.
    for (const KeyListener& listener : std::vector(key_listeners())) {
        if (listener.function(&key, listener.data)) taken = true;
    }
    return taken;
}

// ATK asks the class of AtkUtil itself for the root, the toolkit and the key
// listeners, which the toolkit fills in.
void describe_toolkit(Tk_Window main) {
    static bool described = false;
    if (std::exchange(described, true)) return;
    application(main);
    auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = [] { return application(); };
    util->get_toolkit_name = []() -> const gchar* { return "Tk"; };
    util->get_toolkit_version = []() -> const gchar* { return TK_PATCH_LEVEL; };
    util->add_key_event_listener = [](AtkKeySnoopFunc function, gpointer data) -> guint {
        static guint last = 0;
        std::vector<KeyListener>& listeners = key_listeners();
        listeners.push_back({++last, function, data});
        if (listeners.size() == 1) readers_listening();
        return last;
    };
    util->remove_key_event_listener = [](guint id) {
        std::erase_if(key_listeners(), [id](const KeyListener& l) { return l.id == id; });
    };
    // Every key event of the process's windows, before Tk sees it; a
    // nonzero result keeps it from Tk.
    Tk_CreateGenericHandler(
        [](ClientData, XEvent* event) -> int {
            if (event->type != KeyPress && event->type != KeyRelease) return 0;
            return offer_key(event->xkey) ? 1 : 0;
        },
        nullptr);
}

// ---------------------------------------------------------------------------
// The layer.

AtkLayer::AtkLayer(Tcl_Interp* interp, std::string_view display, std::span<const Key> keys)
    : interp_(interp), main_(interp ? Tk_MainWindow(interp) : nullptr) {
    slots_.reserve(keys.size() + 2);  // never moves: the slots are Tk's client data
    slots_.push_back({this, 0, ".", ""});
    slots_.push_back({this, 1, std::string(display), ""});
    for (const Key& key : keys) {
        slots_.push_back({this, slots_.size(), key.path, std::string(key.spoken)});
    }
    if (main_) ask_status();  // 3.
}

AtkLayer::~AtkLayer() {
    Tcl_CancelIdleCall(focus_later, this);
    Tcl_CancelIdleCall(announce, this);
    Tcl_CancelIdleCall(presses_later, this);
    if (cancellable_) {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
    }
    if (session_) {
        if (subscription_) g_dbus_connection_signal_unsubscribe(session_, subscription_);
        g_dbus_connection_close(session_, nullptr, nullptr, nullptr);
        g_object_unref(session_);
    }
    if (bus_) {
        for (guint subscription : registry_subscriptions_) {
            g_dbus_connection_signal_unsubscribe(bus_, subscription);
        }
        g_dbus_connection_close(bus_, nullptr, nullptr, nullptr);
        g_object_unref(bus_);
    }
    if (!on_) return;
    // The frame leaves the application; readers holding an object find it
    // defunct.
    std::vector<AtkLayer*>& layers = layers_on();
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

// 3. The status, from the bus launcher on the session bus: read once and
// then followed. The connection is the layer's own, so that its end (the
// session going away) ends nothing else.
void AtkLayer::ask_status() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // No session bus, or only one that would have to be launched for us.
    if (!address || g_str_has_prefix(address, "autolaunch:")) {
        g_free(address);
        return;
    }
    MainContext::serve();
    cancellable_ = g_cancellable_new();
    g_dbus_connection_new_for_address(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_, connected, this);
    g_free(address);
}

// The layer still exists whenever GLib calls back without an error: it
// cancels what it asked for before it goes.
void AtkLayer::connected(GObject*, GAsyncResult* result, gpointer data) {
    GDBusConnection* session = g_dbus_connection_new_for_address_finish(result, nullptr);
    if (!session) return;
    auto* self = static_cast<AtkLayer*>(data);
    self->session_ = session;
    self->subscription_ = g_dbus_connection_signal_subscribe(
        session, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", "/org/a11y/bus",
        "org.a11y.Status", G_DBUS_SIGNAL_FLAGS_NONE, status_changed, self, nullptr);
    g_dbus_connection_call(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll",
        g_variant_new("(s)", "org.a11y.Status"), G_VARIANT_TYPE("(a{sv})"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, self->cancellable_, status_read, self);
}

void AtkLayer::status_read(GObject* session, GAsyncResult* result, gpointer data) {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(session), result, nullptr);
    if (!reply) return;
    GVariant* properties = g_variant_get_child_value(reply, 0);
    static_cast<AtkLayer*>(data)->status(properties);
    g_variant_unref(properties);
    g_variant_unref(reply);
}

void AtkLayer::status_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar*, GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    GVariant* properties = g_variant_get_child_value(parameters, 1);
    static_cast<AtkLayer*>(data)->status(properties);
    g_variant_unref(properties);
}

void AtkLayer::status(GVariant* properties) {
    gboolean enabled = FALSE, screen_reader = FALSE;
    g_variant_lookup(properties, "IsEnabled", "b", &enabled);
    g_variant_lookup(properties, "ScreenReaderEnabled", "b", &screen_reader);
    if (enabled || screen_reader) reach_bus();
}

// 4. The bus's address, found where the bridge looks for it, in its order:
// the environment, the root window, the bus launcher.
void AtkLayer::reach_bus() {
    if (reaching_ || on_) return;
    reaching_ = true;
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) {
        connect_bus(address);
        return;
    }
    Display* display = Tk_Display(main_);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    XGetWindowProperty(display, RootWindow(display, Tk_ScreenNumber(main_)),
                       XInternAtom(display, "AT_SPI_BUS", False), 0, 1024, False, XA_STRING,
                       &type, &format, &items, &after, &value);
    const std::string address = value && format == 8 ? reinterpret_cast<char*>(value) : "";
    if (value) XFree(value);
    if (!address.empty()) {
        connect_bus(address.c_str());
        return;
    }
    g_dbus_connection_call(session_, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                           "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_, address_read, this);
}

void AtkLayer::address_read(GObject* session, GAsyncResult* result, gpointer data) {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(session), result, nullptr);
    if (!reply) return;
    auto* self = static_cast<AtkLayer*>(data);
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    self->connect_bus(address);
    g_variant_unref(reply);
}

void AtkLayer::connect_bus(const char* address) {
    g_dbus_connection_new_for_address(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_, bus_reached, this);
}

// The bus has answered (a message bus answers the connection's first call,
// Hello, before it is ready).
void AtkLayer::bus_reached(GObject*, GAsyncResult* result, gpointer data) {
    GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, nullptr);
    if (!bus) return;
    auto* self = static_cast<AtkLayer*>(data);
    self->bus_ = bus;
    self->follow_registry();
    self->turn_on();
}

// 5. On: the objects, and the bridge that exports them.
void AtkLayer::turn_on() {
    static bool bridge_started = false;
    if (on_) return;
    if (!bridge_started) describe_toolkit(main_);

    for (Slot& slot : slots_) {
        slot.window = Tk_NameToWindow(nullptr, slot.path.c_str(), main_);
        if (!slot.window) return;  // the window is going
    }
    text_ = eval({slots_[1].path, "cget", "-text"});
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
        atk_object_set_description(slot.object, "");
        atk_object_set_parent(slot.object, slot.index == 0 ? application() : slots_[0].object);
        Tk_CreateEventHandler(slot.window, StructureNotifyMask | FocusChangeMask, widget_event,
                              &slot);
    }
    on_ = true;
    layers_on().push_back(this);
    if (!bridge_started) {
        // The bridge reads the tree from the root, this frame included.
        bridge_started = atk_bridge_adaptor_init(nullptr, nullptr) == 0;
    } else {
        g_signal_emit_by_name(application(), "children-changed::add",
                              static_cast<guint>(layers_on().size() - 1), slots_[0].object);
    }
    update_focus();
}

// Tk's focus moves in pairs of events, out of one window and into another;
// the new state is read once both are through.
void AtkLayer::widget_event(ClientData data, XEvent* event) {
    auto* slot = static_cast<Slot*>(data);
    if (event->type == DestroyNotify) {
        slot->window = nullptr;
    } else if (event->type == FocusIn || event->type == FocusOut) {
        Tcl_CancelIdleCall(focus_later, slot->layer);
        Tcl_DoWhenIdle(focus_later, slot->layer);
    }
}

void AtkLayer::focus_later(ClientData layer) { static_cast<AtkLayer*>(layer)->update_focus(); }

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
    if (active != active_) {
        active_ = active;
        atk_object_notify_state_change(slots_[0].object, ATK_STATE_ACTIVE, active);
        g_signal_emit_by_name(slots_[0].object, active ? "activate" : "deactivate");
    }
    if (focused != focused_) {
        const std::size_t previous = std::exchange(focused_, focused);
        if (previous != none) {
            atk_object_notify_state_change(slots_[previous].object, ATK_STATE_FOCUSED, FALSE);
        }
        if (focused != none) {
            atk_object_notify_state_change(slots_[focused].object, ATK_STATE_FOCUSED, TRUE);
        }
        atk_object_set_description(slots_[std::exchange(described_, focused)].object, "");
    }
}

void AtkLayer::announce_later() {
    Tcl_CancelIdleCall(announce, this);
    Tcl_DoWhenIdle(announce, this);
}

// What a reader that has just begun to listen needs to find the window: its
// frame activated, and the key with the focus focused.
void AtkLayer::announce(ClientData data) {
    auto* self = static_cast<AtkLayer*>(data);
    if (self->active_) {
        atk_object_notify_state_change(self->slots_[0].object, ATK_STATE_ACTIVE, TRUE);
        g_signal_emit_by_name(self->slots_[0].object, "activate");
    }
    if (self->focused_ != none) {
        atk_object_notify_state_change(self->slots_[self->focused_].object, ATK_STATE_FOCUSED,
                                       TRUE);
    }
}

void readers_listening() {
    for (AtkLayer* layer : AtkLayer::layers_on()) layer->announce_later();
}

void AtkLayer::press(std::size_t slot) {
    if (presses_.empty()) Tcl_DoWhenIdle(presses_later, this);
    presses_.push_back(slot);
}

void AtkLayer::presses_later(ClientData layer) { static_cast<AtkLayer*>(layer)->run_presses(); }

// The keys pressed by readers, each through its button's `invoke`, which
// runs the key's command as a click does.
void AtkLayer::run_presses() {
    const std::vector<std::size_t> keys = std::exchange(presses_, {});
    for (std::size_t key : keys) {
        if (slots_[key].window) eval({slots_[key].path, "invoke"});
    }
}

// The display's text is its name and its text, told as it changes. The
// key's words go to the object that has the focus (the key pressed, or the
// display standing for the window): as an announcement, or as its
// description, which readers speak for the object they are on and which
// goes when the focus moves on.
void AtkLayer::display_changed(std::string_view text, std::string_view words) {
    if (!on_) return;
    if (text != text_) {
        const std::string previous = std::exchange(text_, std::string(text));
        AtkObject* display = slots_[1].object;
        const auto characters = [](const std::string& s) {
            return static_cast<gint>(g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())));
        };
        g_signal_emit_by_name(display, "text-remove", 0, characters(previous), previous.c_str());
        g_signal_emit_by_name(display, "text-insert", 0, characters(text_), text_.c_str());
        atk_object_set_name(display, text_.c_str());
    }
    if (words.empty()) return;
    const std::string said(words);
    if (announced()) {
        g_signal_emit_by_name(slots_[described_].object, "announcement", said.c_str());
    } else {
        atk_object_set_description(slots_[described_].object, said.c_str());
    }
}

// 7. A reader that listens to announcements hears them wherever its focus
// is; one that does not, hears the description change of the object it is
// on. The words go one way only, or a reader listening to both would say
// them twice. ATK has announcements from 2.46 on, and its bridge forwards
// them from the same version; readers tell the registry what they listen to.
bool AtkLayer::announced() const {
    static const bool atk_announces = g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0;
    return atk_announces && std::ranges::any_of(listened_, [](const std::string& event) {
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

// The events readers listen to, from the registry, and followed there.
void AtkLayer::follow_registry() {
    for (const char* signal : {"EventListenerRegistered", "EventListenerDeregistered"}) {
        registry_subscriptions_.push_back(g_dbus_connection_signal_subscribe(
            bus_, "org.a11y.atspi.Registry", "org.a11y.atspi.Registry", signal,
            "/org/a11y/atspi/registry", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, registry_changed,
            this, nullptr));
    }
    g_dbus_connection_call(bus_, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                           "org.a11y.atspi.Registry", "GetRegisteredEvents", nullptr,
                           G_VARIANT_TYPE("(a(ss))"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                           registry_read, this);
}

void AtkLayer::registry_read(GObject* bus, GAsyncResult* result, gpointer data) {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!reply) return;
    auto* self = static_cast<AtkLayer*>(data);
    GVariantIter* events = nullptr;
    const gchar* event = nullptr;
    g_variant_get(reply, "(a(ss))", &events);
    while (g_variant_iter_next(events, "(&s&s)", nullptr, &event)) self->listened_.emplace_back(event);
    g_variant_iter_free(events);
    g_variant_unref(reply);
}

// A listener's event came or went: (listener, event, ...).
void AtkLayer::registry_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* signal, GVariant* parameters, gpointer data) {
    if (g_variant_n_children(parameters) < 2) return;
    auto* self = static_cast<AtkLayer*>(data);
    GVariant* name = g_variant_get_child_value(parameters, 1);
    const std::string event = g_variant_is_of_type(name, G_VARIANT_TYPE_STRING)
                                  ? g_variant_get_string(name, nullptr)
                                  : "";
    g_variant_unref(name);
    if (std::string_view(signal) == "EventListenerRegistered") {
        self->listened_.push_back(event);
    } else if (const auto gone = std::ranges::find(self->listened_, event);
               gone != self->listened_.end()) {
        self->listened_.erase(gone);
    }
}

}  // namespace

}  // namespace accessibility

// What the program calls once the module is loaded: the layer, on its way to
// asking for the status. The caller owns it.
extern "C" accessibility::Layer* calculator_accessibility_start(Tcl_Interp* interp,
                                                                 const accessibility::Key* keys,
                                                                 std::size_t count,
                                                                 const char* display) {
    return new accessibility::AtkLayer(interp, display, std::span(keys, count));
}
