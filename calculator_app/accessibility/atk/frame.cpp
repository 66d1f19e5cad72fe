// CalcFrame: the window, a widget with AtkWindow, whose activate and
// deactivate signals the layer emits as the window gains and loses Tk's
// focus.
#include "calculator_app/accessibility/atk/objects.h"

namespace accessibility::atk {

namespace {

// AtkWindow has signals only.
void frame_window_init(gpointer, gpointer) {}

}  // namespace

G_DEFINE_TYPE_WITH_CODE(CalcFrame, calc_frame, calc_widget_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, frame_window_init))

void calc_frame_init(CalcFrame*) {}
void calc_frame_class_init(CalcFrameClass*) {}

}  // namespace accessibility::atk
