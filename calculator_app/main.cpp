// The calculator program: one window, driven by its keys until it is
// closed. It reads no command line; it says something only when it cannot
// start.
#include <cstdio>

#include "calculator_app/calculator.h"

int main() {
    try {
        Calculator calculator;
        calculator.mainloop();
    } catch (const StartFailure& failure) {
        std::fprintf(stderr, "calculator: cannot start: %s\n", failure.what());
        return 1;
    }
    return 0;
}
