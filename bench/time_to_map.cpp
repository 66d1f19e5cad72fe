// One timed start of a program that opens a window titled "Calculator":
// the time from just before it is started to the MapNotify of its window,
// then its resident memory once it has been idle for a while. Every
// window made at the root's level is watched from its creation, so the
// map is seen whether or not a window manager (XWayland's, under a
// Wayland compositor) frames it. Prints "MILLISECONDS KIB" and ends the
// program.
//
// Usage: time_to_map SETTLE_MS PROGRAM [ARGUMENTS...]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

bool titled(Display* x, Window window) {
    char* name = nullptr;
    const bool found = XFetchName(x, window, &name) && name && std::string_view(name) == "Calculator";
    if (name) XFree(name);
    return found;
}

long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: time_to_map SETTLE_MS PROGRAM [ARGUMENTS...]\n");
        return 64;
    }
    const auto settle = std::chrono::milliseconds(std::atol(argv[1]));
    Display* x = XOpenDisplay(nullptr);
    if (!x) return 69;
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) return 69;
    for (;;) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type == CreateNotify) {
            // Its own map is reported to whoever selects it on the window.
            XSelectInput(x, event.xcreatewindow.window, StructureNotifyMask);
            XWindowAttributes attributes{};
            XGetWindowAttributes(x, event.xcreatewindow.window, &attributes);
            if (attributes.map_state != IsUnmapped && titled(x, event.xcreatewindow.window)) break;
        } else if (event.type == MapNotify && titled(x, event.xmap.window)) {
            break;
        }
    }
    const std::chrono::duration<double, std::milli> mapped =
        std::chrono::steady_clock::now() - start;
    std::this_thread::sleep_for(settle);
    std::printf("%.1f %ld\n", mapped.count(), resident_kib(pid));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(x);
    return 0;
}
