// For the test programs that run in a desktop session of their own, which a
// script makes for them (accessibility_session.sh, orca_session.sh): they
// switch the session's accessibility on and off, end its accessibility bus,
// start a screen reader and write its speech server's settings, which in any
// other session would be a user's. Before its first test, such a program
// checks for the mark its script leaves, and refuses to run without it.
// Listing the tests (--gtest_list_tests) runs none, and is not refused.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace own_session {

// The mark: the session's own folder, set by the script that made it
// (own_session.sh), with the session's home in it.
inline constexpr const char* marker = "CALCULATOR_TEST_SESSION";

// Where the session's programs write, each a folder within the session's.
inline constexpr const char* homes[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                        "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};

// Why the test may not run in this environment, or "" when it may: the
// mark names an existing folder, and each of `homes` a path within it.
inline std::string refusal() {
    namespace fs = std::filesystem;
    std::string why;
    const auto add = [&why](const std::string& reason) {
        why += (why.empty() ? "" : "; ") + reason;
    };
    std::error_code error;
    fs::path folder;
    if (const char* mark = std::getenv(marker); !mark || !*mark) {
        add(std::string(marker) + " is not set");
    } else if (folder = fs::weakly_canonical(mark, error); error || !fs::is_directory(folder)) {
        add(std::string(marker) + " (" + mark + ") is not a folder");
        folder.clear();
    }
    for (const std::string name : homes) {
        const char* value = std::getenv(name.c_str());
        if (!value || !*value) {
            add(name + " is not set");
            continue;
        }
        if (folder.empty()) continue;
        // Compared part by part: /tmp/ab does not lie within /tmp/a.
        const fs::path path = fs::weakly_canonical(value, error);
        if (error || std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first !=
                         folder.end()) {
            add(name + " (" + value + ") lies outside the session's folder (" + folder.string() +
                ")");
        }
    }
    return why;
}

// The check, run before the first test; `script` makes the session. A
// refusal ends the program with a failure, which nothing takes for tests
// skipped.
class Required : public ::testing::Environment {
public:
    explicit Required(std::string script) : script_(std::move(script)) {}

    void SetUp() override {
        const std::string why = refusal();
        if (why.empty()) return;
        std::cerr << "These tests run only in a desktop session of their own, which " << script_
                  << " makes (ctest runs them through it); refused here: " << why << std::endl;
        std::exit(EXIT_FAILURE);
    }

private:
    std::string script_;
};

// Registers the check for the program's tests, from a namespace-scope
// constant of the test file.
inline ::testing::Environment* require(std::string script) {
    return ::testing::AddGlobalTestEnvironment(new Required(std::move(script)));
}

}  // namespace own_session
