// The accessibility layer on Linux, as the program holds it: it finds out
// whether a screen reader is listening before anything of the layer is
// loaded. The layer proper (atk/layer.cpp) is a module of its own, with
// ATK, its AT-SPI bridge and GLib behind it, loaded only then: a program
// that nobody reads loads none of them and starts as before.
// 1. NO_AT_BRIDGE=1, the switch every ATK toolkit honours, keeps the layer
//    silent for good; CALCULATOR_ACCESSIBILITY_ALWAYS_ON=1 loads it without
//    asking, for assistive tools that never say they are there.
// 2. Otherwise the desktop says (reader_switch.h): once the window is
//    mapped, the session bus is asked once for the launcher's status, on a
//    connection of the gate's own (session_bus_dbus.h), which then follows
//    the status and the launcher until a reader is there. Whether an
//    accessibility bus exists says nothing: desktops start one at login
//    for everyone, and on Wayland it is announced on no root window.
// The module is loaded once the window has been mapped, so that start-up
// does not wait for it, and goes on from there; a module that cannot be
// loaded, or a session bus that is missing, slow or makes no sense, leaves
// the layer silent and the window working.
#include "calculator_app/accessibility/accessibility.h"
#include "calculator_app/accessibility/reader_switch.h"
#include "calculator_app/accessibility/session_bus_dbus.h"
#include "calculator_app/c_boundary.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <tk.h>

namespace accessibility {

namespace {

using reader_switch::Verdict;

// The module's one entry point: its layer, owned by the caller, or null.
using StartModule = Layer* (*)(Tcl_Interp* interp, const Key* keys, std::size_t count,
                               const char* display, ReaderArrived reader_arrived);

// Steps 1 and 2, then the module's layer, which it hands the display's
// changes. Given no interpreter (no window to wait for), it does nothing.
class Gate final : public Layer {
public:
    Gate(Tcl_Interp* interp, std::string_view display, std::span<const Key> keys,
         ReaderArrived reader_arrived, const reader_switch::Environment& environment)
        : interp_(interp),
          main_(interp ? Tk_MainWindow(interp) : nullptr),
          display_(display),
          reader_arrived_(reader_arrived),
          session_bus_(environment.session_bus),
          switch_(environment) {
        name(keys);
        if (main_ && switch_.verdict() != Verdict::silent) {
            Tk_CreateEventHandler(main_, StructureNotifyMask, mapped, this);
            waiting_for_map_ = true;
        }
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    ~Gate() override {
        if (waiting_for_map_) Tk_DeleteEventHandler(main_, StructureNotifyMask, mapped, this);
        Tcl_CancelIdleCall(after_map, this);
        Tcl_CancelIdleCall(settle, this);
    }

    void display_changed(std::string_view text, std::string_view words) override {
        if (layer_) layer_->display_changed(text, words);
    }

    void keys_renamed(std::span<const Key> keys) override {
        name(keys);
        if (layer_) layer_->keys_renamed(keys_);
    }

    void display_described(std::string_view description) override {
        description_ = description;
        if (layer_) layer_->display_described(description_);
    }

private:
    // The keys as the module is to take them, their names held here.
    void name(std::span<const Key> keys) {
        names_.assign(keys.size(), "");
        actions_.assign(keys.size(), "");
        keys_.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            names_[i] = keys[i].spoken;
            actions_[i] = keys[i].action;
            keys_.push_back({keys[i].path, names_[i], actions_[i]});
        }
    }

    static void mapped(ClientData data, XEvent* event) {
        c_boundary::run([&] {
            auto* self = static_cast<Gate*>(data);
            if (event->type == DestroyNotify) self->waiting_for_map_ = false;  // with the handler
            if (event->type != MapNotify) return;
            Tk_DeleteEventHandler(self->main_, StructureNotifyMask, mapped, self);
            self->waiting_for_map_ = false;
            Tcl_DoWhenIdle(after_map, self);
        });
    }

    // 2. Once the window is drawn: the question, or the module at once.
    // Running out of memory here leaves the layer silent.
    static void after_map(ClientData data) {
        c_boundary::run([data] {
            auto* self = static_cast<Gate*>(data);
            if (self->switch_.verdict() == Verdict::unasked) {
                self->bus_ = reader_switch::DbusSessionBus::open(self->session_bus_, self->switch_,
                                                                 [self] { self->heard(); });
                if (self->bus_) {
                    self->switch_.ask(*self->bus_);
                } else {
                    self->switch_.lost();
                }
            }
            self->heard();
        });
    }

    // The connection is let go, and the module loaded, only once libdbus
    // has returned from handing over what it heard.
    void heard() {
        const Verdict verdict = switch_.verdict();
        if ((verdict == Verdict::load || verdict == Verdict::silent) && !settling_) {
            settling_ = true;
            Tcl_DoWhenIdle(settle, this);
        }
    }

    static void settle(ClientData data) {
        c_boundary::run([data] {
            auto* self = static_cast<Gate*>(data);
            self->bus_.reset();
            if (self->switch_.verdict() == Verdict::load) self->load();
        });
    }

    // The module lies where it is installed, relative to the program's
    // folder (in the build tree as in the installed one); it stays loaded.
    void load() {
        std::error_code unknown;
        namespace fs = std::filesystem;
        const fs::path program = fs::read_symlink("/proc/self/exe", unknown);
        if (unknown) return;
        const fs::path module = program.parent_path() / CALCULATOR_ACCESSIBILITY_MODULE;
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        const auto start =
            reinterpret_cast<StartModule>(dlsym(handle, "calculator_accessibility_start"));
        if (start) {
            layer_.reset(
                start(interp_, keys_.data(), keys_.size(), display_.c_str(), reader_arrived_));
        }
        if (layer_ && !description_.empty()) layer_->display_described(description_);
    }

    Tcl_Interp* interp_;
    Tk_Window main_;
    std::string display_;
    std::string description_;           // the display's
    std::vector<std::string> names_;    // what keys_ name them
    std::vector<std::string> actions_;  // and their action
    std::vector<Key> keys_;
    ReaderArrived reader_arrived_;
    std::string session_bus_;
    reader_switch::ReaderSwitch switch_;
    bool waiting_for_map_ = false;
    bool settling_ = false;
    std::unique_ptr<reader_switch::DbusSessionBus> bus_;  // while the switch follows it
    std::unique_ptr<Layer> layer_;                        // the module's, once loaded
};

}  // namespace

std::unique_ptr<Layer> start(Tcl_Interp* interp, std::string_view display,
                             std::span<const Key> keys, ReaderArrived reader_arrived) {
    return std::make_unique<Gate>(interp, display, keys, reader_arrived,
                                  reader_switch::Environment::read());
}

}  // namespace accessibility
