// CalcWidget: what the frame, the display and the keys have in common, an
// AtkObject with AtkComponent. The frame holds the others; all of them ask
// their layer for their window, their place and their states.
#include "calculator_app/accessibility/atk/layer.h"
#include "calculator_app/accessibility/atk/objects.h"
#include "calculator_app/accessibility/atk/process.h"
#include "calculator_app/c_boundary.h"

#include <algorithm>
#include <vector>

namespace accessibility::atk {

namespace {

// The cast is unchecked. It holds because AtkObject is CalcWidget's first member, and CalcWidget
// the first member of the frame, display and key structs, so one address serves for all of them.
CalcWidget* widget_of(gpointer object) { return reinterpret_cast<CalcWidget*>(object); }

// AtkComponent ---------------------------------------------------------------

// Where the widget is: in screen coordinates, or from the window's corner.
void widget_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                        AtkCoordType coordinates) {
    *x = *y = *width = *height = 0;
    // The four results are already zero here, so a widget without a layer or window reports an
    // empty rectangle.
    c_boundary::run([&] {
        const CalcWidget* widget = widget_of(component);
        if (!widget->layer) return;
        const Tk_Window window = widget->layer->window(widget->slot);
        const Tk_Window frame = widget->layer->window(0);
        if (!window || !frame) return;
        Tk_GetRootCoords(window, x, y);
        // The frame's parent is the application, which is the screen.
        if (coordinates == ATK_XY_WINDOW || (coordinates == ATK_XY_PARENT && widget->slot != 0)) {
            // With the frame at (100, 50) on the screen and a key at (110, 90), the key's answer
            // becomes (10, 40). The frame itself keeps its screen position for ATK_XY_PARENT and
            // gets (0, 0) for ATK_XY_WINDOW.
            int frame_x = 0, frame_y = 0;
            Tk_GetRootCoords(frame, &frame_x, &frame_y);
            *x -= frame_x;
            *y -= frame_y;
        }
        *width = Tk_Width(window);
        *height = Tk_Height(window);
    });
}

void widget_component_init(gpointer data, gpointer) {
    auto* iface = static_cast<AtkComponentIface*>(data);
    iface->get_extents = widget_get_extents;
}

// AtkObject ------------------------------------------------------------------

gint widget_get_n_children(AtkObject* accessible) {
    return c_boundary::value(0, [&]() -> gint {
        const CalcWidget* widget = widget_of(accessible);
        if (!widget->layer || widget->slot != 0) return 0;
        return static_cast<gint>(widget->layer->children());
    });
}

AtkObject* widget_ref_child(AtkObject* accessible, gint i) {
    return c_boundary::value<AtkObject*>(nullptr, [&]() -> AtkObject* {
        const CalcWidget* widget = widget_of(accessible);
        // The sign is tested before the cast, which would turn a negative index into a huge one.
        if (!widget->layer || widget->slot != 0 || i < 0 ||
            static_cast<std::size_t>(i) >= widget->layer->children()) {
            return nullptr;
        }
        // Slot 0 is the frame, so child 0 is slot 1, the display. The reference added here belongs
        // to the caller.
        return ATK_OBJECT(g_object_ref(widget->layer->object(static_cast<std::size_t>(i) + 1)));
    });
}

gint widget_get_index_in_parent(AtkObject* accessible) {
    return c_boundary::value(-1, [&]() -> gint {
        const CalcWidget* widget = widget_of(accessible);
        if (!widget->layer) return -1;
        // The inverse of widget_ref_child: slot 1 is child 0.
        if (widget->slot != 0) return static_cast<gint>(widget->slot - 1);
        // A frame's index is its layer's position among those that are on, so it shifts when an
        // earlier layer leaves the list.
        const std::vector<AtkLayer*>& layers = process().layers_on;
        return static_cast<gint>(std::ranges::find(layers, widget->layer) - layers.begin());
    });
}

}  // namespace

// The macro declares calc_widget_init and calc_widget_class_init static in this namespace, so
// their definitions must stay outside the unnamed one. It also defines calc_widget_parent_class,
// which widget_ref_state_set needs.
G_DEFINE_TYPE_WITH_CODE(CalcWidget, calc_widget, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, widget_component_init))

namespace {

AtkStateSet* widget_ref_state_set(AtkObject* accessible) {
    // Declared outside the body so that the failure handler can see whether a set was already
    // made.
    AtkStateSet* states = nullptr;
    c_boundary::run(
        [&] {
            states = ATK_OBJECT_CLASS(calc_widget_parent_class)->ref_state_set(accessible);
            const CalcWidget* widget = widget_of(accessible);
            const AtkLayer* layer = widget->layer;
            if (!layer || !layer->window(widget->slot)) {
                // A defunct widget gets none of the states below.
                atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
                return;
            }
            for (AtkStateType state :
                 {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE}) {
                atk_state_set_add_state(states, state);
            }
            if (layer->showing(widget->slot)) atk_state_set_add_state(states, ATK_STATE_SHOWING);
            if (widget->slot == 0 && layer->active()) {
                atk_state_set_add_state(states, ATK_STATE_ACTIVE);
            }
            if (widget->slot != 0) atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
            if (layer->focused(widget->slot)) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
        },
        [&]() noexcept {
            // A set already made is returned as far as it was filled; otherwise an empty one
            // stands in for it.
            if (!states) states = atk_state_set_new();
        });
    return states;
}

}  // namespace

// GObject zeroes new instances, so the layer is null until it is assigned.
void calc_widget_init(CalcWidget*) {}

// Derived classes start from a copy of this table, so these functions tell the frame from the rest
// by slot.
void calc_widget_class_init(CalcWidgetClass* klass) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = widget_get_n_children;
    object->ref_child = widget_ref_child;
    object->get_index_in_parent = widget_get_index_in_parent;
    object->ref_state_set = widget_ref_state_set;
}

}  // namespace accessibility::atk
