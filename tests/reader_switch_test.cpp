// Whether the program's accessibility layer loads on Linux: the decision
// from the environment and from what the session bus says, first against a
// bus of the test's own making, then through libdbus against a real private
// dbus-daemon with a bus launcher of the test's own on it.
#include "calculator_app/accessibility/bus_address.h"
#include "calculator_app/accessibility/reader_switch.h"
#include "calculator_app/accessibility/session_bus_dbus.h"

#include <gio/gio.h>
#include <tcl.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/processes.h"

namespace {

using namespace accessibility;
using namespace accessibility::reader_switch;
using namespace std::chrono_literals;

// A session bus that counts the questions.
class CountingBus : public SessionBus {
public:
    // Counts the question and leaves it unanswered, so a switch that has asked stays at
    // Verdict::asking until the test itself calls answered, launcher_missing or another of its
    // methods.
    void ask_status() override { ++asked; }
    int asked = 0;
};

// One thing the session bus says, and the verdict it leads to.
struct Said {
    // Each value stands for one call on the switch, made in the loop over c.said. Just reply and
    // change pass the properties on; the others leave them empty.
    enum {
        reply,      // the status's properties
        nonsense,   // an answer of another type, or an error
        no_owner,   // nobody owns the launcher's name
        change,     // PropertiesChanged
        appeared,   // a launcher took the name
        gone,       // the bus went away
    } what;
    // A property given as std::nullopt is one that came with a value that is no boolean; a
    // property left out of the map was not in the message.
    Properties properties;
    // Compared right after this step, before the next is fed in, so a wrong verdict in the middle
    // of a sequence shows even if a later step would hide it.
    Verdict then;
};

const Properties off = {{"IsEnabled", false}, {"ScreenReaderEnabled", false}};

// Runs each row through both decisions that rest on the same variables: whether to load, by
// feeding a ReaderSwitch the row's messages in order, and where the bridge's bus is, by
// bus_address::find. No real bus, socket or X server is touched, as lambdas and CountingBus stand
// in for them.
TEST(ReaderSwitch, DecidesFromTheEnvironmentAndTheSessionBus) {
    using Variables = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Variables variables;
        bool runtime_bus;              // a session bus socket in XDG_RUNTIME_DIR
        std::string root;              // the root window's AT_SPI_BUS, "" for none
        Verdict at_start;              // before the window is mapped
        // Left empty where the switch is silent or loads from the start, and in "no answer", where
        // the question was asked and nothing came back.
        std::vector<Said> said;        // the session bus, in order
        // Is 0 where the environment alone decides, 1 for a question asked at the start, and 2
        // where no launcher was there at first and one appeared later.
        int questions;                 // status questions asked in all
        bus_address::Source address;   // where the bridge's bus is found
    };
    const Variables session = {{"DISPLAY", ":5"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/s"}};
    // DISPLAY stays set beside WAYLAND_DISPLAY, so these rows show that Wayland wins: "a screen
    // reader on" has an address on the root window and still expects Source::launcher.
    const Variables wayland = {{"DISPLAY", ":5"},
                               {"WAYLAND_DISPLAY", "wayland-1"},
                               {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/s"}};
    // Takes the map by value and returns the changed copy, so session and wayland stay as they are
    // for the other rows and calls can be nested to set two variables.
    const auto with = [](Variables variables, const char* name, const char* value) {
        variables[name] = value;
        return variables;
    };
    const std::string bus = "unix:path=/a11y";
    using bus_address::Source;
    // Loading is final in these rows: in "switched on later" the verdicts run off, off, load, and
    // the last change back to false still leaves load. In the same way a reply of off that comes
    // after a change to on does not undo it, and a change after the bus has gone leaves the switch
    // silent.
    const Case cases[] = {
        {"accessibility on",
         session, false, bus, Verdict::unasked,
         {{Said::reply, {{"IsEnabled", true}, {"ScreenReaderEnabled", false}}, Verdict::load}},
         1, Source::root_window},
        {"a screen reader on",
         wayland, false, bus, Verdict::unasked,
         {{Said::reply, {{"IsEnabled", false}, {"ScreenReaderEnabled", true}}, Verdict::load}},
         1, Source::launcher},
        {"off, with the bus launched and its address on the root window",
         session, false, bus, Verdict::unasked, {{Said::reply, off, Verdict::off}},
         1, Source::root_window},
        {"switched on later",
         wayland, false, "", Verdict::unasked,
         {{Said::reply, off, Verdict::off},
          {Said::change, {{"ScreenReaderEnabled", false}}, Verdict::off},
          {Said::change, {{"ScreenReaderEnabled", true}}, Verdict::load},
          {Said::change, {{"ScreenReaderEnabled", false}}, Verdict::load}},
         1, Source::launcher},
        {"switched on before the reply came",
         session, false, "", Verdict::unasked,
         {{Said::change, {{"IsEnabled", true}}, Verdict::load},
          {Said::reply, off, Verdict::load}},
         1, Source::launcher},
        {"no answer", session, false, bus, Verdict::unasked, {}, 1, Source::root_window},
        {"an answer of another type", session, false, "", Verdict::unasked,
         {{Said::nonsense, {}, Verdict::off}}, 1, Source::launcher},
        {"switches that are no booleans",
         session, false, "", Verdict::unasked,
         {{Said::reply, {{"IsEnabled", std::nullopt}, {"ScreenReaderEnabled", std::nullopt}},
           Verdict::off},
          {Said::change, {{"IsEnabled", std::nullopt}}, Verdict::off}},
         1, Source::launcher},
        {"other properties on", session, false, "", Verdict::unasked,
         {{Said::reply, {{"Enabled", true}, {"ScreenReaderEnabledLater", true}}, Verdict::off}},
         1, Source::launcher},
        {"a launcher that appears later, already on",
         wayland, false, "", Verdict::unasked,
         {{Said::no_owner, {}, Verdict::no_launcher},
          {Said::appeared, {}, Verdict::asking},
          {Said::reply, {{"IsEnabled", true}}, Verdict::load}},
         2, Source::launcher},
        {"a launcher that appears later, off, then on",
         wayland, false, "", Verdict::unasked,
         {{Said::no_owner, {}, Verdict::no_launcher},
          {Said::appeared, {}, Verdict::asking},
          {Said::reply, off, Verdict::off},
          {Said::change, {{"IsEnabled", true}}, Verdict::load}},
         2, Source::launcher},
        {"the session bus going away", session, false, bus, Verdict::unasked,
         {{Said::reply, off, Verdict::off}, {Said::gone, {}, Verdict::silent},
          {Said::change, {{"IsEnabled", true}}, Verdict::silent}},
         1, Source::root_window},
        {"no session bus, the accessibility bus named",
         {{"DISPLAY", ":5"}, {"AT_SPI_BUS_ADDRESS", "unix:path=/a11y"}}, false, bus,
         Verdict::silent, {}, 0, Source::environment},
        {"a session bus that would be launched",
         with(session, "DBUS_SESSION_BUS_ADDRESS", "autolaunch:"), false, bus, Verdict::silent,
         {}, 0, Source::root_window},
        {"the session bus in the runtime folder",
         {{"DISPLAY", ":5"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}, true, "", Verdict::unasked,
         {{Said::reply, {{"IsEnabled", true}}, Verdict::load}}, 1, Source::launcher},
        {"a runtime folder without one",
         {{"DISPLAY", ":5"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}, false, "", Verdict::silent,
         {}, 0, Source::launcher},
        {"switched off", with(session, "NO_AT_BRIDGE", "1"), false, bus, Verdict::silent, {}, 0,
         Source::root_window},
        {"NO_AT_BRIDGE other than 1", with(session, "NO_AT_BRIDGE", "0"), false, bus,
         Verdict::unasked, {{Said::reply, {{"IsEnabled", true}}, Verdict::load}}, 1,
         Source::root_window},
        {"always on", with(wayland, always_on_variable, "1"), false, "", Verdict::load, {}, 0,
         Source::launcher},
        {"always on, without a session bus", {{always_on_variable, "1"}}, false, "",
         Verdict::load, {}, 0, Source::launcher},
        {"switched off beats always on",
         with(with(session, always_on_variable, "1"), "NO_AT_BRIDGE", "1"), false, bus,
         Verdict::silent, {}, 0, Source::root_window},
        {"the accessibility bus named on Wayland",
         with(wayland, "AT_SPI_BUS_ADDRESS", "unix:path=/named"), false, bus, Verdict::unasked,
         {{Said::reply, off, Verdict::off}}, 1, Source::environment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unset variable is std::nullopt rather than an empty string, so that the two can be
        // told apart.
        const auto variable = [&](const char* name) -> std::optional<std::string> {
            const auto found = c.variables.find(name);
            if (found == c.variables.end()) return std::nullopt;
            return found->second;
        };
        // The second argument answers whether a path is a session bus socket. It says yes to one
        // path, so the row with XDG_RUNTIME_DIR=/run/user/1000 passes only if "/bus" is appended
        // to the folder.
        const Environment environment =
            Environment::read(variable, [&](const std::string& path) {
                return c.runtime_bus && path == "/run/user/1000/bus";
            });
        ReaderSwitch reader(environment);
        // Verdicts are compared by name, so that a failure prints words instead of an enum's raw
        // value.
        EXPECT_STREQ(name_of(reader.verdict()), name_of(c.at_start));
        CountingBus counting;
        // Asking is meant for a switch that is still unasked. Rows that start at silent or load
        // skip it, and their count of 0 questions is checked further down.
        if (reader.verdict() == Verdict::unasked) {
            EXPECT_FALSE(environment.session_bus.empty());
            reader.ask(counting);
            EXPECT_STREQ(name_of(reader.verdict()), name_of(Verdict::asking));
        }
        // The steps must come after ask: launcher_appeared takes no bus, so its second question
        // can only go to the one handed over there, and is counted in the same object.
        for (const Said& said : c.said) {
            switch (said.what) {
                case Said::reply: reader.answered(said.properties); break;
                // An error and an answer of the wrong type reach the switch alike, as an answer
                // without properties.
                case Said::nonsense: reader.answered(std::nullopt); break;
                case Said::no_owner: reader.launcher_missing(); break;
                case Said::change: reader.changed(said.properties); break;
                case Said::appeared: reader.launcher_appeared(); break;
                case Said::gone: reader.lost(); break;
            }
            EXPECT_STREQ(name_of(reader.verdict()), name_of(said.then));
        }
        EXPECT_EQ(counting.asked, c.questions);

        // The bridge's bus, found as libatspi finds it: the root window is
        // not even read outside an X session.
        bool root_read = false;
        // The pointer is into the row's own map and stays valid as long as the row does; null
        // means unset, as with getenv.
        const auto get = [&](const char* name) {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        };
        const bus_address::Found found =
            bus_address::find(get("AT_SPI_BUS_ADDRESS"), get("DISPLAY"), get("WAYLAND_DISPLAY"),
                              [&] {
                                  root_read = true;
                                  return c.root;
                              });
        // Cast to int so that a mismatch prints as numbers.
        EXPECT_EQ(static_cast<int>(found.source), static_cast<int>(c.address));
        // With Source::launcher the address is expected to be empty, as it is not known yet. The
        // rows that expect Source::environment all set AT_SPI_BUS_ADDRESS, so the null that get
        // may return is not turned into a string here.
        EXPECT_EQ(found.address, c.address == Source::environment ? get("AT_SPI_BUS_ADDRESS")
                                 : c.address == Source::root_window ? c.root
                                                                    : "");
        if (get("WAYLAND_DISPLAY") || !get("DISPLAY")) {
            EXPECT_FALSE(root_read);
        }
    }
}

// A bus launcher of the test's own on a real session bus: it owns
// org.a11y.Bus while `own` says so and answers the status's question as it
// is told, from GDBus's thread.
class Launcher {
public:
    // The first two turn on one switch each, IsEnabled for on and ScreenReaderEnabled for
    // reader_on, to show that either is enough. With none the question is counted and left without
    // a reply.
    enum class Answer { on, reader_on, off, nonsense, none };

    explicit Launcher(const std::string& address) {
        GError* error = nullptr;
        // A connection made from an address is the test's own, not GLib's shared one, and does not
        // end the process when the bus closes it. The test that kills the daemon depends on that.
        // The message bus flag makes GDBus say Hello, without which the daemon would not serve it.
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        EXPECT_TRUE(bus_) << (error ? error->message : "");
        if (error) g_error_free(error);
        // The filter gets a bare pointer to this object, so a Launcher must stay where it is while
        // connected.
        if (bus_) filter_ = g_dbus_connection_add_filter(bus_, filter, this, nullptr);
    }
    ~Launcher() {
        if (!bus_) return;
        g_dbus_connection_remove_filter(bus_, filter_);
        g_object_unref(bus_);
    }

    void answer(Answer answer) { answer_ = answer; }
    int asked() const { return asked_; }

    // Returns once the daemon has replied, so the name has changed hands by then. The daemon also
    // announces the change to connections that listen for it, which is how the program can notice
    // a launcher that appears.
    void own(bool owned) {
        GVariant* reply = bus_call(owned ? "RequestName" : "ReleaseName",
                                   owned ? g_variant_new("(su)", "org.a11y.Bus", 4u)
                                         : g_variant_new("(s)", "org.a11y.Bus"));
        if (reply) g_variant_unref(reply);
    }

    // NameHasOwner merely looks the name up; unlike a message sent to an activatable name, it
    // starts no service. A failed call counts as no owner, besides failing the test.
    bool owner_exists() {
        GVariant* reply = bus_call("NameHasOwner", g_variant_new("(s)", "org.a11y.Bus"));
        gboolean exists = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &exists);
            g_variant_unref(reply);
        }
        return exists;
    }

    // Announces the change by signal alone. The answer to GetAll stays as it was set, so a verdict
    // of load after this comes from the signal and not from a second question.
    void switch_on() {
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&changed, "{sv}", "IsEnabled", g_variant_new_boolean(TRUE));
        // No destination makes it a broadcast. The null at the end of the body gives an empty list
        // of invalidated properties, and g_variant_new uses up the builder, which needs no
        // clearing.
        g_dbus_connection_emit_signal(
            bus_, nullptr, "/org/a11y/bus", "org.freedesktop.DBus.Properties", "PropertiesChanged",
            g_variant_new("(sa{sv}as)", "org.a11y.Status", &changed, nullptr), nullptr);
        // Sending is queued to GDBus's thread; the flush waits until the signal has been written
        // out.
        g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    }

private:
    // Blocks the calling thread, the one that serves Tcl's events too, for up to 20 seconds. That
    // works because the daemon answers, not the program under test. The caller owns the reply,
    // which is null after a failure that has already been reported.
    GVariant* bus_call(const char* method, GVariant* parameters) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, &error);
        EXPECT_TRUE(reply) << method << ": " << (error ? error->message : "");
        if (error) g_error_free(error);
        return reply;
    }

    // Runs in GDBus's thread for messages in both directions. Returning the message passes it on;
    // returning null means it was dealt with here, and then the filter has to release it.
    static GDBusMessage* filter(GDBusConnection* bus, GDBusMessage* message, gboolean incoming,
                                gpointer data) {
        auto* self = static_cast<Launcher*>(data);
        if (!incoming || g_dbus_message_get_message_type(message) !=
                             G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
            g_strcmp0(g_dbus_message_get_member(message), "GetAll") != 0) {
            return message;
        }
        // Counted before the answer is chosen, so that a question left unanswered can still be
        // waited for.
        ++self->asked_;
        const Answer answer = self->answer_;
        // With none the message is swallowed as well. Passed on, it would make GDBus send back an
        // error for an unknown object, and the program would have its answer.
        if (answer != Answer::none) {
            GDBusMessage* reply = g_dbus_message_new_method_reply(message);
            if (answer == Answer::nonsense) {
                // The body is a plain string where a dictionary is due. Its text says enabled, so
                // reading it as a switch would show up as a wrong verdict.
                g_dbus_message_set_body(reply, g_variant_new("(s)", "IsEnabled=true"));
            } else {
                GVariantBuilder status;
                g_variant_builder_init(&status, G_VARIANT_TYPE("a{sv}"));
                g_variant_builder_add(&status, "{sv}", "IsEnabled",
                                      g_variant_new_boolean(answer == Answer::on));
                g_variant_builder_add(&status, "{sv}", "ScreenReaderEnabled",
                                      g_variant_new_boolean(answer == Answer::reader_on));
                g_dbus_message_set_body(reply, g_variant_new("(a{sv})", &status));
            }
            g_dbus_connection_send_message(bus, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                           nullptr);
            // Sending does not take over the reply, so the reference made above is dropped here.
            g_object_unref(reply);
        }
        g_object_unref(message);
        return nullptr;
    }

    GDBusConnection* bus_ = nullptr;
    guint filter_ = 0;
    // Atomic, like the count below, because the test's thread sets it while GDBus's thread reads
    // it.
    std::atomic<Answer> answer_{Answer::off};
    std::atomic<int> asked_{0};
};

// A private session bus, as a desktop's: its launcher is activatable (the
// session's configuration lists at-spi2-core's), which the program must
// never do.
class RealSessionBus : public ::testing::Test {
protected:
    void SetUp() override {
        interpreter_ = Tcl_CreateInterp();  // Tcl's event loop serves libdbus
        // With --nofork the process started is the daemon itself, so daemon_ is the one to kill
        // later. The address goes to descriptor 1, standard output, where it is read back.
        daemon_ = processes_.start("/usr/bin/dbus-daemon",
                                   {"--session", "--nofork", "--print-address=1"});
        ASSERT_GT(daemon_, 0);
        ASSERT_TRUE(wait_for([&] {
            const std::string printed = processes_.read("stdout");
            // Until the newline is there the address may be only partly written; after that the
            // newline is cut off.
            if (!printed.ends_with('\n')) return false;
            address_ = printed.substr(0, printed.size() - 1);
            return true;
        })) << "no session bus";
    }

    void TearDown() override {
        // Also runs when SetUp stopped at a failed assertion.
        if (interpreter_) Tcl_DeleteInterp(interpreter_);
    }

    // Serves the program's side (Tcl's events) until `done` holds, or for
    // a generous while; says whether it held.
    template <class Condition>
    bool wait_for(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            // Handles what is pending without blocking, so that the condition is tested after the
            // messages that have already come.
            while (Tcl_DoOneEvent(TCL_DONT_WAIT | TCL_ALL_EVENTS)) {
            }
            // Tested before the deadline, so a condition that came true during a slow last round
            // still counts.
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
    }

    Tcl_Interp* interpreter_ = nullptr;
    tk_support::Processes processes_;
    pid_t daemon_ = 0;
    std::string address_;
};

// Each row opens a new connection and switch, waits for the first verdict, lets the launcher do
// one more thing and waits for the last verdict. Both sides share this process: the launcher
// answers from GDBus's thread while wait_for serves libdbus here.
TEST_F(RealSessionBus, TheGateHearsTheLauncherThroughLibdbus) {
    using Answer = Launcher::Answer;
    enum class Then { nothing, switched_on, launcher_appears };
    struct Case {
        const char* name;
        bool launcher;  // owns its name when the question comes
        Answer answer;
        Verdict first;
        Then then;
        Verdict last;
    };
    const Case cases[] = {
        {"on", true, Answer::on, Verdict::load, Then::nothing, Verdict::load},
        {"a screen reader on", true, Answer::reader_on, Verdict::load, Then::nothing,
         Verdict::load},
        {"off, then switched on", true, Answer::off, Verdict::off, Then::switched_on,
         Verdict::load},
        {"nonsense, then switched on", true, Answer::nonsense, Verdict::off, Then::switched_on,
         Verdict::load},
        {"no answer", true, Answer::none, Verdict::asking, Then::nothing, Verdict::asking},
        {"no launcher, then one that is on", false, Answer::on, Verdict::no_launcher,
         Then::launcher_appears, Verdict::load},
    };
    // One launcher serves all rows, so its answer is set anew and its name released for each.
    Launcher launcher(address_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.answer(c.answer);
        if (c.launcher) launcher.own(true);
        Environment environment;
        // Filled in by hand, so the variables the test was started with play no part.
        environment.session_bus = address_;
        ReaderSwitch reader(environment);
        int heard = 0;
        auto bus = DbusSessionBus::open(address_, reader, [&] { ++heard; });
        ASSERT_TRUE(bus);
        // The count runs on from row to row; only its growth since here belongs to this row.
        const int asked = launcher.asked();
        reader.ask(*bus);
        // The verdict is asking both before and after the question arrives, so waiting for it
        // would prove nothing; the launcher's count does.
        if (c.first == Verdict::asking) {
            // The question has come, and stays unanswered.
            EXPECT_TRUE(wait_for([&] { return launcher.asked() == asked + 1; }));
        } else {
            EXPECT_TRUE(wait_for([&] { return reader.verdict() != Verdict::asking; }));
            EXPECT_GT(heard, 0);
        }
        EXPECT_STREQ(name_of(reader.verdict()), name_of(c.first));
        if (c.first == Verdict::no_launcher) {
            // The name is activatable on this bus, so an owner here would mean that the question
            // had started the desktop's launcher.
            EXPECT_FALSE(launcher.owner_exists());
        }
        if (c.then == Then::switched_on) launcher.switch_on();
        if (c.then == Then::launcher_appears) launcher.own(true);
        // Where nothing more happens, first and last are the same and this holds at once.
        EXPECT_TRUE(wait_for([&] { return reader.verdict() == c.last; }))
            << name_of(reader.verdict());
        // The program's side goes first, so that giving up the name is not part of what this row's
        // switch hears. The name has to be free for the row that begins without a launcher.
        bus.reset();
        launcher.own(false);
    }
}

// A session bus that cannot be reached, or that goes away, leaves the
// switch silent; nothing is printed.
TEST_F(RealSessionBus, OneThatIsMissingOrGoesAwayLeavesItSilent) {
    Environment environment;
    // A path in the temporary folder where no socket is expected, so opening it must yield no bus.
    environment.session_bus = "unix:path=" + ::testing::TempDir() + "no-bus-here";
    ReaderSwitch missing(environment);
    EXPECT_FALSE(DbusSessionBus::open(environment.session_bus, missing, [] {}));

    Launcher launcher(address_);
    launcher.own(true);
    environment.session_bus = address_;
    ReaderSwitch reader(environment);
    auto bus = DbusSessionBus::open(address_, reader, [] {});
    ASSERT_TRUE(bus);
    reader.ask(*bus);
    // The launcher answers off unless told otherwise. Waiting for that verdict first shows that a
    // switch which already has its answer turns silent too, not just one still asking.
    ASSERT_TRUE(wait_for([&] { return reader.verdict() == Verdict::off; }));
    ASSERT_EQ(kill(daemon_, SIGTERM), 0);
    EXPECT_TRUE(wait_for([&] { return reader.verdict() == Verdict::silent; }))
        << name_of(reader.verdict());
}

}  // namespace
