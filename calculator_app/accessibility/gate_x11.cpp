// The accessibility layer on X11, as the program holds it: it finds out
// whether a screen reader could be listening before anything of the layer
// is loaded. The layer proper (atk/layer.cpp) is a module of its own,
// with ATK, its AT-SPI bridge and GLib behind it, loaded only then: a
// program that nobody reads loads none of them, connects to nothing and
// starts as before.
// 1. NO_AT_BRIDGE=1, the switch every ATK toolkit honours, keeps the layer
//    silent for good.
// 2. An accessibility bus must exist: AT_SPI_BUS_ADDRESS names one, or its
//    launcher has written its address on the root window (AT_SPI_BUS). Both
//    are read without connecting to anything. Without either, the root
//    window's properties are watched (X events, no polling) until the
//    address appears, as when a reader starts after the program.
// The module is loaded once the window has been mapped, so that start-up
// does not wait for it, and goes on from there; a module that cannot be
// loaded leaves the layer silent.
#include "calculator_app/accessibility/accessibility.h"
#include "calculator_app/c_boundary.h"
#include "calculator_app/x11_root_property.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <tk.h>

namespace accessibility {

namespace {

// The module's one entry point: its layer, owned by the caller, or null.
using StartModule = Layer* (*)(Tcl_Interp* interp, const Key* keys, std::size_t count,
                               const char* display, ReaderArrived reader_arrived);

// Steps 1 and 2, then the module's layer, which it hands the display's
// changes. Given no interpreter (switched off), it does nothing at all.
class Gate final : public Layer {
public:
    Gate(Tcl_Interp* interp, std::string_view display, std::span<const Key> keys,
         ReaderArrived reader_arrived)
        : interp_(interp),
          main_(interp ? Tk_MainWindow(interp) : nullptr),
          display_(display),
          reader_arrived_(reader_arrived) {
        name(keys);
        if (main_) look_for_bus();
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    ~Gate() override {
        if (watching_root_) Tk_DeleteGenericHandler(root_event, this);
        if (waiting_for_map_) Tk_DeleteEventHandler(main_, StructureNotifyMask, mapped, this);
        Tcl_CancelIdleCall(load_later, this);
    }

    void display_changed(std::string_view text, std::string_view words) override {
        if (layer_) layer_->display_changed(text, words);
    }

    void keys_renamed(std::span<const Key> keys) override {
        name(keys);
        if (layer_) layer_->keys_renamed(keys_);
    }

private:
    // The keys as the module is to take them, their names held here.
    void name(std::span<const Key> keys) {
        names_.assign(keys.size(), "");
        keys_.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            names_[i] = keys[i].spoken;
            keys_.push_back({keys[i].path, names_[i]});
        }
    }

    // 2. The accessibility bus, announced by its address.
    void look_for_bus() {
        const char* address = std::getenv("AT_SPI_BUS_ADDRESS");
        if (address && *address) {
            wait_for_map();
            return;
        }
        // The root window's property changes are selected before the
        // property is read: a launcher that writes it in between is then
        // seen as a change, where otherwise it would be missed for good.
        Display* display = Tk_Display(main_);
        const ::Window root = RootWindow(display, Tk_ScreenNumber(main_));
        bus_atom_ = XInternAtom(display, "AT_SPI_BUS", False);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, root, &attributes);
        root_mask_ = attributes.your_event_mask;
        XSelectInput(display, root, root_mask_ | PropertyChangeMask);
        Tk_CreateGenericHandler(root_event, this);
        watching_root_ = true;
        if (X11RootProperty(display, Tk_ScreenNumber(main_), bus_atom_, 0, AnyPropertyType)
                .exists()) {
            stop_watching_root();
            wait_for_map();
        }
    }

    void wait_for_map() {
        Tk_CreateEventHandler(main_, StructureNotifyMask, mapped, this);
        waiting_for_map_ = true;
    }

    void stop_watching_root() {
        Tk_DeleteGenericHandler(root_event, this);
        watching_root_ = false;
        Display* display = Tk_Display(main_);
        XSelectInput(display, RootWindow(display, Tk_ScreenNumber(main_)), root_mask_);
    }

    // Others may want the event too, whatever happens to it here.
    static int root_event(ClientData data, XEvent* event) {
        c_boundary::run([&] {
            auto* self = static_cast<Gate*>(data);
            if (event->type == PropertyNotify && event->xproperty.atom == self->bus_atom_ &&
                event->xproperty.state == PropertyNewValue) {
                self->stop_watching_root();
                self->load();
            }
        });
        return 0;
    }

    static void mapped(ClientData data, XEvent* event) {
        c_boundary::run([&] {
            auto* self = static_cast<Gate*>(data);
            if (event->type == DestroyNotify) self->waiting_for_map_ = false;  // with the handler
            if (event->type != MapNotify) return;
            Tk_DeleteEventHandler(self->main_, StructureNotifyMask, mapped, self);
            self->waiting_for_map_ = false;
            Tcl_DoWhenIdle(load_later, self);
        });
    }

    // A module that runs out of memory starting is one that cannot be
    // loaded.
    static void load_later(ClientData gate) {
        c_boundary::run([gate] { static_cast<Gate*>(gate)->load(); });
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
    }

    Tcl_Interp* interp_;
    Tk_Window main_;
    std::string display_;
    std::vector<std::string> names_;  // what keys_ name them
    std::vector<Key> keys_;
    ReaderArrived reader_arrived_;
    Atom bus_atom_ = None;
    bool watching_root_ = false;
    long root_mask_ = 0;
    bool waiting_for_map_ = false;
    std::unique_ptr<Layer> layer_;  // the module's, once loaded
};

}  // namespace

std::unique_ptr<Layer> start(Tcl_Interp* interp, std::string_view display,
                             std::span<const Key> keys, ReaderArrived reader_arrived) {
    // 1. Switched off for good.
    const char* no_bridge = std::getenv("NO_AT_BRIDGE");
    const bool off = no_bridge && std::string_view(no_bridge) == "1";
    return std::make_unique<Gate>(off ? nullptr : interp, display, keys, reader_arrived);
}

}  // namespace accessibility
