// The calculator worked with the real screen reader, Orca, as a blind user
// works it: from the keyboard alone, listening (orca_user.h). Orca runs in
// the test's own desktop (orca_session.sh: an X server, a window manager, a
// D-Bus session and the speech server with an audio output that discards).
// The keys are real key presses at the X server. Every step waits for what
// Orca says, with a deadline.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/orca_user.h"
#include "tests/own_session.h"
#include "tests/processes.h"
#include "tests/spoken_keys.h"
#include "tests/voice.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// They start a screen reader and write its speech server's settings: only
// in a session made for them.
[[maybe_unused]] const auto* const session = own_session::require("tests/orca_session.sh");

using namespace orca_user;
using spoken_keys::keypad;

// The user at the calculator on an X desktop: a window manager gives the
// window the focus when it maps, as a desktop does, and the keys are real
// key presses at the X server.
class Orca : public User {
protected:
    void SetUp() override {
        x_ = XOpenDisplay(nullptr);
        ASSERT_TRUE(x_) << "no X server";
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(x_, &event, &error, &major, &minor));
        ASSERT_GT(processes_.start("/usr/bin/openbox", {}), 0);
        User::SetUp();
    }

    void TearDown() override {
        if (x_) XCloseDisplay(x_);
    }

    // One press and release of the key with `keysym`, Shift held if asked.
    void key(KeySym keysym, bool shift = false) override {
        const KeyCode shift_key = XKeysymToKeycode(x_, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(x_, keysym);
        if (shift) XTestFakeKeyEvent(x_, shift_key, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        if (shift) XTestFakeKeyEvent(x_, shift_key, False, CurrentTime);
        XFlush(x_);
    }

    Display* x_ = nullptr;
};

// The window names itself when it opens, and the keys as Tab and Shift+Tab
// reach them; Orca's own commands work on it: where am I names the key,
// flat review reads the display, whole and as shown.
TEST_F(Orca, NamesTheWindowAndTheKeysAndReadsTheDisplayOnRequest) {
    ASSERT_TRUE(start_calculator()) << "heard " << last_heard_;
    std::size_t mark = speech_.said();
    key(XK_Tab);
    ASSERT_TRUE(named(mark, "all clear")) << "first Tab; heard " << last_heard_;
    EXPECT_TRUE(focus("\u00F7")) << "heard " << last_heard_;
    EXPECT_TRUE(focus("\u232B")) << "Shift+Tab; heard " << last_heard_;
    mark = speech_.said();
    key(XK_KP_Enter);
    EXPECT_TRUE(named(mark, "backspace")) << "where am I; heard " << last_heard_;

    EXPECT_TRUE(press("1", "1")) << "heard " << last_heard_;
    EXPECT_TRUE(press("\u00F7", "divide")) << "heard " << last_heard_;
    EXPECT_TRUE(press("3", "3")) << "heard " << last_heard_;
    EXPECT_TRUE(press("=", "0 point 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3")) << "heard " << last_heard_;
    // The result stays readable when the focus moves on: flat review, from
    // the top row of keys up a line (KP_7, which is KP_Home without Num
    // Lock), reads the display.
    EXPECT_TRUE(focus("AC")) << "heard " << last_heard_;
    EXPECT_TRUE(says(XK_KP_Subtract, "Entering flat review.")) << "heard " << last_heard_;
    EXPECT_TRUE(says(XK_KP_Home, "0.3333333333333333")) << "heard " << last_heard_;
    EXPECT_TRUE(says(XK_KP_Subtract, "Leaving flat review.")) << "heard " << last_heard_;
}

// A calculation is heard key by key: each key's own words, never the whole
// entry again, and the result of "=" as a person reads it, or "Error".
TEST_F(Orca, SaysEachKeyAndTheResultInWords) {
    ASSERT_TRUE(start_calculator()) << "heard " << last_heard_;
    std::size_t mark = speech_.said();
    key(XK_Tab);
    ASSERT_TRUE(named(mark, "all clear")) << "first Tab; heard " << last_heard_;

    // What a user presses, and what Orca says after each key.
    struct Case {
        std::string_view label;
        std::string_view said;
    };
    const Case cases[] = {
        {"2", "2"},           {"\u2212", "minus"}, {"5", "5"},
        {"=", "-3"},          {"AC", "cleared"},   {"1", "1"},
        {"\u00F7", "divide"}, {"0", "0"},          {"=", "Error"},
        {"\u00D7", "times"},  {"\u00D7", "power"}, {"AC", "cleared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(press(c.label, c.said)) << "heard " << last_heard_;
    }

    // After a long entry, one more digit is that digit alone.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(press("9", "9")) << "heard " << last_heard_;
    EXPECT_TRUE(press("9", "9")) << "heard " << last_heard_;
    EXPECT_TRUE(press("\u232B", "deleted 9")) << "heard " << last_heard_;
}

// A result is heard as a person reads it aloud, and a braille display
// shows the same words: what Orca says, and what the speech server gives
// the voice, sound as the reading written out in words (voice.h).
TEST_F(Orca, ReadsAResultAsAPersonDoesAndShowsItAsWrittenInBraille) {
    ASSERT_TRUE(start_calculator()) << "heard " << last_heard_;
    std::size_t mark = speech_.said();
    key(XK_Tab);
    ASSERT_TRUE(named(mark, "all clear")) << "first Tab; heard " << last_heard_;

    struct Case {
        std::vector<std::pair<std::string_view, std::string_view>> keys;  // label, words
        std::string_view heard;
        std::string_view shown;  // on the braille line
    };
    const Case cases[] = {
        {{{"1", "1"}, {"\u00F7", "divide"}, {"3", "3"}},
         "zero point three three three three three three three three three three three three "
         "three three three three",
         "0 point 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3"},
        {{{"AC", "cleared"}, {"0", "0"}, {"\u2212", "minus"}, {"1", "1"}, {"\u00F7", "divide"},
          {"8", "8"}},
         "minus zero point one two five", "-0 point 1 2 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        for (const auto& [label, words] : c.keys)
            ASSERT_TRUE(press(label, words)) << "heard " << last_heard_;
        ASSERT_TRUE(focus("=")) << "heard " << last_heard_;
        const std::string expected = voice::phonemes(c.heard);
        const std::size_t voiced_before = voiced(speech_server_log_).size();
        mark = speech_.said();
        const std::size_t braille_mark = speech_.shown();
        key(XK_space);
        EXPECT_TRUE(heard(mark, [&](const std::string& s) { return voice::phonemes(s) == expected; }))
            << "heard " << last_heard_;
        // A description's final space (says) is a blank cell.
        EXPECT_TRUE(speech_.wait_for_braille(braille_mark, [&](std::string_view line) {
            if (line.ends_with(' ')) line.remove_suffix(1);
            return line == c.shown;
        })) << "shown " << speech_.braille_since(braille_mark);
        // The speech server writes its log as it goes: waited for as Orca is.
        std::vector<std::string> texts;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        bool came = false;
        while (!came && std::chrono::steady_clock::now() < deadline) {
            texts = voiced(speech_server_log_);
            for (std::size_t i = voiced_before; i < texts.size() && !came; ++i)
                came = voice::phonemes(texts[i]) == expected;
            if (!came) std::this_thread::sleep_for(100ms);
        }
        std::string given;
        for (std::size_t i = voiced_before; i < texts.size(); ++i) given += "'" + texts[i] + "' ";
        EXPECT_TRUE(came) << "the voice was given " << given;
    }
}

// A practised user presses a key with the space bar and moves on with Tab
// before the key has done its work (Tk invokes it 100 ms after the space
// bar): the key's word is said once, before the next key is named, and
// stays with the key pressed (where am I on the next key does not say it).
// Tab follows the space bar after as long as the X server is told to hold
// it back.
TEST_F(Orca, AKeysWordIsSaidOnceForItWhenTabFollowsAtOnce) {
    ASSERT_TRUE(start_calculator()) << "heard " << last_heard_;
    std::size_t mark = speech_.said();
    key(XK_Tab);
    ASSERT_TRUE(named(mark, "all clear")) << "first Tab; heard " << last_heard_;

    struct Case {
        std::string_view pressed;  // the key after it in Tab order gets the focus
        unsigned long tab_after_ms;
    };
    const Case cases[] = {{"7", 10}, {"4", 25}, {"1", 40}, {"8", 60}, {"5", 80}};
    const KeyCode space = XKeysymToKeycode(x_, XK_space);
    const KeyCode tab = XKeysymToKeycode(x_, XK_Tab);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressed << ", Tab after " << c.tab_after_ms << " ms");
        ASSERT_TRUE(focus(c.pressed)) << "heard " << last_heard_;
        const std::string_view word = keys_[focused_].name;
        const std::string_view next = keys_[focused_ + 1].name;
        mark = speech_.said();
        XTestFakeKeyEvent(x_, space, True, CurrentTime);
        XTestFakeKeyEvent(x_, space, False, CurrentTime);
        XTestFakeKeyEvent(x_, tab, True, c.tab_after_ms);
        XTestFakeKeyEvent(x_, tab, False, CurrentTime);
        XFlush(x_);
        ++focused_;
        // The word alone, as Orca says a message ("7" or "7.").
        const auto is_word = [word](std::string_view s) {
            if (s.ends_with('.') || s.ends_with(' ')) s.remove_suffix(1);
            return s == word;
        };
        EXPECT_TRUE(named(mark, next)) << "heard " << last_heard_;
        // Where am I, once the word has come: a reader may take up keys
        // before the words still in its queue.
        EXPECT_NE(speech_.wait_for(mark, is_word), 0U) << "heard " << speech_.since(mark);
        const std::size_t asked = speech_.said();
        key(XK_KP_Enter);
        const std::size_t answered = heard(asked, [next](const std::string& s) {
            return s.starts_with(next) && s.find("button") != std::string::npos;
        });
        ASSERT_NE(answered, 0U) << "where am I; heard " << last_heard_;
        const std::vector<std::string> said = speech_.after(mark);
        const std::vector<std::string> before_asked(
            said.begin(), said.begin() + static_cast<std::ptrdiff_t>(asked - mark));
        EXPECT_EQ(std::ranges::count_if(before_asked, is_word), 1)
            << "heard " << speech_.since(mark);
        const auto said_word = std::ranges::find_if(before_asked, is_word);
        const auto named_next = std::ranges::find_if(before_asked, [next](const std::string& s) {
            return s.starts_with(next) && s.find("button") != std::string::npos;
        });
        EXPECT_LT(said_word, named_next) << "heard " << speech_.since(mark);
        const std::string_view answer = said[answered - 1 - mark];
        EXPECT_EQ(answer.find(" " + std::string(word) + "."), answer.npos)
            << "where am I: " << answer;
    }
}

// A practised user types ahead: space, Tab, space, ... at a steady pace,
// each key pressed before the one before it has done its work. Every word
// is said once, after its key's name and before the next key's, however
// far the keys run ahead of what the reader says.
TEST_F(Orca, EachWordIsSaidOnceWithItsKeyWhenTypingAhead) {
    ASSERT_TRUE(start_calculator()) << "heard " << last_heard_;
    std::size_t mark = speech_.said();
    key(XK_Tab);
    ASSERT_TRUE(named(mark, "all clear")) << "first Tab; heard " << last_heard_;

    struct Case {
        std::string_view first;  // pressed, then the three keys after it in Tab order
        unsigned long apart_ms;  // between one key and the next
    };
    const Case cases[] = {{"5", 30}, {"7", 50}, {"4", 80}};
    const KeyCode space = XKeysymToKeycode(x_, XK_space);
    const KeyCode tab = XKeysymToKeycode(x_, XK_Tab);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.first << ", " << c.apart_ms << " ms apart");
        ASSERT_TRUE(focus(c.first)) << "heard " << last_heard_;
        const std::size_t first = focused_;
        const auto name = [this](std::size_t i) { return keys_[i].name; };
        mark = speech_.said();
        for (std::size_t i = 0; i < 4; ++i) {
            if (i > 0) {
                XTestFakeKeyEvent(x_, tab, True, c.apart_ms);
                XTestFakeKeyEvent(x_, tab, False, CurrentTime);
            }
            XTestFakeKeyEvent(x_, space, True, i > 0 ? c.apart_ms : CurrentTime);
            XTestFakeKeyEvent(x_, space, False, CurrentTime);
        }
        XFlush(x_);
        focused_ = first + 3;
        // The word alone, as Orca says a message ("7", "7." or a
        // description's "7 "), and a key named as Orca names a button it
        // comes to.
        const auto is_word = [](std::string_view word) {
            return [word](std::string_view s) {
                if (s.ends_with('.') || s.ends_with(' ')) s.remove_suffix(1);
                return s == word;
            };
        };
        const auto is_name = [this](std::string_view spoken) {
            return [this, spoken](const std::string& s) {
                std::string lower = s;
                for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                return s.size() > spoken.size() && s.starts_with(spoken) &&
                       !std::isalnum(static_cast<unsigned char>(s[spoken.size()])) &&
                       lower.find(button_) != std::string::npos;
            };
        };
        // The last key's word, then where am I, whose answer ends what is
        // counted: a word said again close after is heard before it.
        EXPECT_NE(heard(mark, is_word(name(focused_))), 0U) << "heard " << last_heard_;
        const std::size_t asked = speech_.said();
        key(XK_KP_Enter);
        const std::size_t answered = heard(asked, is_name(name(focused_)));
        ASSERT_NE(answered, 0U) << "where am I; heard " << last_heard_;
        const std::vector<std::string> all = speech_.after(mark);
        const std::vector<std::string> said(
            all.begin(), all.begin() + static_cast<std::ptrdiff_t>(answered - 1 - mark));
        // In the order heard: the first word, then each next key's name
        // (where it is first said) and its word.
        auto word_before = said.begin();  // the word of the key before
        for (std::size_t k = first; k < first + 4; ++k) {
            SCOPED_TRACE(name(k));
            EXPECT_EQ(std::ranges::count_if(said, is_word(name(k))), 1)
                << "heard " << speech_.since(mark);
            auto named_at = said.begin();
            if (k > first) {
                named_at = std::ranges::find_if(said, is_name(name(k)));
                EXPECT_TRUE(named_at != said.end() && named_at > word_before)
                    << "named before the word of the key before it; heard " << speech_.since(mark);
            }
            word_before = std::ranges::find_if(said, is_word(name(k)));
            EXPECT_TRUE(word_before != said.end() && word_before >= named_at)
                << "its word not after its name; heard " << speech_.since(mark);
        }
    }
}

