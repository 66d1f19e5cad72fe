// The routes by which readers hear a change of the display whatever has
// the focus (readers speak a name change mostly for the element with the
// focus, which is a key, never the display): the display as a polite live
// region (a Dynamic Annotation of its window, and
// EVENT_OBJECT_LIVEREGIONCHANGED, which UI Automation's proxy for MSAA
// passes on), and, where UIAutomationCore.dll has UiaRaiseNotificationEvent
// (Windows 10 1709 on), a UI Automation notification that says the change in
// words. That library is looked up at run time, never linked: the program
// runs the same where it lacks the function. Which of the two says a
// change is announcement_route.h's choice.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <uiautomationcore.h>

#include <string>

#include "calculator_app/accessibility/msaa/com_support.h"

namespace accessibility::msaa {

// UI Automation's notification, from UIAutomationCore.dll where it has it:
// looked up once per process and kept loaded, as UI Automation's own
// threads may still run its code.
class Notifications {
public:
    static const Notifications& get();

    // Whether this system can raise notifications at all.
    bool raisable() const { return raise_ && host_; }
    // Whether some UI Automation client (a reader or not) listens; where
    // the library cannot tell, one is taken to.
    bool listening() const { return !listening_ || listening_(); }

    // Raises a notification with `words` from `window`, on a thread with
    // COM started; whether it was raised. Readers speak it without the focus
    // moving: the most recent at once, cutting off the one before, as each
    // key's effect supersedes the last.
    bool raise(HWND window, const std::wstring& words) const;

private:
    Notifications();

    BOOL(WINAPI* listening_)() = nullptr;
    HRESULT(WINAPI* host_)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* raise_)(IRawElementProviderSimple*, int, int, BSTR, BSTR) = nullptr;
};

// The display as a polite live region (one that waits for the reader to
// finish what it says), where the system can: its window's object is
// annotated, whoever answers for it, so that UI Automation's proxy reports
// the LiveSetting. Needs COM started on the thread, and is let go before
// it ends.
class LiveRegion {
public:
    // Annotates `display`'s window; tried once per window.
    void mark(HWND display);
    // Takes the annotation off `display`'s window before it goes.
    void clear(HWND display);

private:
    HWND tried_ = nullptr;  // the display's window, once annotated or tried
    Held<IAccPropServices> services_;  // while the annotation is on
};

}  // namespace accessibility::msaa
