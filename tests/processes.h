// Starting the built programs as a user starts them, for the tests that
// watch the program from outside (POSIX processes).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace tk_support {

// Programs started as a user starts them, with standard input from
// /dev/null and standard output and error to files of their own; those
// still running at the end are killed, and the files removed.
class Processes {
public:
    // The folder's name is made unique by mkdtemp, not by the process's
    // id: a test in a process namespace of its own has the same small id
    // as one in another namespace, and the two would share one folder, and
    // remove it under each other.
    Processes() {
        std::string name = ::testing::TempDir() + "calculator_test.XXXXXX";
        EXPECT_TRUE(mkdtemp(name.data())) << "cannot make a folder from " << name;
        output_ = name;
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

    // The folder of those files, for others a test needs; removed at the end.
    const std::filesystem::path& folder() const { return output_; }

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
