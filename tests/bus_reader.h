// Shared by the tests that read the running program as a screen reader does,
// through the accessibility bus (libatspi), in a session of their own
// (accessibility_session.sh, on X or on Wayland): libatspi's objects and
// strings held safely, waits with a deadline, the session's side of a reader
// (its accessibility switches, the bus and its registry) and what the
// program holds open, read from /proc.
#pragma once

#include <atspi/atspi.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace bus_reader {

using namespace std::chrono_literals;

// How long the program and the buses get to do what a test waits for;
// generous, because the waits end as soon as the state is reached.
constexpr auto patience = 20s;

// A GObject reference of libatspi's, dropped at the end of its scope.
template <class T>
class Ref {
public:
    explicit Ref(T* object = nullptr) : object_(object) {}
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() {
        if (object_) g_object_unref(object_);
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_;
};

using Accessible = Ref<AtspiAccessible>;

// Runs GLib's main context, which delivers libatspi's events, until `done`
// holds or patience runs out; says whether it held.
template <class Condition>
inline bool wait_for(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// A string of libatspi's, freed here; "" for none.
inline std::string take(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

inline std::string name_of(AtspiAccessible* accessible) {
    atspi_accessible_clear_cache(accessible);  // names change; read the new one
    return take(atspi_accessible_get_name(accessible, nullptr));
}

inline std::vector<Accessible> children_of(AtspiAccessible* accessible) {
    std::vector<Accessible> children;
    const gint count = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < count; ++i)
        children.emplace_back(atspi_accessible_get_child_at_index(accessible, i, nullptr));
    return children;
}

inline bool has_state(AtspiAccessible* accessible, AtspiStateType state) {
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), state);
}

// The whole text of a text object.
inline std::string text_of(AtspiAccessible* accessible) {
    Ref<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    return text ? take(atspi_text_get_text(text.get(), 0, -1, nullptr)) : "<no text>";
}

// One call on a bus, its reply dropped; a failure fails the test.
inline void call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
          const char* method, GVariant* parameters, GVariant** reply = nullptr) {
    GError* error = nullptr;
    GVariant* result =
        g_dbus_connection_call_sync(bus, name, path, interface, method, parameters, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, &error);
    ASSERT_TRUE(result) << method << ": " << error->message;
    if (reply) {
        *reply = result;
    } else {
        g_variant_unref(result);
    }
}

// The session's side of a reader: accessibility switched on or off, and the
// accessibility bus with its registry started, each as a reader starts them
// (D-Bus activation starts the bus launcher on the first call).
class Session {
public:
    Session() {
        GError* error = nullptr;
        bus_ = Ref<GDBusConnection>(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        EXPECT_TRUE(bus_) << "no session bus: " << (error ? error->message : "");
        if (error) g_error_free(error);
    }

    ~Session() {
        if (reading_) atspi_exit();
    }

    // Accessibility as a whole, as the desktop's settings switch it.
    void switch_accessibility(bool on) { switch_status("IsEnabled", on); }

    // The screen reader, as a reader switches it when it starts or ends.
    void switch_screen_reader(bool on) { switch_status("ScreenReaderEnabled", on); }

    // The launcher starts the bus and writes its address on the root window;
    // the registry is started on it. libatspi is started afterwards, to read
    // that address.
    void start_bus() {
        GVariant* reply = nullptr;
        call(bus_.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
             &reply);
        ASSERT_TRUE(reply);
        const gchar* address = nullptr;
        g_variant_get(reply, "(&s)", &address);
        GError* error = nullptr;
        accessibility_bus_ = Ref<GDBusConnection>(g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error));
        g_variant_unref(reply);
        ASSERT_TRUE(accessibility_bus_) << error->message;
        call(accessibility_bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus", "StartServiceByName",
             g_variant_new("(su)", "org.a11y.atspi.Registry", 0u));
        ASSERT_EQ(atspi_init(), 0);
        reading_ = true;
    }

    // Ends the bus launcher, as when the session's accessibility goes away;
    // the launcher ends the accessibility bus with it.
    void stop_bus() {
        GVariant* reply = nullptr;
        call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "GetConnectionUnixProcessID", g_variant_new("(s)", "org.a11y.Bus"), &reply);
        ASSERT_TRUE(reply);
        guint32 launcher = 0;
        g_variant_get(reply, "(u)", &launcher);
        g_variant_unref(reply);
        ASSERT_EQ(kill(static_cast<pid_t>(launcher), SIGTERM), 0);
    }

    // The unique name on the session bus of a connection of the process, or
    // "" while it has none.
    std::string connection_of(pid_t pid) {
        GVariant* names = nullptr;
        call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "ListNames", nullptr, &names);
        if (!names) return "";
        GVariantIter* iterator = nullptr;
        const gchar* name = nullptr;
        std::string found;
        g_variant_get(names, "(as)", &iterator);
        while (found.empty() && g_variant_iter_next(iterator, "&s", &name)) {
            if (name[0] != ':') continue;
            GVariant* process = g_dbus_connection_call_sync(
                bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus", "GetConnectionUnixProcessID", g_variant_new("(s)", name),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, nullptr);
            if (!process) continue;  // gone meanwhile
            guint32 id = 0;
            g_variant_get(process, "(u)", &id);
            g_variant_unref(process);
            if (static_cast<pid_t>(id) == pid) found = name;
        }
        g_variant_iter_free(iterator);
        g_variant_unref(names);
        return found;
    }

    // Whether the process has a connection of its own on the session bus.
    bool connected(pid_t pid) { return !connection_of(pid).empty(); }

    // Pings a connection, which every D-Bus library answers by itself when
    // its program hands it what came in: the answer says that the program
    // has taken in everything that reached it before the ping.
    bool ping(const std::string& name) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus_.get(), name.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
            G_DBUS_CALL_FLAGS_NONE, std::chrono::milliseconds(patience).count(), nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        return reply != nullptr;
    }

private:
    void switch_status(const char* property, bool on) {
        call(bus_.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
             g_variant_new("(ssv)", "org.a11y.Status", property, g_variant_new_boolean(on)));
    }

    Ref<GDBusConnection> bus_;
    Ref<GDBusConnection> accessibility_bus_;
    bool reading_ = false;  // libatspi started
};

// The application of this name on the accessibility bus, or none.
inline Accessible find_application(std::string_view name) {
    Accessible desktop(atspi_get_desktop(0));
    for (Accessible& application : children_of(desktop.get())) {
        if (application && name_of(application.get()) == name) return std::move(application);
    }
    return Accessible();
}

inline Accessible find_calculator() { return find_application("calculator"); }
// The program's threads and open sockets, and whether it has loaded ATK's
// bridge and the program's accessibility module, from /proc.
struct Connections {
    int threads = 0;
    int sockets = 0;
    bool bridge = false;
    bool module = false;
};

inline Connections connections_of(pid_t pid) {
    namespace fs = std::filesystem;
    const fs::path process = "/proc/" + std::to_string(pid);
    Connections found;
    for (const auto& task : fs::directory_iterator(process / "task")) {
        (void)task;
        ++found.threads;
    }
    for (const auto& fd : fs::directory_iterator(process / "fd")) {
        std::error_code error;
        if (fs::read_symlink(fd.path(), error).string().starts_with("socket:")) ++found.sockets;
    }
    std::ifstream maps(process / "maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("libatk-bridge") != std::string::npos) found.bridge = true;
        if (line.find("accessibility-atk") != std::string::npos) found.module = true;
    }
    return found;
}

}  // namespace bus_reader
