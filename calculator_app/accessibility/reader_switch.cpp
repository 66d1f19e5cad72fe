/*
 * Works out, from the environment and then from what the session bus reports, whether
 * accessibility support is to be loaded. Environment::read gathers two switches and a bus address,
 * and ReaderSwitch turns them into a first verdict. Only "unasked" lets ask() put the question;
 * replies, changes and news of the launcher then move the verdict, and calls that do not fit the
 * current one are ignored. Nothing here leaves "load" or "silent" once reached.
 */
#include "calculator_app/accessibility/reader_switch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace accessibility::reader_switch {

namespace {

// A path as a D-Bus address writes it: bytes outside this set escaped.
std::string escaped(std::string_view path) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : path) {
        // Unsigned, so that a byte above 0x7f shifts to an index from 0 to 15 where char is
        // signed. A space (0x20) becomes "%20".
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("-_/.\\*").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
    }
    return out;
}

}  // namespace

Environment Environment::read(
    const std::function<std::optional<std::string>(const char* name)>& variable,
    const std::function<bool(const std::string& path)>& own_socket) {
    Environment environment;
    environment.switched_off = variable("NO_AT_BRIDGE") == "1";
    environment.always_on = variable(always_on_variable) == "1";
    // A non-empty address settles the matter: an "autolaunch:" one leaves session_bus empty, and
    // the runtime folder's socket is not tried instead.
    if (const auto address = variable("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) {
        if (!address->starts_with("autolaunch:")) environment.session_bus = *address;
    } else if (const auto runtime = variable("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
        const std::string path = *runtime + "/bus";
        if (own_socket(path)) environment.session_bus = "unix:path=" + escaped(path);
    }
    return environment;
}

Environment Environment::read() {
    return read(
        [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            if (!value) return std::nullopt;
            return value;
        },
        [](const std::string& path) {
            struct stat status {};
            return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
                   status.st_uid == getuid();
        });
}

const char* name_of(Verdict verdict) {
    switch (verdict) {
        case Verdict::silent: return "silent";
        case Verdict::unasked: return "unasked";
        case Verdict::asking: return "asking";
        case Verdict::no_launcher: return "no launcher";
        case Verdict::off: return "off";
        case Verdict::load: return "load";
    }
    return "?";
}

// The order matters: switched_off wins over always_on, and always_on needs no bus.
ReaderSwitch::ReaderSwitch(const Environment& environment)
    : verdict_(environment.switched_off          ? Verdict::silent
               : environment.always_on           ? Verdict::load
               : environment.session_bus.empty() ? Verdict::silent
                                                 : Verdict::unasked) {}

void ReaderSwitch::ask(SessionBus& bus) {
    if (verdict_ != Verdict::unasked) return;
    bus_ = &bus;
    // Set before the question goes out, as answered() drops a reply that finds any other verdict.
    verdict_ = Verdict::asking;
    bus.ask_status();
}

void ReaderSwitch::answered(const std::optional<Properties>& status) {
    if (verdict_ != Verdict::asking) return;
    // No status, or one with neither switch on, stays "off"; decide() can only raise it to "load".
    verdict_ = Verdict::off;
    if (status) decide(*status);
}

void ReaderSwitch::launcher_missing() {
    if (verdict_ == Verdict::asking) verdict_ = Verdict::no_launcher;
}

void ReaderSwitch::changed(const Properties& status) {
    // A change can come before the reply: it is the newer word.
    if (verdict_ == Verdict::asking || verdict_ == Verdict::no_launcher ||
        verdict_ == Verdict::off) {
        // With neither switch on the verdict stays as it was, so while "asking" the reply still
        // counts.
        decide(status);
    }
}

void ReaderSwitch::launcher_appeared() {
    if (verdict_ != Verdict::no_launcher && verdict_ != Verdict::off) return;
    verdict_ = Verdict::asking;
    // bus_ is set by now, since both verdicts let through are reached only after ask(); the bus
    // must still be alive.
    bus_->ask_status();
}

void ReaderSwitch::lost() {
    if (verdict_ != Verdict::load) verdict_ = Verdict::silent;
}

// Either switch on is enough; a value that is no boolean switches nothing.
void ReaderSwitch::decide(const Properties& status) {
    for (const Property& property : status) {
        if ((property.name == "IsEnabled" || property.name == "ScreenReaderEnabled") &&
            property.value == true) {
            verdict_ = Verdict::load;
        }
    }
}

}  // namespace accessibility::reader_switch
