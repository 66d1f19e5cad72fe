// CalcKey: a key, a widget with one action, "click", which presses it as a
// click does. A reader asks a key for its actions as it presents the key
// (its shortcut is one of them), which tells the layer that the reader has
// taken up the key's focus.
#include "calculator_app/accessibility/atk/layer.h"
#include "calculator_app/accessibility/atk/objects.h"
#include "calculator_app/c_boundary.h"

namespace accessibility::atk {

namespace {

constexpr const char* click = "click";

void asked(AtkAction* action) {
    const auto* widget = reinterpret_cast<CalcWidget*>(action);
    if (widget->layer) widget->layer->reader_asked(widget->slot);
}

gint key_get_n_actions(AtkAction* action) {
    return c_boundary::value<gint>(1, [&] {
        asked(action);
        return 1;
    });
}

const gchar* key_get_name(AtkAction* action, gint i) {
    return c_boundary::value<const gchar*>(nullptr, [&]() -> const gchar* {
        asked(action);
        return i == 0 ? click : nullptr;
    });
}

// No shortcut.
const gchar* key_get_keybinding(AtkAction* action, gint) {
    return c_boundary::value<const gchar*>(nullptr, [&]() -> const gchar* {
        asked(action);
        return nullptr;
    });
}

gboolean key_do_action(AtkAction* action, gint i) {
    return c_boundary::value<gboolean>(FALSE, [&]() -> gboolean {
        const auto* widget = reinterpret_cast<CalcWidget*>(action);
        if (i != 0 || !widget->layer || !widget->layer->window(widget->slot)) return FALSE;
        widget->layer->press(widget->slot);
        return TRUE;
    });
}

void key_action_init(gpointer data, gpointer) {
    auto* iface = static_cast<AtkActionIface*>(data);
    iface->get_n_actions = key_get_n_actions;
    iface->get_name = key_get_name;
    iface->do_action = key_do_action;
    iface->get_keybinding = key_get_keybinding;
}

}  // namespace

G_DEFINE_TYPE_WITH_CODE(CalcKey, calc_key, calc_widget_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, key_action_init))

void calc_key_init(CalcKey*) {}
void calc_key_class_init(CalcKeyClass*) {}

}  // namespace accessibility::atk
