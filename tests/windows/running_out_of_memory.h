// A failure switch for the program's memory in a test program that links
// the window: while a RunningOutOfMemory lives, every C++ allocation of the
// program throws std::bad_alloc, as when memory runs out. Tcl's, Tk's and
// the system's allocations are C, and go on working. (On Linux a library
// loaded ahead of the program does this from outside; the Windows tests
// run the window in their own process instead, under Wine.)
#pragma once

class RunningOutOfMemory {
public:
    RunningOutOfMemory();
    ~RunningOutOfMemory();
    RunningOutOfMemory(const RunningOutOfMemory&) = delete;
    RunningOutOfMemory& operator=(const RunningOutOfMemory&) = delete;
};
