// The takeover of ATK's key listeners. ATK asks the class of AtkUtil itself
// for the root, the toolkit and the key listeners, which the toolkit fills
// in. The bridge adds its key listener, which forwards each key to the
// readers, once it knows of a reader and has hooked every other event too:
// from then on what a layer tells reaches them.
#include "calculator_app/accessibility/atk/key_listeners.h"

#include "calculator_app/accessibility/atk/layer.h"
#include "calculator_app/accessibility/atk/objects.h"
#include "calculator_app/accessibility/atk/process.h"
#include "calculator_app/c_boundary.h"

#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace accessibility::atk {

namespace {

// Offers a key event on the window to the listeners; says whether one of
// them took it for its own (a reader's command), so that Tk must not see it.
bool offer_key(const XKeyEvent& event) {
    if (process().key_listeners.empty()) return false;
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
    for (const KeyListener& listener : std::vector(process().key_listeners)) {
        if (listener.function(&key, listener.data)) taken = true;
    }
    return taken;
}

// Every key event of the process's windows, before Tk sees it; a nonzero
// result keeps it from Tk. One that cannot be offered goes to Tk.
int key_event(ClientData, XEvent* event) {
    if (event->type != KeyPress && event->type != KeyRelease) return 0;
    return c_boundary::value(0, [&] {
        if (offer_key(event->xkey)) return 1;
        for (AtkLayer* layer : process().layers_on) layer->key_reaches_tk(event->xkey);
        return 0;
    });
}

// AtkUtil ----------------------------------------------------------------------

AtkObject* util_get_root() {
    return c_boundary::value<AtkObject*>(nullptr, [] { return application(); });
}

const gchar* util_get_toolkit_name() { return "Tk"; }

const gchar* util_get_toolkit_version() { return TK_PATCH_LEVEL; }

// The first listener is the sign that a reader listens and that the bridge
// forwards what it is told: the layers that are on tell their windows'
// state again, and that a reader is there. A listener that cannot be kept gets
// no id (0), as ATK's own failure.
guint util_add_key_event_listener(AtkKeySnoopFunc function, gpointer data) {
    return c_boundary::value<guint>(0, [&] {
        Process& state = process();
        state.key_listeners.push_back({state.last_key_listener + 1, function, data});
        const guint id = ++state.last_key_listener;
        if (state.key_listeners.size() == 1) {
            for (AtkLayer* layer : state.layers_on) {
                layer->announce_later();
                layer->reader_listens();
            }
        }
        return id;
    });
}

void util_remove_key_event_listener(guint id) {
    c_boundary::run([id] {
        std::erase_if(process().key_listeners,
                      [id](const KeyListener& listener) { return listener.id == id; });
    });
}

}  // namespace

void describe_toolkit(Tk_Window main) {
    if (std::exchange(process().toolkit_described, true)) return;
    application(main);
    auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = util_get_root;
    util->get_toolkit_name = util_get_toolkit_name;
    util->get_toolkit_version = util_get_toolkit_version;
    util->add_key_event_listener = util_add_key_event_listener;
    util->remove_key_event_listener = util_remove_key_event_listener;
    Tk_CreateGenericHandler(key_event, nullptr);
}

}  // namespace accessibility::atk
