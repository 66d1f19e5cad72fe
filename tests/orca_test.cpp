// The calculator worked with the real screen reader, Orca, as a blind user
// works it: from the keyboard alone, listening. Orca runs in the test's own
// desktop (orca_session.sh: an X server, a window manager, a D-Bus session
// and the speech server with an audio output that discards), and what it
// says is read from its debug log, where it writes each utterance as a
// "SPEECH OUTPUT" line before it reaches the speech server. The keys are
// real key presses at the X server. Every step waits for what Orca says,
// with a deadline.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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

using namespace std::chrono_literals;

// How long Orca gets to say what a step waits for. It starts in seconds on
// an idle machine and answers a key in a fraction of one, but the test
// machine is shared; the waits end as soon as the words come.
constexpr auto patience = 60s;

using spoken_keys::keypad;

// What Orca says, as it writes it to its debug log. The log is a
// pseudo-terminal, which Python writes to a line at a time (a file or a
// pipe it would fill in blocks, and keep the last lines until it exits).
class Speech {
public:
    Speech() {
        // Every descriptor here is closed on exec: the programs the test
        // starts would otherwise hold them open past their ends.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        grantpt(master_);
        unlockpt(master_);
        path_ = ptsname(master_);
        // The slave kept open here, in raw mode, so that lines come as written.
        slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        tcgetattr(slave_, &mode);
        cfmakeraw(&mode);
        tcsetattr(slave_, TCSANOW, &mode);
        EXPECT_EQ(pipe2(stop_, O_CLOEXEC), 0);
        reader_ = std::thread([this] { read_lines(); });
    }

    ~Speech() {
        close(stop_[1]);  // ends the reader
        reader_.join();
        close(stop_[0]);
        close(slave_);
        close(master_);
    }

    // Where Orca writes its log.
    const std::string& path() const { return path_; }

    // How many utterances have come so far: a mark for waits.
    std::size_t said() {
        std::lock_guard lock(mutex_);
        return utterances_.size();
    }

    // Waits for an utterance after `mark` that `fits`; the mark just after
    // the first that came, or 0 if none did.
    template <class Fits>
    std::size_t wait_for(std::size_t mark, Fits fits) {
        return wait_in(utterances_, mark, fits);
    }

    // As said and wait_for, for the lines Orca shows on a braille display.
    std::size_t shown() {
        std::lock_guard lock(mutex_);
        return braille_.size();
    }
    template <class Fits>
    std::size_t wait_for_braille(std::size_t mark, Fits fits) {
        return wait_in(braille_, mark, fits);
    }

    // The utterances after `mark`, each.
    std::vector<std::string> after(std::size_t mark) {
        std::lock_guard lock(mutex_);
        if (mark >= utterances_.size()) return {};
        return {utterances_.begin() + static_cast<std::ptrdiff_t>(mark), utterances_.end()};
    }

    // The utterances after `mark`, for a failure's message.
    std::string since(std::size_t mark) { return all_since(utterances_, mark); }
    std::string braille_since(std::size_t mark) { return all_since(braille_, mark); }

private:
    template <class Fits>
    std::size_t wait_in(const std::vector<std::string>& lines, std::size_t mark, Fits fits) {
        std::unique_lock lock(mutex_);
        std::size_t found = 0;
        changed_.wait_for(lock, patience, [&] {
            for (std::size_t i = mark; i < lines.size() && !found; ++i) {
                if (fits(lines[i])) found = i + 1;
            }
            return found != 0;
        });
        return found;
    }

    std::string all_since(const std::vector<std::string>& lines, std::size_t mark) {
        std::lock_guard lock(mutex_);
        std::string all;
        for (std::size_t i = mark; i < lines.size(); ++i) all += "'" + lines[i] + "' ";
        return all;
    }

