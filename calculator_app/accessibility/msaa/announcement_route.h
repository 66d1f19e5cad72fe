// Which route tells readers of a change of the display, beside its name and
// value changes, which are always raised (a reader that listens to neither
// route still reads the display's text, and one that asks is answered with
// it). One route, so that a reader says each change once: two would have it
// say the key's words and then the display's whole text.
#pragma once

namespace accessibility::msaa {

enum class Route {
    notification,  // UI Automation's notification, with the key's words
    live_region,   // the display's live-region event; a reader reads its text
};

// The notification alone where it can be raised (UIAutomationCore.dll has
// it, from Windows 10 1709) and some UI Automation client listens, with
// words to say; the live region otherwise. Any UI Automation client counts
// as listening, a reader or not, so a reader that listens only to WinEvents
// may then hear neither route (it still has the name and value changes).
constexpr Route announcement_route(bool notification_raisable, bool clients_listening,
                                   bool has_words) {
    return notification_raisable && clients_listening && has_words ? Route::notification
                                                                   : Route::live_region;
}

}  // namespace accessibility::msaa
