// The session bus as the gate asks it, through libdbus, loaded only when
// the question is asked (linked in, it would cost every start a few
// milliseconds): a private connection of the gate's own, whose end ends
// nothing else, served by Tcl's event loop (a file handler on its socket),
// so that a bus that is slow or never answers leaves the window working.
// What it hears goes to the switch; `heard` is called after each time it
// has heard something, and may not destroy the bus: whoever owns it lets it
// go later (from an idle callback).
#pragma once

#include "calculator_app/accessibility/reader_switch.h"

#include <functional>
#include <memory>
#include <string>

namespace accessibility::reader_switch {

class DbusSessionBus final : public SessionBus {
public:
    // Connected (the socket, at least) and listening for the launcher and
    // its status; none where libdbus or the bus cannot be had.
    static std::unique_ptr<DbusSessionBus> open(const std::string& address,
                                                ReaderSwitch& reader_switch,
                                                std::function<void()> heard);
    ~DbusSessionBus() override;
    DbusSessionBus(const DbusSessionBus&) = delete;
    DbusSessionBus& operator=(const DbusSessionBus&) = delete;

    void ask_status() override;

    struct Connection;  // libdbus's, and what serves it

private:
    explicit DbusSessionBus(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection_;
};

}  // namespace accessibility::reader_switch