    void read_lines() {
        std::string pending;
        char buffer[4096];
        for (;;) {
            pollfd ready[] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            poll(ready, 2, -1);
            if (ready[1].revents) return;
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) return;
            pending.append(buffer, static_cast<std::size_t>(count));
            std::size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                take(std::string_view(pending).substr(0, end));
                pending.erase(0, end + 1);
            }
        }
    }

    // A line "TIME - SPEECH OUTPUT: 'TEXT'" and the voice, a Python dict or
    // list of them ("{'established': False}", "[{...}]", either after a
    // space or not), gives TEXT.
    void take(std::string_view line) {
        // A line "TIME - BRAILLE LINE:  'TEXT'" gives TEXT.
        constexpr std::string_view braille = "BRAILLE LINE:  '";
        if (const std::size_t start = line.find(braille); start != std::string_view::npos) {
            line.remove_prefix(start + braille.size());
            const std::size_t quote = line.rfind('\'');
            if (quote == std::string_view::npos) return;
            std::lock_guard lock(mutex_);
            braille_.emplace_back(line.substr(0, quote));
            changed_.notify_all();
            return;
        }
        constexpr std::string_view tag = "SPEECH OUTPUT: '";
        const std::size_t start = line.find(tag);
        if (start == std::string_view::npos) return;
        line.remove_prefix(start + tag.size());
        std::size_t quote = 0;
        constexpr std::string_view after_text = " {[\r";
        while ((quote = line.find('\'', quote)) != std::string_view::npos &&
               quote + 1 < line.size() &&
               after_text.find(line[quote + 1]) == std::string_view::npos) {
            ++quote;
        }
        if (quote == std::string_view::npos) return;
        std::lock_guard lock(mutex_);
        utterances_.emplace_back(line.substr(0, quote));
        changed_.notify_all();
    }

    int master_ = -1;
    int slave_ = -1;
    int stop_[2] = {-1, -1};  // closed to end the reader
    std::string path_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> utterances_;
    std::vector<std::string> braille_;
};

// The texts that the speech server hands its voice, after its own handling
// of symbols (at Orca's punctuation level, "-" that does not come before a
// digit is said "dash", a colon before a space "colon", and "0.5" becomes
// "0 .5"): read from the speech server's log, where it writes each text it
// sends the voice's module, as SSML whose marks are left out here.
std::vector<std::string> voiced(const std::filesystem::path& log) {
    std::ifstream file(log);
    std::vector<std::string> texts;
    constexpr std::string_view tag = "Command sent to output module: |<speak>";
    for (std::string line; std::getline(file, line);) {
        const std::size_t start = line.find(tag);
        if (start == std::string::npos) continue;
        std::string text;
        bool in_mark = false;
        for (const char c : std::string_view(line).substr(start + tag.size())) {
            if (c == '<') in_mark = true;
            if (!in_mark) text += c;
            if (c == '>') in_mark = false;
        }
        texts.push_back(text.substr(0, text.rfind('|')));  // "TEXT| (0)"
    }
    return texts;
}

// The user at the calculator: Orca and the program started in the session,
// the keyboard of the X server in hand.
class Orca : public ::testing::Test {
protected:
    void SetUp() override {
        // Orca and the program speak the language of the environment they
        // are started in: English here, whatever the machine's.
        if (language_.empty()) {
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("LANGUAGE");
        }
        x_ = XOpenDisplay(nullptr);
        ASSERT_TRUE(x_) << "no X server";
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(x_, &event, &error, &major, &minor));

        // The speech server writes its sound to ALSA's null device: its
        // default output, a sound server, is missing here and would hold
        // Orca up waiting for it.
        const std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
        std::filesystem::create_directories(config / "speech-dispatcher");
        std::filesystem::create_directories(speech_server_log_.parent_path());
        // Its handling of symbols is Debian's default, and its log keeps the
        // text it gives the voice (voiced).
        std::ofstream(config / "speech-dispatcher" / "speechd.conf")
            << "AudioOutputMethod \"alsa\"\n"
               "AudioALSADevice \"null\"\n"
               "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
               "DefaultModule espeak-ng\n"
               "SymbolsPreproc \"char\"\n"
               "SymbolsPreprocFile \"gender-neutral.dic\"\n"
               "SymbolsPreprocFile \"font-variants.dic\"\n"
               "SymbolsPreprocFile \"symbols.dic\"\n"
               "SymbolsPreprocFile \"emojis.dic\"\n"
               "SymbolsPreprocFile \"orca.dic\"\n"
               "LogLevel 5\n"
               "LogDir \""
            << speech_server_log_.parent_path().string() << "\"\n";

