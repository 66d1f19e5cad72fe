// How a layer comes to be on: the status read and followed on the session
// bus, and the accessibility bus reached without waiting for it; then the
// events that readers listen to, followed on that bus (registry.cpp).
#pragma once

#include <string>
#include <vector>

#include <gio/gio.h>

namespace accessibility::atk {

class AtkLayer;

class BusConnection {
public:
    // 3. Starts by asking for the status, if there is a session bus to ask.
    explicit BusConnection(AtkLayer& layer);
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;
    // Cancels what it asked for and lets both buses go.
    ~BusConnection();

    // The events readers listen to, one entry each, in the registry's own
    // spelling ("Object:Announcement:").
    const std::vector<std::string>& listened() const { return listened_; }

private:
    // Each state waits for one thing; a step that fails leaves the state as
    // it is, and only `following_status` is ever moved on by what comes
    // later (the status switched on).
    enum class State {
        off,               // 3. no session bus to ask: nothing will happen
        reaching_session,  // 3. connecting to the session bus
        following_status,  // 3. the status asked for and followed, until it says on
        finding_address,   // 4. accessibility is on; the bus launcher asked where its bus is
        reaching_bus,      // 4. connecting to that bus, which must answer
        connected,         // 5. it answered: the layer is turned on
    };

    void reach_session();
    static void session_reached(GObject*, GAsyncResult* result, gpointer connection);
    static void status_read(GObject* session, GAsyncResult* result, gpointer connection);
    static void status_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant* parameters, gpointer connection);
    void status(GVariant* properties);
    void find_address();
    static void address_found(GObject* session, GAsyncResult* result, gpointer connection);
    void reach_bus(const char* address);
    static void bus_reached(GObject*, GAsyncResult* result, gpointer connection);

    // registry.cpp
    void follow_registry();
    static void registry_read(GObject* bus, GAsyncResult* result, gpointer connection);
    static void registry_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* signal, GVariant* parameters, gpointer connection);
    void heard(std::vector<std::string> events);

    AtkLayer& layer_;
    State state_ = State::off;
    GCancellable* cancellable_ = nullptr;
    GDBusConnection* session_ = nullptr;
    guint status_subscription_ = 0;
    GDBusConnection* bus_ = nullptr;
    std::vector<guint> registry_subscriptions_;
    std::vector<std::string> listened_;
};

}  // namespace accessibility::atk
