// The layer's way onto the accessibility bus, one state after another:
// 3. Accessibility must be switched on: org.a11y.Status IsEnabled or
//    ScreenReaderEnabled, read from the bus launcher on the session bus and
//    watched there for changes (the program's gate has asked the same before
//    it loaded the module), unless an assistive tool asked for the layer
//    whatever the status says (CALCULATOR_ACCESSIBILITY_ALWAYS_ON=1). Until
//    then nothing else is connected. The connection is the layer's own, so
//    that its end (the session going away) ends nothing else.
// 4. The accessibility bus must answer. The bridge's start makes calls on
//    it that wait for their replies, so the layer first connects to the
//    bus itself, without waiting: a bus that takes the connection but never
//    answers leaves the layer silent and the window working.
// 5. Then the layer turns on (layer.cpp).
// The connection still exists whenever GLib calls back without an error: it
// cancels what it asked for before it goes. A callback that fails leaves
// the state where it was.
#include "calculator_app/accessibility/atk/bus_connection.h"

#include "calculator_app/accessibility/atk/layer.h"
#include "calculator_app/accessibility/bus_address.h"
#include "calculator_app/accessibility/atk/main_context.h"
#include "calculator_app/c_boundary.h"
#include "calculator_app/x11_root_property.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include <X11/Xatom.h>

namespace accessibility::atk {

namespace {

// The switch that needs no status, as the program's gate reads it.
bool always_on() {
    const char* value = std::getenv("CALCULATOR_ACCESSIBILITY_ALWAYS_ON");
    return value && std::string_view(value) == "1";
}

constexpr auto bus_flags = static_cast<GDBusConnectionFlags>(
    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

}  // namespace

BusConnection::BusConnection(AtkLayer& layer) : layer_(layer) { reach_session(); }

BusConnection::~BusConnection() {
    if (cancellable_) {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
    }
    if (session_) {
        if (status_subscription_) {
            g_dbus_connection_signal_unsubscribe(session_, status_subscription_);
        }
        g_dbus_connection_close(session_, nullptr, nullptr, nullptr);
        g_object_unref(session_);
    }
    if (bus_) {
        for (guint subscription : registry_subscriptions_) {
            g_dbus_connection_signal_unsubscribe(bus_, subscription);
        }
        g_dbus_connection_close(bus_, nullptr, nullptr, nullptr);
        g_object_unref(bus_);
    }
}

// 3. off -> reaching_session: the session bus, unless there is none, or
// only one that would have to be launched for us. Switched on for good,
// the layer needs none where the accessibility bus is named elsewhere.
void BusConnection::reach_session() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address || g_str_has_prefix(address, "autolaunch:")) {
        g_free(address);
        if (always_on()) {
            MainContext::serve();
            cancellable_ = g_cancellable_new();
            find_address();
        }
        return;
    }
    MainContext::serve();
    cancellable_ = g_cancellable_new();
    state_ = State::reaching_session;
    g_dbus_connection_new_for_address(address, bus_flags, nullptr, cancellable_, session_reached,
                                      this);
    g_free(address);
}

// 3. reaching_session -> following_status: the status read once, and
// followed from then on.
void BusConnection::session_reached(GObject*, GAsyncResult* result, gpointer data) {
    c_boundary::run([&] {
        GDBusConnection* session = g_dbus_connection_new_for_address_finish(result, nullptr);
        if (!session) return;
        auto* self = static_cast<BusConnection*>(data);
        self->session_ = session;
        self->state_ = State::following_status;
        if (always_on()) {
            self->find_address();
            return;
        }
        self->status_subscription_ = g_dbus_connection_signal_subscribe(
            session, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged",
            "/org/a11y/bus", "org.a11y.Status", G_DBUS_SIGNAL_FLAGS_NONE, status_changed, self,
            nullptr);
        g_dbus_connection_call(session, "org.a11y.Bus", "/org/a11y/bus",
                               "org.freedesktop.DBus.Properties", "GetAll",
                               g_variant_new("(s)", "org.a11y.Status"),
                               G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                               self->cancellable_, status_read, self);
    });
}

void BusConnection::status_read(GObject* session, GAsyncResult* result, gpointer data) {
    c_boundary::run([&] {
        GVariant* reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(session), result, nullptr);
        if (!reply) return;
        GVariant* properties = g_variant_get_child_value(reply, 0);
        static_cast<BusConnection*>(data)->status(properties);
        g_variant_unref(properties);
        g_variant_unref(reply);
    });
}

void BusConnection::status_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant* parameters, gpointer data) {
    c_boundary::run([&] {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        GVariant* properties = g_variant_get_child_value(parameters, 1);
        static_cast<BusConnection*>(data)->status(properties);
        g_variant_unref(properties);
    });
}

// 3. following_status -> finding_address, once either switch is on.
void BusConnection::status(GVariant* properties) {
    gboolean enabled = FALSE, screen_reader = FALSE;
    g_variant_lookup(properties, "IsEnabled", "b", &enabled);
    g_variant_lookup(properties, "ScreenReaderEnabled", "b", &screen_reader);
    if (state_ == State::following_status && (enabled || screen_reader)) find_address();
}

// 4. The bus's address, found where the bridge looks for it, in its order
// (bus_address.h): the environment, the root window in an X session, the
// bus launcher.
void BusConnection::find_address() {
    state_ = State::finding_address;
    const bus_address::Found found = bus_address::find(
        std::getenv("AT_SPI_BUS_ADDRESS"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
        [this] {
            const Tk_Window main = layer_.main_window();
            Display* display = Tk_Display(main);
            return X11RootProperty(display, Tk_ScreenNumber(main),
                                   XInternAtom(display, "AT_SPI_BUS", False), 1024, XA_STRING)
                .text();
        });
    if (found.source != bus_address::Source::launcher) {
        reach_bus(found.address.c_str());
        return;
    }
    if (!session_) return;  // switched on for good, with no launcher to ask
    g_dbus_connection_call(session_, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                           "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_, address_found, this);
}

void BusConnection::address_found(GObject* session, GAsyncResult* result, gpointer data) {
    c_boundary::run([&] {
        GVariant* reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(session), result, nullptr);
        if (!reply) return;
        const gchar* address = nullptr;
        g_variant_get(reply, "(&s)", &address);
        static_cast<BusConnection*>(data)->reach_bus(address);
        g_variant_unref(reply);
    });
}

// 4. finding_address -> reaching_bus.
void BusConnection::reach_bus(const char* address) {
    state_ = State::reaching_bus;
    g_dbus_connection_new_for_address(address, bus_flags, nullptr, cancellable_, bus_reached,
                                      this);
}

// 5. reaching_bus -> connected: the bus has answered (a message bus
// answers the connection's first call, Hello, before it is ready).
void BusConnection::bus_reached(GObject*, GAsyncResult* result, gpointer data) {
    c_boundary::run([&] {
        GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, nullptr);
        if (!bus) return;
        auto* self = static_cast<BusConnection*>(data);
        self->bus_ = bus;
        self->state_ = State::connected;
        self->follow_registry();
        self->layer_.turn_on();
    });
}

}  // namespace accessibility::atk