        // A window manager gives the window the focus when it maps, as a
        // desktop does.
        ASSERT_GT(processes_.start("/usr/bin/openbox", {}), 0);
        const std::size_t mark = speech_.said();
        ASSERT_GT(processes_.start("/usr/bin/orca", {"--debug-file=" + speech_.path()}), 0);
        ASSERT_NE(speech_.wait_for(mark, [this](const std::string& s) {
            return s.starts_with(orca_on_);
        }), 0U) << "Orca did not start: " << processes_.read("stdout") << processes_.read("stderr");
    }

    void TearDown() override {
        if (x_) XCloseDisplay(x_);
    }

    // The calculator: the copy that the session gives its user, who may
    // not reach the build (orca_session.sh), or the one built.
    static std::string program() {
        const char* copy = std::getenv("CALCULATOR_PROGRAM");
        return copy && *copy ? copy : CALCULATOR_PROGRAM;
    }

    // Starts the calculator; says whether Orca named its window and then
    // read the display, where the window's focus is until a key has it
    // ("Calculator frame", "0 label" or "0").
    bool start_calculator() {
        const std::size_t mark = speech_.said();
        if (processes_.start(program(), {}) <= 0) return false;
        const std::size_t named =
            heard(mark, [](const std::string& s) { return s.starts_with("Calculator"); });
        return named && heard(named, [](const std::string& s) { return s.starts_with("0"); });
    }

    // One press and release of the key with `keysym`, Shift held if asked.
    void key(KeySym keysym, bool shift = false) {
        const KeyCode shift_key = XKeysymToKeycode(x_, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(x_, keysym);
        if (shift) XTestFakeKeyEvent(x_, shift_key, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        if (shift) XTestFakeKeyEvent(x_, shift_key, False, CurrentTime);
        XFlush(x_);
    }

    // Waits for an utterance after `mark` that `fits`: as Speech::wait_for,
    // keeping what came instead for the failure's message.
    template <class Fits>
    std::size_t heard(std::size_t mark, Fits fits) {
        const std::size_t came = speech_.wait_for(mark, fits);
        if (!came) last_heard_ = speech_.since(mark);
        return came;
    }

    // Whether Orca says `words` exactly after the key; words that end in a
    // digit end in a space too where they reach Orca as a description (see
    // the where am I of GermanOrca), which neither voice nor braille shows.
    bool says(KeySym keysym, std::string_view words, bool shift = false) {
        const std::size_t mark = speech_.said();
        key(keysym, shift);
        return heard(mark, [words](std::string_view s) {
                   if (s.ends_with(' ')) s.remove_suffix(1);
                   return s == words;
               }) != 0;
    }

    // Moves the focus to the key labelled `label` with Tab or Shift+Tab, as
    // a user does, and waits for Orca to name it.
    bool focus(std::string_view label) {
        std::size_t target = 0;
        while (keypad[target].label != label) ++target;
        if (focused_ == target) return true;
        const std::size_t mark = speech_.said();
        for (; focused_ < target; ++focused_) key(XK_Tab);
        for (; focused_ > target; --focused_) key(XK_Tab, true);
        return named(mark, keys_[target].name);
    }

    // Whether Orca named the key `name` after `mark`, as it names a button
    // it comes to: its name first, then its role.
    bool named(std::size_t mark, std::string_view name) {
        return heard(mark, [this, name](const std::string& s) {
                   std::string lower = s;
                   for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                   return s.size() > name.size() && s.starts_with(name) &&
                          !std::isalnum(static_cast<unsigned char>(s[name.size()])) &&
                          lower.find(button_) != std::string::npos;
               }) != 0;
    }

    // Presses the key labelled `label` with the space bar, as a user does
    // once the focus is on it; whether Orca then says `words`.
    bool press(std::string_view label, std::string_view words) {
        return focus(label) && says(XK_space, words);
    }

    Display* x_ = nullptr;
    tk_support::Processes processes_;
    Speech speech_;
    std::size_t focused_ = 0;  // the key with the focus, once the first Tab gave it one
    // The session's language, if not English, and Orca's own words in it
    // for its start and for a button.
    std::string language_;
    std::string_view orca_on_ = "Screen reader on";
    std::string_view button_ = "button";  // in lower case, as found in any case
    std::span<const spoken_keys::SpokenKey> keys_ = keypad;  // their names in it
    const std::filesystem::path speech_server_log_ =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")).parent_path() / "speechd-log" /
        "speech-dispatcher.log";
    std::string last_heard_;   // what came instead, when a wait ran out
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
