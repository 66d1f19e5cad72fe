#include "calculator_app/accessibility/msaa/window_hooks.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <utility>

#include <tkPlatDecls.h>

#include "calculator_app/c_boundary.h"
#include "calculator_app/tcl_words.h"

namespace accessibility::msaa {

WindowHooks::WindowHooks(Tcl_Interp* interp, std::vector<Window> windows, WindowEvents& events)
    : interp_(interp),
      events_(events),
      press_(RegisterWindowMessageW(L"calculator: press the key")),
      windows_(std::move(windows)) {
    for (std::string& child : children(display().path)) {
        windows_.push_back({std::move(child), Kind::within_display});
    }
    const Tk_Window main = Tk_MainWindow(interp);
    for (Window& window : windows_) {
        window.hooks = this;
        window.tk = Tk_NameToWindow(interp, window.path.c_str(), main);
        if (!window.tk) continue;
        Tk_CreateEventHandler(window.tk, kWatched, on_window_event, &window);
        if (Tk_WindowId(window.tk) != None) attach(window);
    }
    Tk_CreateGenericHandler(on_any_event, this);
}

WindowHooks::~WindowHooks() {
    Tk_DeleteGenericHandler(on_any_event, this);
    for (Window& window : windows_) {
        if (window.tk) Tk_DeleteEventHandler(window.tk, kWatched, on_window_event, &window);
        detach(window);
    }
}

// A window's first mapping follows its making, and Tk's keyboard focus
// moves by these events.
void WindowHooks::on_window_event(ClientData data, XEvent* event) {
    c_boundary::run([&] {
        Window& window = *static_cast<Window*>(data);
        switch (event->type) {
        case MapNotify:
            if (!window.hwnd) window.hooks->attach(window);
            break;
        case FocusIn:
        case FocusOut:
            // As for the button's own highlight: focus moving within the
            // window is not its own.
            if (window.kind == Kind::key && window.hwnd &&
                event->xfocus.detail != NotifyInferior) {
                window.hooks->events_.focus_moved(window, event->type == FocusIn);
            }
            break;
        }
    });
}

// Tk restores a button's original window procedure from the button's own
// DestroyNotify handler, which runs before any added later; this handler of
// every event runs before both, so the subclass is removed while it is
// still the window's latest.
int WindowHooks::on_any_event(ClientData data, XEvent* event) {
    c_boundary::run([&] {
        if (event->type != DestroyNotify) return;
        WindowHooks& hooks = *static_cast<WindowHooks*>(data);
        for (Window& window : hooks.windows_) {
            if (window.tk && Tk_WindowId(window.tk) == event->xdestroywindow.window) {
                hooks.detach(window);
                window.tk = nullptr;  // Tk drops its handlers itself
            }
        }
    });
    return 0;  // every event goes on to Tk's own handlers
}

// What the layer does not answer, or cannot (memory ran out), the window's
// own procedure answers, as if the layer were not there.
LRESULT CALLBACK WindowHooks::on_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                         UINT_PTR, DWORD_PTR data) {
    const std::optional<LRESULT> answer =
        c_boundary::value(std::optional<LRESULT>(), [&]() -> std::optional<LRESULT> {
            Window& window = *reinterpret_cast<Window*>(data);
            WindowHooks& hooks = *window.hooks;
            if (message == WM_GETOBJECT) {
                // The object's identifier comes as a DWORD in a wider LPARAM.
                const LONG id = static_cast<LONG>(static_cast<DWORD>(lparam));
                Window& element =
                    window.kind == Kind::within_display ? hooks.display() : window;
                if (IAccessible* object = hooks.events_.asked(element, id)) {
                    return LresultFromObject(__uuidof(IAccessible), wparam, object);
                }
            } else if (message == hooks.press_ && window.kind == Kind::key) {
                hooks.events_.pressed(window);
                return 0;
            }
            return std::nullopt;
        });
    return answer ? *answer : DefSubclassProc(hwnd, message, wparam, lparam);
}

void WindowHooks::attach(Window& window) {
    const HWND hwnd = Tk_GetHWND(Tk_WindowId(window.tk));
    if (hwnd && SetWindowSubclass(hwnd, on_message, 0, reinterpret_cast<DWORD_PTR>(&window))) {
        window.hwnd = hwnd;
    }
    if (window.kind == Kind::within_display) return;
    events_.attached(window);
    if (std::ranges::all_of(windows_, [](const Window& each) {
            return each.hwnd || each.kind == Kind::within_display;
        })) {
        restack();
    }
}

void WindowHooks::detach(Window& window) {
    if (!window.hwnd) return;
    RemoveWindowSubclass(window.hwnd, on_message, 0);
    events_.detached(window);
    window.hwnd = nullptr;
}

// Readers present a window's children in the system's stacking order, from
// the top, while Tk stacks each new window over its older siblings: the
// keys would be read from "=" back to "AC", and the keypad before the
// display. So once all the described windows are made, the children of
// every window around them are stacked in the order Tk made them, the
// oldest on top. None of them overlap, so nothing is drawn differently.
void WindowHooks::restack() {
    std::vector<Tk_Window> around;
    for (const Window& window : windows_) {
        if (window.kind == Kind::within_display) continue;
        for (Tk_Window parent = Tk_Parent(window.tk); parent; parent = Tk_Parent(parent)) {
            if (std::ranges::find(around, parent) == around.end()) around.push_back(parent);
            if (Tk_IsTopLevel(parent)) break;
        }
    }
    // Called from Tk's handling of an event: whatever script runs meanwhile
    // keeps its result.
    Tcl_InterpState state = Tcl_SaveInterpState(interp_, TCL_OK);
    for (Tk_Window parent : around) {
        for (const std::string& name : children(Tk_PathName(parent))) {
            const Tk_Window child = Tk_NameToWindow(interp_, name.c_str(), parent);
            if (!child || Tk_WindowId(child) == None) continue;
            SetWindowPos(Tk_GetHWND(Tk_WindowId(child)), HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        }
    }
    Tcl_RestoreInterpState(interp_, state);
}

std::vector<std::string> WindowHooks::children(std::string_view path) {
    std::vector<std::string> names;
    int count = 0;
    Tcl_Obj** items = nullptr;
    if (run(interp_, {"winfo", "children", path}) == TCL_OK &&
        Tcl_ListObjGetElements(nullptr, Tcl_GetObjResult(interp_), &count, &items) == TCL_OK) {
        for (Tcl_Obj* item : std::span(items, static_cast<std::size_t>(count))) {
            names.emplace_back(Tcl_GetString(item));
        }
    }
    return names;
}

}  // namespace accessibility::msaa
