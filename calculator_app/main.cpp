// The calculator program: one window, driven by its keys until it is
// closed. It reads no command line; it says something only when it cannot
// start.
#include <exception>
#include <new>

#include "calculator_app/calculator.h"
#include "calculator_app/start_up.h"

int main() {
    // Whatever stops the window from being built ends the program here,
    // said in one line: a failure of the toolkit, running out of memory, or
    // anything else. A key's action never ends up here: each one absorbs
    // its own failures (calculator.cpp).
    try {
        Calculator calculator;
        calculator.mainloop();
    } catch (const StartFailure& failure) {
        start_up::report(failure.what(), failure.detail());
        return 1;
    } catch (const std::bad_alloc&) {
        start_up::report("not enough memory", {});
        return 1;
    } catch (const std::exception& failure) {
        start_up::report(failure.what(), {});
        return 1;
    } catch (...) {
        start_up::report("an unknown failure", {});
        return 1;
    }
    return 0;
}
