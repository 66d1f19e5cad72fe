// How the layer follows the windows it describes and answers for them:
// Tk's events for their first mapping, keyboard focus and destruction, and
// a subclass procedure on each window, which answers a reader's WM_GETOBJECT
// with the layer's object and runs the presses that objects post. It also
// keeps the windows in the order readers should meet them. Everything here
// runs on Tk's thread, called from C (Tk, or the window's message dispatch),
// each callback through the one boundary (c_boundary.h).
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tcl.h>
#include <tk.h>

#include "calculator_app/accessibility/msaa/element_object.h"

namespace accessibility::msaa {

class WindowHooks;

// One window the layer describes, and its object once a reader asked for it.
struct Window {
    std::string path;  // Tk's path name
    Kind kind;
    std::size_t key = 0;              // a key's place in keypad order
    ElementObject* object = nullptr;  // the layer's, made when first asked for
    // Kept by the hooks:
    WindowHooks* hooks = nullptr;
    Tk_Window tk = nullptr;  // null once destroyed
    HWND hwnd = nullptr;     // while subclassed
};

// What the layer does with what the hooks see.
class WindowEvents {
public:
    // `window` is subclassed now (or could not be: its hwnd is null).
    virtual void attached(Window& window) = 0;
    // `window` goes; it is no longer subclassed, its hwnd not yet cleared.
    virtual void detached(Window& window) = 0;
    // Tk's keyboard focus came to `key`, or left it.
    virtual void focus_moved(Window& key, bool in) = 0;
    // A client asked for object `id` of `element`'s window (the display's,
    // for a window within the display): the object to answer with, or null
    // to leave the answer to the window's own procedure.
    virtual IAccessible* asked(Window& element, LONG id) = 0;
    // A reader pressed `key` (its object posted the press).
    virtual void pressed(Window& key) = 0;

protected:
    ~WindowEvents() = default;
};

class WindowHooks {
public:
    // Follows `windows` (the display first, then the keys) of the
    // interpreter's main window, and the windows within the display, made
    // later; subclasses those Tk has made already. Their places never
    // change: Tk and the subclass procedure hold them.
    WindowHooks(Tcl_Interp* interp, std::vector<Window> windows, WindowEvents& events);
    ~WindowHooks();
    WindowHooks(const WindowHooks&) = delete;
    WindowHooks& operator=(const WindowHooks&) = delete;

    std::span<Window> windows() { return windows_; }
    Window& display() { return windows_.front(); }
    // The message an object posts to its key's window to press the key.
    UINT press_message() const { return press_; }

private:
    static constexpr unsigned long kWatched = StructureNotifyMask | FocusChangeMask;

    static void on_window_event(ClientData data, XEvent* event);
    static int on_any_event(ClientData data, XEvent* event);
    static LRESULT CALLBACK on_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR, DWORD_PTR data);

    void attach(Window& window);
    void detach(Window& window);
    void restack();
    // The path names of a window's children, oldest first; none when Tk
    // cannot tell them.
    std::vector<std::string> children(std::string_view path);

    Tcl_Interp* const interp_;
    WindowEvents& events_;
    const UINT press_;
    std::vector<Window> windows_;  // the display, the keys, the windows within the display
};

}  // namespace accessibility::msaa
