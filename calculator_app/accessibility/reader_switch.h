// Whether a screen reader is listening on a Linux desktop, decided as the
// desktop says it: the bus launcher's org.a11y.Status on the session bus
// (IsEnabled or ScreenReaderEnabled), as Qt asks before it loads its bridge.
// Whether an accessibility bus merely exists says nothing: desktops start
// one at login for everyone, and on Wayland its address is on no root
// window. Nothing here talks to a bus or to Tk, so that the decision can be
// driven by a bus of a test's own; the gate (gate_x11.cpp) feeds it what
// the session bus says (session_bus_dbus.cpp).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace accessibility::reader_switch {

// What the environment says, read once at start.
struct Environment {
    bool switched_off = false;  // NO_AT_BRIDGE=1, which every ATK toolkit honours
    // An assistive tool that never sets the status asked for the layer
    // anyway (always_on_variable=1): no question is asked.
    bool always_on = false;
    std::string session_bus;  // its address, "" where there is none to ask

    // Read through `variable` (a name's value, or none) and `own_socket`
    // (whether a path is a socket of this user's, where libdbus and GLib
    // look for the session bus when no address is given). A session bus
    // that would have to be launched for the program ("autolaunch:") is
    // none: the program starts no bus.
    static Environment read(
        const std::function<std::optional<std::string>(const char* name)>& variable,
        const std::function<bool(const std::string& path)>& own_socket);
    static Environment read();  // the program's own
};

inline constexpr const char* always_on_variable = "CALCULATOR_ACCESSIBILITY_ALWAYS_ON";

// The status's properties as a reply or a change carries them: each name,
// with its value where that is a boolean.
struct Property {
    std::string name;
    std::optional<bool> value;
};
using Properties = std::vector<Property>;

// Where the question goes. The answer comes back through the switch's
// `answered`, `launcher_missing` or `lost`.
class SessionBus {
public:
    virtual ~SessionBus() = default;
    // Asks org.a11y.Bus for all of org.a11y.Status, without having the bus
    // start the launcher: a session without one keeps the program silent.
    virtual void ask_status() = 0;
};

enum class Verdict {
    silent,       // switched off, nothing to ask, or the session bus gone: for good
    unasked,      // the session bus is to be asked once the window is mapped
    asking,       // the question is out, unanswered (a slow bus stays here)
    no_launcher,  // no launcher on the session bus: waiting for one to appear
    off,          // answered off, or nonsense: following the status's changes
    load,         // switched on: the layer is to be loaded (for good)
};

const char* name_of(Verdict verdict);

class ReaderSwitch {
public:
    explicit ReaderSwitch(const Environment& environment);

    Verdict verdict() const { return verdict_; }

    // The session bus is reached: the question goes out.
    void ask(SessionBus& bus);
    // The reply to the question: the properties, or none for a reply that
    // makes no sense (an error, another type).
    void answered(const std::optional<Properties>& status);
    // The reply to the question was that no one owns org.a11y.Bus.
    void launcher_missing();
    // The status changed (PropertiesChanged): only the changed properties.
    void changed(const Properties& status);
    // A launcher took org.a11y.Bus (NameOwnerChanged). It announces no
    // change for a switch that was on when it started, so it is asked.
    void launcher_appeared();
    // The session bus could not be reached, or went away.
    void lost();

private:
    void decide(const Properties& status);

    Verdict verdict_;
    SessionBus* bus_ = nullptr;
};

}  // namespace accessibility::reader_switch
