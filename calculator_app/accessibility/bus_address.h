// Where the accessibility bus's address is found once a reader listens,
// in libatspi's order, which ATK's bridge follows: the bus the layer
// reaches first is then the one the bridge joins. The launcher's property
// on the X root window counts only in an X session: under XWayland, a root
// window may hold the address of no bus or of another session's.
// Header-only: the ATK module, built apart from the program, uses it too.
#pragma once

#include <string>
#include <utility>

namespace accessibility::bus_address {

enum class Source {
    environment,  // AT_SPI_BUS_ADDRESS
    root_window,  // the AT_SPI_BUS property
    launcher,     // org.a11y.Bus.GetAddress on the session bus
};

struct Found {
    Source source;
    std::string address;  // "" when the launcher is to be asked
};

// From the variables' values (null where unset) and, only in an X session,
// the root window's property (`root_address`: "" where there is none).
template <class RootAddress>
Found find(const char* at_spi_bus_address, const char* display, const char* wayland_display,
           RootAddress&& root_address) {
    if (at_spi_bus_address && *at_spi_bus_address) {
        return {Source::environment, at_spi_bus_address};
    }
    if (display && !wayland_display) {
        std::string address = std::forward<RootAddress>(root_address)();
        if (!address.empty()) return {Source::root_window, std::move(address)};
    }
    return {Source::launcher, ""};
}

}  // namespace accessibility::bus_address
