// GLib's main context on Tcl's notifier: GLib's iteration (prepare, query,
// check, dispatch) split over the steps of Tcl's event source.
#include "calculator_app/accessibility/atk/main_context.h"

#include "calculator_app/c_boundary.h"

#include <algorithm>
#include <span>
#include <utility>

namespace accessibility::atk {

MainContext& MainContext::serve() {
    static MainContext* context = new MainContext;
    return *context;
}

MainContext::MainContext() {
    g_main_context_acquire(context_);
    Tcl_CreateEventSource(setup, check, nullptr);
}

// Before Tcl waits. A setup that fails has Tcl come back at once, to
// prepare the context again.
void MainContext::setup(ClientData, int flags) {
    if (!(flags & TCL_FILE_EVENTS)) return;
    c_boundary::run([] { serve().prepare(); },
                    []() noexcept {
                        Tcl_Time now{0, 0};
                        Tcl_SetMaxBlockTime(&now);
                    });
}

// After Tcl has waited.
void MainContext::check(ClientData, int flags) {
    if (!(flags & TCL_FILE_EVENTS)) return;
    c_boundary::run([] { serve().check_ready(); });
}

// The Tcl event that dispatches; later, with the file events, if Tcl is
// not serving those now. A dispatch that fails is done with.
int MainContext::dispatch(Tcl_Event*, int flags) {
    if (!(flags & TCL_FILE_EVENTS)) return 0;
    c_boundary::run([] {
        MainContext& self = serve();
        if (self.dispatching_) {
            self.dispatching_ = false;
            g_main_context_dispatch(self.context_);
        }
    });
    return 1;
}

// The file handlers only wake Tcl up; the check reads the descriptors.
void MainContext::wake(ClientData, int) {}

// Which descriptors to watch, and for how long at most.
void MainContext::prepare() {
    if (dispatching_) {  // checked, not yet dispatched
        Tcl_Time now{0, 0};
        Tcl_SetMaxBlockTime(&now);
        return;
    }
    const gboolean ready = g_main_context_prepare(context_, &priority_);
    int timeout = -1;
    for (;;) {
        count_ = g_main_context_query(context_, priority_, &timeout, fds_.data(),
                                      static_cast<int>(fds_.size()));
        if (static_cast<std::size_t>(count_) <= fds_.size()) break;
        fds_.resize(static_cast<std::size_t>(count_));
    }
    watch();
    prepared_ = true;
    if (ready) timeout = 0;
    if (timeout >= 0) {
        Tcl_Time limit{timeout / 1000, (timeout % 1000) * 1000};
        Tcl_SetMaxBlockTime(&limit);
    }
}

// Whether a source is ready, read without waiting; if one is, the Tcl
// event that dispatches it is queued.
void MainContext::check_ready() {
    if (!prepared_) return;
    prepared_ = false;
    g_poll(fds_.data(), static_cast<guint>(count_), 0);
    if (!g_main_context_check(context_, priority_, fds_.data(), count_)) return;
    dispatching_ = true;
    auto* event = reinterpret_cast<Tcl_Event*>(Tcl_Alloc(sizeof(Tcl_Event)));
    event->proc = dispatch;
    Tcl_QueueEvent(event, TCL_QUEUE_TAIL);
}

namespace {

// The Tcl mask that wakes Tcl up for a descriptor's GLib events.
int tcl_mask(const GPollFD& fd) {
    int mask = 0;
    if (fd.events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) mask |= TCL_READABLE;
    if (fd.events & G_IO_OUT) mask |= TCL_WRITABLE;
    if (fd.events & G_IO_PRI) mask |= TCL_EXCEPTION;
    return mask;
}

}  // namespace

// Makes the Tcl file handlers those of the descriptors just queried. They
// mostly stay as they were from one wait to the next, which is then found
// out without allocating anything.
void MainContext::watch() {
    const std::span queried(fds_.data(), static_cast<std::size_t>(count_));
    const auto unchanged = [&] {
        for (const auto& [fd, mask] : watched_) {
            int wanted = 0;
            for (const GPollFD& poll : queried) {
                if (poll.fd == fd) wanted |= tcl_mask(poll);
            }
            if (wanted != mask) return false;
        }
        return std::ranges::all_of(
            queried, [&](const GPollFD& poll) { return watched_.contains(poll.fd); });
    };
    if (unchanged()) return;
    std::map<int, int> wanted;  // descriptor -> Tcl mask
    for (const GPollFD& fd : queried) wanted[fd.fd] |= tcl_mask(fd);
    for (const auto& [fd, mask] : watched_) {
        if (!wanted.contains(fd)) Tcl_DeleteFileHandler(fd);
    }
    for (const auto& [fd, mask] : wanted) {
        const auto known = watched_.find(fd);
        if (known == watched_.end() || known->second != mask) {
            Tcl_CreateFileHandler(fd, mask, wake, nullptr);
        }
    }
    watched_ = std::move(wanted);
}

}  // namespace accessibility::atk
