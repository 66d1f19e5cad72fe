// The events readers listen to, as the registry on the accessibility bus
// knows them: read once the bus is reached, and followed there. The words
// of a key go as announcements only to readers that listen to those
// (focus_and_words.cpp), and the first event heard tells the layer that a
// reader is there.
#include "calculator_app/accessibility/atk/bus_connection.h"

#include "calculator_app/accessibility/atk/layer.h"
#include "calculator_app/c_boundary.h"

#include <algorithm>
#include <utility>

namespace accessibility::atk {

void BusConnection::follow_registry() {
    for (const char* signal : {"EventListenerRegistered", "EventListenerDeregistered"}) {
        registry_subscriptions_.push_back(g_dbus_connection_signal_subscribe(
            bus_, "org.a11y.atspi.Registry", "org.a11y.atspi.Registry", signal,
            "/org/a11y/atspi/registry", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, registry_changed,
            this, nullptr));
    }
    g_dbus_connection_call(bus_, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                           "org.a11y.atspi.Registry", "GetRegisteredEvents", nullptr,
                           G_VARIANT_TYPE("(a(ss))"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                           registry_read, this);
}

void BusConnection::registry_read(GObject* bus, GAsyncResult* result, gpointer data) {
    c_boundary::run([&] {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
        if (!reply) return;
        std::vector<std::string> events;
        GVariantIter* listeners = nullptr;
        const gchar* event = nullptr;
        g_variant_get(reply, "(a(ss))", &listeners);
        while (g_variant_iter_next(listeners, "(&s&s)", nullptr, &event)) {
            events.emplace_back(event);
        }
        g_variant_iter_free(listeners);
        g_variant_unref(reply);
        static_cast<BusConnection*>(data)->heard(std::move(events));
    });
}

// A listener's event came or went: (listener, event, ...).
void BusConnection::registry_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* signal, GVariant* parameters, gpointer data) {
    c_boundary::run([&] {
        if (g_variant_n_children(parameters) < 2) return;
        auto* self = static_cast<BusConnection*>(data);
        GVariant* name = g_variant_get_child_value(parameters, 1);
        const std::string event = g_variant_is_of_type(name, G_VARIANT_TYPE_STRING)
                                      ? g_variant_get_string(name, nullptr)
                                      : "";
        g_variant_unref(name);
        if (std::string_view(signal) == "EventListenerRegistered") {
            self->heard({event});
        } else if (const auto gone = std::ranges::find(self->listened_, event);
                   gone != self->listened_.end()) {
            self->listened_.erase(gone);
        }
    });
}

void BusConnection::heard(std::vector<std::string> events) {
    if (events.empty()) return;
    listened_.insert(listened_.end(), std::make_move_iterator(events.begin()),
                     std::make_move_iterator(events.end()));
    layer_.reader_listens();
}

}  // namespace accessibility::atk
