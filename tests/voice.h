// What a listener hears from a text: the phonemes that the speech
// synthesizer that Debian's screen reader speaks with (espeak-ng) makes of
// it, for tests that check words as heard rather than as written.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace voice {

// espeak-ng's phonemes for `text` (`espeak-ng -q -x`) in the voice of
// `language` ("de"), or its default (English) when none is given. Stress
// marks and pauses are left out, and so are the spaces between words: the
// voice stresses "point" as a word but not in "0.3", pauses at a comma,
// and runs "0 0" together as it does "00". The English "and" counts as its
// weak form, which the voice gives a number ("999" is "nine hundred an'
// ninety-nine") and never the word. A failure to run it fails the test.
// As `spoken`, the text is read as the speech server hands it to the voice,
// in SSML, where the voice reads a number before a full stop at its end as
// an ordinal in some languages ("3." is German "dritte"); as a plain text
// it does not.
enum class Given { plain, spoken };
inline std::string phonemes(std::string_view text, std::string_view language = {},
                            Given given = Given::plain) {
    std::vector<std::string> arguments{"espeak-ng", "-q", "-x"};
    if (!language.empty()) arguments.insert(arguments.end(), {"-v", std::string(language)});
    std::string input(text);
    if (given == Given::spoken) {
        input = "<speak>";
        for (const char c : text) {
            input += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
        }
        input += "</speak>";
        arguments.push_back("-m");
    }
    arguments.insert(arguments.end(), {"--", input});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "no pipe for espeak-ng";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t count; (count = read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(count));
    close(out[0]);
    int status = 0;
    if (error != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "espeak-ng did not read \"" << text << "\" (is it installed?)";
        return {};
    }

    // Pauses are "_" alone or with a mark of their length ("_!", "_:",
    // "_|"); a ":" elsewhere lengthens the sound before it and stays.
    std::string kept;
    for (std::size_t i = 0; i < said.size(); ++i) {
        const char c = said[i];
        if (c == '_') {
            const bool marked = i + 1 < said.size() &&
                                std::string_view("!:|").find(said[i + 1]) != std::string_view::npos;
            if (marked) ++i;
            continue;
        }
        if (std::string_view("',%= \n\t").find(c) == std::string_view::npos) kept += c;
    }
    for (std::size_t at; (at = kept.find("and")) != std::string::npos;) kept.replace(at, 3, "@n");
    return kept;
}

}  // namespace voice
