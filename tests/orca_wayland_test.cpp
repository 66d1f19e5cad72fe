// The calculator worked with the real screen reader, Orca, on a Wayland
// desktop, as a blind user works it (orca_user.h): sway, with the
// calculator, an X program, under XWayland, in a desktop of its own
// (orca_session.sh --wayland). The keys are typed on sway's seat by wtype,
// as a keyboard types them, and reach the window through the compositor.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/orca_user.h"
#include "tests/own_session.h"
#include "tests/processes.h"
#include "tests/voice.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// They start a screen reader and write its speech server's settings: only
// in a session made for them.
[[maybe_unused]] const auto* const session =
    own_session::require("tests/orca_session.sh --wayland");

using namespace orca_user;

class WaylandOrca : public User {
protected:
    void SetUp() override {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(wayland && *wayland) << "not a Wayland session";
        User::SetUp();
    }

    // Typed by wtype, which names keys as X does.
    void key(KeySym keysym, bool shift = false) override {
        std::vector<std::string> words;
        if (shift) words.insert(words.end(), {"-M", "shift"});
        words.insert(words.end(), {"-k", XKeysymToString(keysym)});
        if (shift) words.insert(words.end(), {"-m", "shift"});
        const pid_t typing = typing_.start("/usr/bin/wtype", words);
        if (typing > 0) {
            EXPECT_EQ(typing_.exit_status(typing, patience), 0) << typing_.read("stderr");
        }
    }

    tk_support::Processes typing_;
};

// Orca names the window when it opens and each key that Tab and Shift+Tab
// reach, says a key's word when it is pressed, and the result of "=" as a
// person reads it, which the speech server gives the voice to say so.
TEST_F(WaylandOrca, NamesTheWindowAndTheKeysAndSaysAKeysWordAndTheResult) {
    ASSERT_TRUE(start_calculator()) << "heard " << last_heard_;
    const std::size_t mark = speech_.said();
    key(XK_Tab);
    ASSERT_TRUE(named(mark, "all clear")) << "first Tab; heard " << last_heard_;
    EXPECT_TRUE(press("1", "1")) << "heard " << last_heard_;
    EXPECT_TRUE(press("\u00F7", "divide")) << "Shift+Tab; heard " << last_heard_;
    EXPECT_TRUE(press("3", "3")) << "heard " << last_heard_;
    ASSERT_TRUE(focus("=")) << "heard " << last_heard_;
    const std::size_t voiced_before = voiced(speech_server_log_).size();
    EXPECT_TRUE(says(XK_space, "0 point 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3"))
        << "heard " << last_heard_;
    const std::string heard_as = voice::phonemes(
        "zero point three three three three three three three three three three three three three "
        "three three three");
    std::string given;
    EXPECT_TRUE(voice_given(voiced_before, heard_as, given)) << "the voice was given " << given;
}

}  // namespace
