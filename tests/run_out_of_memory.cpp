// Loaded ahead of a program (LD_PRELOAD) by the test of its start-up, this
// makes its memory run out: the first CALCULATOR_TEST_ALLOCATIONS of the
// program's C++ allocations succeed, and every one after them throws
// std::bad_alloc. The toolkit's allocations are C, and go on working.
#include <cstdlib>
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

void* allocate(std::size_t size) {
    if (allowed() >= 0 && made++ >= allowed()) throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
