// operator new and delete replaced for the whole test program, in a file
// of their own: where the compiler sees this delete beside an allocation of
// its own library, it takes malloc's free for a mismatch.
#include "tests/windows/running_out_of_memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> memory_runs_out{false};

}  // namespace

RunningOutOfMemory::RunningOutOfMemory() {
    memory_runs_out = true;
}

RunningOutOfMemory::~RunningOutOfMemory() {
    memory_runs_out = false;
}

void* operator new(std::size_t size) {
    if (memory_runs_out) throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
