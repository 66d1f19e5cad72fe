// CalcApplication: the root of the tree, one for the process, whose
// children are the frames of the windows whose layers are on.
#include "calculator_app/accessibility/atk/layer.h"
#include "calculator_app/accessibility/atk/objects.h"
#include "calculator_app/accessibility/atk/process.h"
#include "calculator_app/c_boundary.h"

#include <vector>

namespace accessibility::atk {

namespace {

gint application_get_n_children(AtkObject*) {
    return c_boundary::value(0, [] { return static_cast<gint>(process().layers_on.size()); });
}

// With two layers on, index 1 gives the second layer's frame, while 2 or -1 gives null.
AtkObject* application_ref_child(AtkObject*, gint i) {
    return c_boundary::value<AtkObject*>(nullptr, [&]() -> AtkObject* {
        const std::vector<AtkLayer*>& layers = process().layers_on;
        if (i < 0 || static_cast<std::size_t>(i) >= layers.size()) return nullptr;
        // ATK's caller owns the reference it gets here and drops it when done; without the extra
        // one, that would release the layer's own.
        return ATK_OBJECT(g_object_ref(layers[static_cast<std::size_t>(i)]->object(0)));
    });
}

// The root has no parent, so it has no index in one.
gint application_get_index_in_parent(AtkObject*) { return -1; }

}  // namespace

G_DEFINE_TYPE(CalcApplication, calc_application, ATK_TYPE_OBJECT)

void calc_application_init(CalcApplication*) {}

// Runs once, before the first instance is made; entries not set here keep AtkObject's behaviour.
void calc_application_class_init(CalcApplicationClass* klass) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = application_get_n_children;
    object->ref_child = application_ref_child;
    object->get_index_in_parent = application_get_index_in_parent;
}

AtkObject* application(Tk_Window main) {
    // A reference to the stored pointer, so the assignment below lasts and later calls return the
    // same object.
    AtkObject*& root = process().application;
    if (!root) {
        root = ATK_OBJECT(g_object_new(calc_application_get_type(), nullptr));
        atk_object_initialize(root, nullptr);
        atk_object_set_role(root, ATK_ROLE_APPLICATION);
        // Named by the first call only; a later call with another window leaves the name as it is.
        atk_object_set_name(root, main ? Tk_Name(main) : "");
    }
    // No reference is added for the caller.
    return root;
}

}  // namespace accessibility::atk
