// Shared by the window tests: the keypad as a user sees it; reading and
// driving the real window through Tcl commands given as their words, Tcl
// lists, and the keys found by their labels; and starting the built
// programs as a user starts them.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tcl.h>

extern char** environ;

namespace tk_support {

// Each key by its label: what it appends to the entry ('\0' for the keys
// that do not append), its cell and span in the keypad's grid, and whether
// it is drawn in the operator colours.
struct KeyFacts {
    std::string_view label;
    char inserts;
    int row, column, span;
    bool is_operator;
};

inline constexpr KeyFacts kKeypad[] = {
    {"AC", '\0', 0, 0, 1, false},
    {"\u232B", '\0', 0, 1, 1, false},  // erase to the left
    {"\u00F7", '/', 0, 2, 1, true},     // division sign
    {"\u00D7", '*', 0, 3, 1, true},     // multiplication sign
    {"7", '7', 1, 0, 1, false},
    {"8", '8', 1, 1, 1, false},
    {"9", '9', 1, 2, 1, false},
    {"\u2212", '-', 1, 3, 1, true},     // minus sign
    {"4", '4', 2, 0, 1, false},
    {"5", '5', 2, 1, 1, false},
    {"6", '6', 2, 2, 1, false},
    {"+", '+', 2, 3, 1, true},
    {"1", '1', 3, 0, 1, false},
    {"2", '2', 3, 1, 1, false},
    {"3", '3', 3, 2, 1, false},
    {".", '.', 3, 3, 1, false},
    {"0", '0', 4, 0, 1, false},
    {"=", '\0', 4, 1, 2, true},
};

// Runs one Tcl command given as its words and returns its result; a
// command that fails fails the test.
inline std::string tcl(Tcl_Interp* interp, std::initializer_list<std::string_view> words) {
    std::vector<Tcl_Obj*> objects;
    for (std::string_view word : words) {
        objects.push_back(Tcl_NewStringObj(word.data(), static_cast<int>(word.size())));
        Tcl_IncrRefCount(objects.back());
    }
    const int code =
        Tcl_EvalObjv(interp, static_cast<int>(objects.size()), objects.data(), TCL_EVAL_GLOBAL);
    for (Tcl_Obj* object : objects) Tcl_DecrRefCount(object);
    EXPECT_EQ(code, TCL_OK) << Tcl_GetStringResult(interp);
    return Tcl_GetStringResult(interp);
}

inline std::vector<std::string> elements(Tcl_Interp* interp, const std::string& list) {
    int count = 0;
    const char** items = nullptr;
    if (Tcl_SplitList(interp, list.c_str(), &count, &items) != TCL_OK) {
        ADD_FAILURE() << "not a list: " << list;
        return {};
    }
    std::vector<std::string> result(items, items + count);
    Tcl_Free(reinterpret_cast<char*>(items));
    return result;
}

// The path name of the key with this label, found as a user finds it.
inline std::string key_path(Tcl_Interp* interp, std::string_view label) {
    for (const std::string& child :
         elements(interp, tcl(interp, {"winfo", "children", ".keypad"}))) {
        if (tcl(interp, {child, "cget", "-text"}) == label) return child;
    }
    ADD_FAILURE() << "no key labelled " << label;
    return ".";
}

// Programs started as a user starts them, with standard input from
// /dev/null and standard output and error to files of their own; those
// still running at the end are killed, and the files removed.
class Processes {
public:
    Processes()
        : output_(std::filesystem::path(::testing::TempDir()) /
                  ("calculator_test." + std::to_string(getpid()))) {
        std::filesystem::create_directories(output_);
    }

    ~Processes() {
        for (pid_t pid : started_) {
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        std::filesystem::remove_all(output_);
    }

    Processes(const Processes&) = delete;
    Processes& operator=(const Processes&) = delete;

    // Starts a program; without DISPLAY in its environment when
    // with_display is false. -1 when it cannot be started.
    pid_t start(const std::string& program, const std::vector<std::string>& arguments,
                bool with_display = true) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** variable = environ; *variable; ++variable) {
            if (with_display || std::string_view(*variable).substr(0, 8) != "DISPLAY=")
                envp.push_back(*variable);
        }
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (output_ / "stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (output_ / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int error =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0) << "cannot start " << program;
        if (error == 0) started_.push_back(pid);
        return error == 0 ? pid : -1;
    }

    // The exit status, or nothing if the program is still running once
    // `patience` has passed.
    std::optional<int> exit_status(pid_t pid, std::chrono::steady_clock::duration patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    // What the program started last wrote to "stdout" or "stderr": each
    // start begins both files anew.
    std::string read(const char* name) const {
        std::ifstream file(output_ / name);
        return {std::istreambuf_iterator<char>(file), {}};
    }

private:
    std::filesystem::path output_;
    std::vector<pid_t> started_;
};

}  // namespace tk_support
