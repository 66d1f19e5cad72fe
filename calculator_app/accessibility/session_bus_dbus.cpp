// libdbus is reached through dlopen, its prototypes from its headers.
// No reply is waited for: the replies and signals come through a filter,
// the reply known by its serial, so that libdbus needs no timeouts served.
#include "calculator_app/accessibility/session_bus_dbus.h"

#include "calculator_app/c_boundary.h"

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include <tcl.h>

namespace accessibility::reader_switch {

namespace {

// One list, expanded twice: once to declare a pointer for each function and once to look each up
// by name. A function that the code below starts to call has only to be added here, and one that
// the library lacks makes `library()` return null.
#define CALCULATOR_DBUS_FUNCTIONS(F)                                                          \
    F(dbus_error_init)                                                                        \
    F(dbus_error_free) F(dbus_connection_open_private) F(dbus_connection_set_exit_on_disconnect) \
    F(dbus_connection_set_watch_functions) F(dbus_connection_add_filter)                      \
    F(dbus_connection_send) F(dbus_connection_dispatch) F(dbus_connection_close)               \
    F(dbus_connection_unref) F(dbus_watch_get_unix_fd) F(dbus_watch_get_flags)                 \
    F(dbus_watch_get_enabled) F(dbus_watch_handle) F(dbus_message_new_method_call)             \
    F(dbus_message_append_args) F(dbus_message_set_auto_start) F(dbus_message_unref)           \
    F(dbus_message_get_type) F(dbus_message_get_reply_serial) F(dbus_message_get_error_name)   \
    F(dbus_message_is_signal) F(dbus_message_get_sender) F(dbus_message_get_path)              \
    F(dbus_message_has_signature) F(dbus_message_iter_init) F(dbus_message_iter_get_arg_type)  \
    F(dbus_message_iter_recurse) F(dbus_message_iter_next) F(dbus_message_iter_get_basic)

// The functions used, found once in the library, which stays loaded.
struct Library {
// The `::` picks libdbus's own declaration over the member of the same name. Inside decltype
// nothing is called or linked against, so only the type comes from the header.
#define CALCULATOR_DBUS_MEMBER(name) decltype(&::name) name = nullptr;
    CALCULATOR_DBUS_FUNCTIONS(CALCULATOR_DBUS_MEMBER)
#undef CALCULATOR_DBUS_MEMBER
};

const Library* library() {
    // The lookup runs on the first call only, and its outcome is kept either way: after a failure
    // each later call returns null without trying again.
    static const Library* const found = [] () -> const Library* {
        void* handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static Library functions;
        // A single symbol not found turns the whole library into none, so callers test one pointer
        // and never the separate functions.
        bool all = true;
#define CALCULATOR_DBUS_FIND(name)                                                   \
    functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));      \
    all = all && functions.name;
        CALCULATOR_DBUS_FUNCTIONS(CALCULATOR_DBUS_FIND)
#undef CALCULATOR_DBUS_FIND
        return all ? &functions : nullptr;
    }();
    return found;
}

// These names go into the calls and match rules that are sent and are compared again in
// `received`, so both sides have to use the same constants.
constexpr const char* launcher = "org.a11y.Bus";
constexpr const char* launcher_path = "/org/a11y/bus";
constexpr const char* status_interface = "org.a11y.Status";
constexpr const char* properties_interface = "org.freedesktop.DBus.Properties";
constexpr const char* bus_name = "org.freedesktop.DBus";

}  // namespace

// Ties libdbus, Tcl and the switch together. A ready socket runs `ready`, which lets libdbus read,
// then dispatches; dispatching runs `filter`, and `received` turns a message into a call on the
// switch. Its address is the callback data of both libraries, so it must stay where it is in
// memory for as long as the connection is open.
struct DbusSessionBus::Connection {
    const Library& dbus;
    DBusConnection* connection = nullptr;
    // Held by reference and called from the event loop, so the switch has to outlive this object.
    ReaderSwitch& reader_switch;
    std::function<void()> heard;
    std::vector<DBusWatch*> watches;
    // -1 and 0 mean that no handler is installed. Only `serve` changes the pair, which keeps it in
    // step with what Tcl has.
    int fd = -1, mask = 0;  // the file handler's, while there is one
    // The question still waiting for its reply; 0 means none, as D-Bus gives no message the serial
    // 0.
    dbus_uint32_t status_serial = 0;

    Connection(const Library& library, ReaderSwitch& reader_switch, std::function<void()> heard)
        : dbus(library), reader_switch(reader_switch), heard(std::move(heard)) {}

