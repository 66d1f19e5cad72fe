// The ATK objects of a window, one type per file: the application at the
// root (application.cpp), and under it each window's widgets (widget.cpp),
// which are its frame (frame.cpp), its display (display.cpp) and its keys
// (key.cpp). Each widget's object knows its layer and its place in the
// layer's list of widgets; the layer answers for it, and forgets it (the
// layer pointer becomes null) when the window goes, so that a reader still
// holding the object finds it defunct. Every method of their tables runs
// its body through c_boundary, with the answer of a failed call, save the
// few that only return a constant.
#pragma once

#include <cstddef>

#include <atk/atk.h>
#include <tk.h>

namespace accessibility::atk {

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

GType calc_widget_get_type();
GType calc_frame_get_type();
GType calc_display_get_type();
GType calc_key_get_type();
GType calc_application_get_type();

// The root of the tree, named after the program (`main`, given the first
// time); made once.
AtkObject* application(Tk_Window main = nullptr);

}  // namespace accessibility::atk
