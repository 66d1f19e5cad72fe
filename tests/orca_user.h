// Shared by the tests that work the calculator with the real screen reader,
// Orca, as a blind user works it: from the keyboard alone, listening, on a
// desktop of its own (orca_session.sh, on X or on Wayland). What Orca says
// is read from its debug log, where it writes each utterance as a "SPEECH
// OUTPUT" line before it reaches the speech server (Speech), and what the
// speech server gives its voice from the server's own log (voiced). Every
// step waits for what Orca says, with a deadline. Each desktop's fixture
// derives from User, with its own keyboard.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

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

#include "tests/processes.h"
#include "tests/spoken_keys.h"
#include "tests/voice.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace orca_user {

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
inline std::vector<std::string> voiced(const std::filesystem::path& log) {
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
// a keyboard in hand, which the desktop's own fixture gives (key).
class User : public ::testing::Test {
protected:
    void SetUp() override {
        // Orca and the program speak the language of the environment they
        // are started in: English here, whatever the machine's.
        if (language_.empty()) {
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("LANGUAGE");
        }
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

        const std::size_t mark = speech_.said();
        ASSERT_GT(processes_.start("/usr/bin/orca", {"--debug-file=" + speech_.path()}), 0);
        ASSERT_NE(speech_.wait_for(mark, [this](const std::string& s) {
            return s.starts_with(orca_on_);
        }), 0U) << "Orca did not start: " << processes_.read("stdout") << processes_.read("stderr");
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
    virtual void key(KeySym keysym, bool shift = false) = 0;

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

    // Waits until the speech server has given its voice a text that sounds
    // as `expected` (voice::phonemes) among those it gave after the first
    // `before`; says whether it came, and leaves all of them in `given`.
    bool voice_given(std::size_t before, const std::string& expected, std::string& given) {
        // The speech server writes its log as it goes: waited for as Orca is.
        std::vector<std::string> texts;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        bool came = false;
        while (!came && std::chrono::steady_clock::now() < deadline) {
            texts = voiced(speech_server_log_);
            for (std::size_t i = before; i < texts.size() && !came; ++i)
                came = voice::phonemes(texts[i]) == expected;
            if (!came) std::this_thread::sleep_for(100ms);
        }
        given.clear();
        for (std::size_t i = before; i < texts.size(); ++i) given += "'" + texts[i] + "' ";
        return came;
    }

    // Presses the key labelled `label` with the space bar, as a user does
    // once the focus is on it; whether Orca then says `words`.
    bool press(std::string_view label, std::string_view words) {
        return focus(label) && says(XK_space, words);
    }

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

}  // namespace orca_user