    // Null when opening failed, and then there is nothing to undo. Otherwise the callbacks are
    // detached while this object still exists, and the close comes before the unref because a
    // private connection has to be closed by its owner before its last reference goes.
    ~Connection() {
        if (!connection) return;
        serve(-1, 0);
        dbus.dbus_connection_set_watch_functions(connection, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
        dbus.dbus_connection_close(connection);
        dbus.dbus_connection_unref(connection);
    }

    // A message sent, and its serial; 0 where it could not be made.
    dbus_uint32_t call(const char* destination, const char* path, const char* interface,
                       const char* method, const char* argument, bool start_destination = true) {
        DBusMessage* message =
            dbus.dbus_message_new_method_call(destination, path, interface, method);
        if (!message) return 0;
        dbus_uint32_t serial = 0;
        // libdbus takes a string argument by the address of its pointer, and the list ends with
        // DBUS_TYPE_INVALID. Without an argument the message goes out with an empty body.
        if ((!argument || dbus.dbus_message_append_args(message, DBUS_TYPE_STRING, &argument,
                                                        DBUS_TYPE_INVALID))) {
            dbus.dbus_message_set_auto_start(message, start_destination);
            // This only queues the message; the socket is written as the watches allow. On failure
            // the serial is set to 0, which callers read as not sent.
            if (!dbus.dbus_connection_send(connection, message, &serial)) serial = 0;
        }
        // The connection holds its own reference to a queued message, so this one is given back
        // whether or not the sending worked.
        dbus.dbus_message_unref(message);
        return serial;
    }

    // One Tcl file handler for the socket, for what the enabled watches
    // wait for (libdbus keeps one watch for reading, one for writing).
    void update() {
        // Computed afresh from all watches each time. With the reading watch enabled and the
        // writing one disabled the result is TCL_READABLE; once output is queued and both are
        // enabled it is both flags. With none enabled it stays -1 and 0, which removes the
        // handler.
        int wanted_fd = -1, wanted = 0;
        for (DBusWatch* watch : watches) {
            if (!dbus.dbus_watch_get_enabled(watch)) continue;
            wanted_fd = dbus.dbus_watch_get_unix_fd(watch);
            const unsigned flags = dbus.dbus_watch_get_flags(watch);
            if (flags & DBUS_WATCH_READABLE) wanted |= TCL_READABLE;
            if (flags & DBUS_WATCH_WRITABLE) wanted |= TCL_WRITABLE;
        }
        serve(wanted_fd, wanted);
    }

    void serve(int wanted_fd, int wanted) {
        if (wanted_fd == fd && wanted == mask) return;
        // Tcl keeps handlers by descriptor, so the old one is deleted before `fd` is overwritten;
        // afterwards its number would be lost.
        if (fd >= 0) Tcl_DeleteFileHandler(fd);
        fd = wanted ? wanted_fd : -1;
        mask = wanted;
        if (fd >= 0) Tcl_CreateFileHandler(fd, mask, ready, this);
    }

    // libdbus takes FALSE from this callback as a lack of memory, and setting the watch functions
    // then fails.
    static dbus_bool_t add_watch(DBusWatch* watch, void* data) {
        return c_boundary::value<dbus_bool_t>(FALSE, [&] {
            auto* self = static_cast<Connection*>(data);
            self->watches.push_back(watch);
            self->update();
            return TRUE;
        });
    }

    static void remove_watch(DBusWatch* watch, void* data) {
        auto* self = static_cast<Connection*>(data);
        // Taken out of the list before the update, so that `update` asks nothing of a watch that
        // libdbus is letting go.
        std::erase(self->watches, watch);
        c_boundary::run([&] { self->update(); });
    }

    static void toggle_watch(DBusWatch*, void* data) {
        c_boundary::run([&] { static_cast<Connection*>(data)->update(); });
    }

    // The socket is ready: libdbus reads or writes, then hands what it read
    // to the filter.
    static void ready(ClientData data, int mask) {
        c_boundary::run([&] {
            auto* self = static_cast<Connection*>(data);
            const std::vector<DBusWatch*> watches = self->watches;  // handling changes them
            for (DBusWatch* watch : watches) {
                // Handling an earlier watch may have removed this one, and its pointer may then be
                // dangling. The search in the live list therefore comes before any libdbus call on
                // it.
                if (std::ranges::find(self->watches, watch) == self->watches.end() ||
                    !self->dbus.dbus_watch_get_enabled(watch)) {
                    continue;
                }
                const unsigned flags = self->dbus.dbus_watch_get_flags(watch);
                unsigned happened = 0;
                // Only what the watch asked for and Tcl reported is passed on: when the socket is
                // just readable, a watch for writing gets 0 and is skipped.
                if ((flags & DBUS_WATCH_READABLE) && (mask & TCL_READABLE)) {
                    happened |= DBUS_WATCH_READABLE;
                }
                if ((flags & DBUS_WATCH_WRITABLE) && (mask & TCL_WRITABLE)) {
                    happened |= DBUS_WATCH_WRITABLE;
                }
                if (happened) self->dbus.dbus_watch_handle(watch, happened);
            }
            // Each call dispatches at most one message. The loop empties the queue because
            // messages already read from the socket would not make it readable again, and would
            // lie there until the next traffic.
            while (self->dbus.dbus_connection_dispatch(self->connection) ==
                   DBUS_DISPATCH_DATA_REMAINS) {
            }
            // Called once per wake-up, after all queued messages, even if none of them concerned
            // the switch. `self` is still in use by the callers at this point.
            self->heard();
        });
    }

    static DBusHandlerResult filter(DBusConnection*, DBusMessage* message, void* data) {
        return c_boundary::value(DBUS_HANDLER_RESULT_NOT_YET_HANDLED, [&] {
            static_cast<Connection*>(data)->received(message);
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        });
    }

    void received(DBusMessage* message) {
        const int type = dbus.dbus_message_get_type(message);
        // If Hello and the two AddMatch calls had serials 1 to 3 and the question 4, only the
        // reply to 4 would enter here; the other replies fit no branch below and are dropped.
        if ((type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) &&
            status_serial && dbus.dbus_message_get_reply_serial(message) == status_serial) {
            // Cleared before the switch is told, so that a new question asked from within those
            // calls would keep its serial.
            status_serial = 0;
            if (type == DBUS_MESSAGE_TYPE_ERROR) {
                const std::string_view error = dbus.dbus_message_get_error_name(message);
                // With auto-start off, these two errors are how the bus says that nobody owns the
                // name. Any other error counts as a reply without sense.
                if (error == DBUS_ERROR_SERVICE_UNKNOWN || error == DBUS_ERROR_NAME_HAS_NO_OWNER) {
                    reader_switch.launcher_missing();
                } else {
                    reader_switch.answered(std::nullopt);
                }
            } else if (dbus.dbus_message_has_signature(message, "a{sv}")) {
                DBusMessageIter arguments;
                dbus.dbus_message_iter_init(message, &arguments);
                reader_switch.answered(properties(arguments));
            } else {
                reader_switch.answered(std::nullopt);
            }
        } else if (dbus.dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
            // libdbus makes this signal itself when the connection ends; it does not come from the
            // bus.
            reader_switch.lost();
        } else if (dbus.dbus_message_is_signal(message, properties_interface,
                                               "PropertiesChanged") &&
                   is(dbus.dbus_message_get_path(message), launcher_path) &&
                   dbus.dbus_message_has_signature(message, "sa{sv}as")) {
            DBusMessageIter arguments;
            dbus.dbus_message_iter_init(message, &arguments);
            // The match rule already asks for this interface, but a signal addressed directly to
            // this connection arrives without matching a rule.
            if (string(arguments) != status_interface) return;
            dbus.dbus_message_iter_next(&arguments);
            reader_switch.changed(properties(arguments));
        } else if (dbus.dbus_message_is_signal(message, bus_name, "NameOwnerChanged") &&
                   is(dbus.dbus_message_get_sender(message), bus_name) &&
                   dbus.dbus_message_has_signature(message, "sss")) {
            DBusMessageIter arguments;
            dbus.dbus_message_iter_init(message, &arguments);
            if (string(arguments) != launcher) return;
            // The arguments are the name, its old owner and its new owner; two steps lead to the
            // last. An empty new owner means that the name was given up, which is ignored.
            dbus.dbus_message_iter_next(&arguments);
            dbus.dbus_message_iter_next(&arguments);
            if (!string(arguments).empty()) reader_switch.launcher_appeared();
        }
    }

    // The path and sender are null where a message carries none, and a null pointer must not reach
    // the comparison.
    static bool is(const char* text, std::string_view wanted) { return text && text == wanted; }

    std::string string(DBusMessageIter& iterator) const {
        // The iterator must stand on a string, which the callers' signature checks ensure. The
        // text belongs to the message, hence the copy.
        const char* text = nullptr;
        dbus.dbus_message_iter_get_basic(&iterator, &text);
        return text ? text : "";
    }

    // An a{sv}, its signature checked already.
    Properties properties(DBusMessageIter& array) const {
        Properties found;
        DBusMessageIter entry;
        dbus.dbus_message_iter_recurse(&array, &entry);
        // At the end of the array the type is DBUS_TYPE_INVALID, which stops the loop; an empty
        // array gives an empty list.
        while (dbus.dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY) {
            DBusMessageIter pair, value;
            dbus.dbus_message_iter_recurse(&entry, &pair);
            Property property{string(pair), std::nullopt};
            dbus.dbus_message_iter_next(&pair);
            // The value of an a{sv} entry is a variant, so one more level is opened to reach its
            // type. A value that is not a boolean keeps its name in the list with no value.
            dbus.dbus_message_iter_recurse(&pair, &value);
            if (dbus.dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BOOLEAN) {
                // libdbus writes a 32-bit dbus_bool_t here; a C++ bool would be too small for it.
                dbus_bool_t on = FALSE;
                dbus.dbus_message_iter_get_basic(&value, &on);
                property.value = on != FALSE;
            }
            found.push_back(std::move(property));
            dbus.dbus_message_iter_next(&entry);
        }
        return found;
    }
};

std::unique_ptr<DbusSessionBus> DbusSessionBus::open(const std::string& address,
                                                     ReaderSwitch& reader_switch,
                                                     std::function<void()> heard) {
    // Each early return below yields null, and the Connection's destructor cleans up as far as the
    // opening got.
    const Library* dbus = library();
    if (!dbus) return nullptr;
    auto connection = std::make_unique<Connection>(*dbus, reader_switch, std::move(heard));
    DBusError error;
    dbus->dbus_error_init(&error);
    // Connecting to a local socket does not wait for the bus to answer:
    // authentication, like everything after it, goes on through the watches.
    connection->connection = dbus->dbus_connection_open_private(address.c_str(), &error);
    dbus->dbus_error_free(&error);
    if (!connection->connection) return nullptr;
    DBusConnection* bus = connection->connection;
    dbus->dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // This address stays valid when the unique_ptr is moved into the DbusSessionBus, as only the
    // pointer moves.
    Connection* served = connection.get();
    if (!dbus->dbus_connection_set_watch_functions(bus, Connection::add_watch,
                                                   Connection::remove_watch,
                                                   Connection::toggle_watch, served, nullptr) ||
        !dbus->dbus_connection_add_filter(bus, Connection::filter, served, nullptr)) {
        return nullptr;
    }
    // The bus takes messages in order: Hello first, then the rules that
    // let the launcher's news through, ahead of the question, so that a
    // launcher that appears after the question has been answered is heard.
    const std::string appeared = std::string("type='signal',sender='") + bus_name +
                                 "',interface='" + bus_name +
                                 "',member='NameOwnerChanged',arg0='" + launcher + "'";
    const std::string changed = std::string("type='signal',interface='") + properties_interface +
                                "',member='PropertiesChanged',path='" + launcher_path +
                                "',arg0='" + status_interface + "'";
    const char* bus_path = "/org/freedesktop/DBus";
    // A serial of 0 stops the chain. Success means that the three messages were queued, not that
    // the bus accepted them.
    if (!served->call(bus_name, bus_path, bus_name, "Hello", nullptr) ||
        !served->call(bus_name, bus_path, bus_name, "AddMatch", appeared.c_str()) ||
        !served->call(bus_name, bus_path, bus_name, "AddMatch", changed.c_str())) {
        return nullptr;
    }
    return std::unique_ptr<DbusSessionBus>(new DbusSessionBus(std::move(connection)));
}

DbusSessionBus::DbusSessionBus(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

// Defined here, where Connection is complete, because the unique_ptr needs its destructor; the
// header only declares it.
DbusSessionBus::~DbusSessionBus() = default;

// A question that could not be sent would never be answered, so the switch is told at once that
// the bus is lost. Asking again replaces the serial, and a late reply to the earlier question is
// then ignored.
void DbusSessionBus::ask_status() {
    connection_->status_serial = connection_->call(launcher, launcher_path, properties_interface,
                                                   "GetAll", status_interface, false);
    if (!connection_->status_serial) connection_->reader_switch.lost();
}

}  // namespace accessibility::reader_switch
