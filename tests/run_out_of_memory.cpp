// Loaded ahead of a program (LD_PRELOAD) by the tests of its failures, this
// makes its memory run out. The toolkit's allocations are C, and go on
// working; only the program's C++ allocations fail, in one of two ways:
// - from the start: the first CALCULATOR_TEST_ALLOCATIONS of them succeed,
//   and every one after them throws std::bad_alloc;
// - once, when asked: with CALCULATOR_TEST_FAILING_IN naming a library
//   (part of its file name) and CALCULATOR_TEST_MARKS a file, the signal
//   SIGUSR1 arms a failure, and the next allocation made from that
//   library's own code throws std::bad_alloc; the ones after it succeed
//   again. The file gets a line "armed" once the signal is taken and
//   "failed" once the allocation has failed, for the test to wait for.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

long allowed() {
    static const long count = [] {
        const char* text = std::getenv("CALCULATOR_TEST_ALLOCATIONS");
        return text ? std::atol(text) : -1;
    }();
    return count;
}

long made = 0;

std::atomic<bool> armed = false;

// Appends a line to the marks file; safe in a signal handler.
void mark(const char* line) {
    const char* marks = std::getenv("CALCULATOR_TEST_MARKS");
    if (!marks) return;
    const int file = open(marks, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return;
    [[maybe_unused]] const ssize_t written = write(file, line, std::strlen(line));
    close(file);
}

void arm(int) {
    armed = true;
    mark("armed\n");
}

[[gnu::constructor]] void listen_for_arming() {
    if (std::getenv("CALCULATOR_TEST_FAILING_IN") && std::getenv("CALCULATOR_TEST_MARKS")) {
        std::signal(SIGUSR1, arm);
    }
}

// Whether the code at `caller` lies in the library that is to fail.
bool failing_in(void* caller) {
    Dl_info where{};
    const char* library = std::getenv("CALCULATOR_TEST_FAILING_IN");
    return library && dladdr(caller, &where) && where.dli_fname &&
           std::strstr(where.dli_fname, library);
}

void* allocate(std::size_t size, void* caller) {
    if (allowed() >= 0 && made++ >= allowed()) throw std::bad_alloc();
    if (armed && failing_in(caller) && armed.exchange(false)) {
        mark("failed\n");
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return allocate(size, __builtin_return_address(0)); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
