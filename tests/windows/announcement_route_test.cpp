// Which route says a change of the display on Windows: one route a change,
// so that a reader says it once. Pure, so it runs on every platform.
#include <string_view>

#include <gtest/gtest.h>

#include "calculator_app/accessibility/msaa/announcement_route.h"

namespace {

using accessibility::msaa::announcement_route;
using accessibility::msaa::Route;

// The notification alone where it can be raised, a client listens and
// there are words to say; the live region otherwise.
TEST(AnnouncementRoute, NotificationWhereRaisedAndListenedToElseLiveRegion) {
    struct Case {
        std::string_view system;
        bool raisable;
        bool listening;
        bool has_words;
        Route route;
    };
    constexpr Case cases[] = {
        {"notification raisable, a client listening", true, true, true, Route::notification},
        {"no client listening", true, false, true, Route::live_region},
        {"no notification (before Windows 10 1709, Wine 8)", false, true, true,
         Route::live_region},
        {"no notification, no client", false, false, true, Route::live_region},
        {"a change without words", true, true, false, Route::live_region},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(announcement_route(c.raisable, c.listening, c.has_words), c.route);
    }
}

}  // namespace