// The keys as a German user meets them, in keypad order.
constexpr spoken_keys::SpokenKey german_keypad[] = {
    {"AC", "alles l\u00F6schen"}, {"\u232B", "R\u00FCcktaste"},
    {"\u00F7", "geteilt durch"},  {"\u00D7", "mal"},
    {"7", "7"},                   {"8", "8"},
    {"9", "9"},                   {"\u2212", "minus"},
    {"4", "4"},                   {"5", "5"},
    {"6", "6"},                   {"+", "plus"},
    {"1", "1"},                   {"2", "2"},
    {"3", "3"},                   {".", "Komma"},
    {"0", "0"},                   {"=", "gleich"},
};

// A desktop in German: Orca and the program started with LANG=de_DE.UTF-8.
// The machine may have no German locale, so the session makes one of its
// own (LOCPATH).
class GermanOrca : public Orca {
protected:
    void SetUp() override {
        const std::filesystem::path locales = std::filesystem::path(std::getenv("HOME")) / "locale";
        std::filesystem::create_directories(locales);
        const pid_t made = processes_.start(
            "/usr/bin/localedef", {"-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()});
        ASSERT_GT(made, 0);
        processes_.exit_status(made, patience);
        ASSERT_TRUE(std::filesystem::exists(locales / "de_DE.UTF-8" / "LC_CTYPE"))
            << "no German locale: " << processes_.read("stderr");
        setenv("LOCPATH", locales.c_str(), 1);
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(name);
        setenv("LANG", "de_DE.UTF-8", 1);
        language_ = "de";
        orca_on_ = "Bildschirmleser an";
        button_ = "knopf";  // Orca 43 says "Druckknopf", Orca 48 "Knopf"
        keys_ = german_keypad;
        Orca::SetUp();
    }
};

// A German user hears the keys' names, what each key did and the result in
// German, the result as a German reads it aloud (through German phonemes).
TEST_F(GermanOrca, SaysTheKeysAndTheResultInGerman) {
    ASSERT_TRUE(start_calculator()) << "heard " << last_heard_;
    std::size_t mark = speech_.said();
    key(XK_Tab);
    ASSERT_TRUE(named(mark, "alles l\u00F6schen")) << "first Tab; heard " << last_heard_;

    struct Case {
        std::string_view label;
        std::string_view said;
    };
    const Case cases[] = {
        {"1", "1"},     {"\u00F7", "geteilt durch"}, {"3", "3"},
        {"\u232B", "gel\u00F6scht, 3"}, {"8", "8"}, {"AC", "alles gel\u00F6scht"},
        {"0", "0"},     {"\u2212", "minus"},          {"1", "1"},
        {"\u00F7", "geteilt durch"}, {"8", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(press(c.label, c.said)) << "heard " << last_heard_;
    }
    ASSERT_TRUE(focus("=")) << "heard " << last_heard_;
    const std::string expected = voice::phonemes("minus null Komma eins zwei f\u00FCnf", "de");
    mark = speech_.said();
    key(XK_space);
    EXPECT_TRUE(heard(mark, [&](const std::string& s) { return voice::phonemes(s, "de") == expected; }))
        << "heard " << last_heard_;

    // Where am I on "=" reads the result again, never its last digit as an
    // ordinal ("fünfte") before the full stop Orca ends a description with;
    // all it says comes before the next key's name.
    const std::string ending = voice::phonemes("null Komma eins zwei f\u00FCnf", "de", voice::Given::spoken);
    mark = speech_.said();
    key(XK_KP_Enter);
    ASSERT_TRUE(named(mark, "gleich")) << "where am I; heard " << last_heard_;
    EXPECT_TRUE(focus("0")) << "heard " << last_heard_;
    for (const std::string& s : speech_.after(mark)) {
        if (s.find("Komma") == std::string::npos) continue;
        EXPECT_TRUE(voice::phonemes(s, "de", voice::Given::spoken).ends_with(ending))
            << "where am I: " << s << ", heard " << voice::phonemes(s, "de", voice::Given::spoken);
    }
}

}  // namespace
