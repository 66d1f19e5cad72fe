// GLib's main context, served by Tcl's notifier, so that the bridge's and
// the layer's D-Bus traffic runs in the program's one event loop.
#pragma once

#include <map>
#include <vector>

#include <glib.h>
#include <tcl.h>

namespace accessibility::atk {

// The context's descriptors become Tcl file handlers and its next timeout
// Tcl's maximum block time, so that the process sleeps until one of them
// has something; nothing polls. Sources found ready are dispatched from a
// Tcl event, at the event loop's own level, never from inside another
// callback. Once served, the context stays served for the life of the
// process.
class MainContext {
public:
    static MainContext& serve();

private:
    MainContext();

    // Tcl's event source and event, each its own step of GLib's iteration.
    static void setup(ClientData, int flags);
    static void check(ClientData, int flags);
    static int dispatch(Tcl_Event*, int flags);
    static void wake(ClientData, int);

    void prepare();
    void check_ready();
    void watch();

    GMainContext* context_ = g_main_context_default();
    std::vector<GPollFD> fds_ = std::vector<GPollFD>(8);
    int count_ = 0;
    int priority_ = 0;
    bool prepared_ = false;
    bool dispatching_ = false;
    std::map<int, int> watched_;  // descriptor -> Tcl mask
};

}  // namespace accessibility::atk
