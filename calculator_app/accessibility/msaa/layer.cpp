// The accessibility layer on Windows, through Microsoft Active
// Accessibility: it ties the windows' hooks (window_hooks.h), which answer a
// reader's request with the elements' objects (element_object.h), to what
// the window tells it, and says each change of the display once by the
// route announcement_route.h chooses (notifications.h).
//
// Threads: COM is started on the program's thread, as a single-threaded
// apartment, the first time a client asks for an object (WM_GETOBJECT), so
// that calls from readers in other processes arrive through that thread's
// message loop, and a user without a reader never has it started. Nor is UI
// Automation's library loaded before then: even whether its clients listen
// is its to say.
#include "calculator_app/accessibility/accessibility.h"

#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calculator_app/accessibility/msaa/announcement_route.h"
#include "calculator_app/accessibility/msaa/com_support.h"
#include "calculator_app/accessibility/msaa/element_object.h"
#include "calculator_app/accessibility/msaa/notifications.h"
#include "calculator_app/accessibility/msaa/window_hooks.h"
#include "calculator_app/c_boundary.h"
#include "calculator_app/tcl_words.h"

namespace accessibility::msaa {

namespace {

// COM on this thread, started once when first needed and ended with the
// layer.
class Apartment {
public:
    Apartment() = default;
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    ~Apartment() {
        if (started_ && SUCCEEDED(*started_)) CoUninitialize();
    }

    // Starts it; whether this call did (false once started).
    bool start() {
        if (started_) return false;
        started_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        return true;
    }
    bool started() const { return started_.has_value(); }

private:
    std::optional<HRESULT> started_;  // CoInitializeEx's answer, once called
};

// The interpreter kept while a command runs that may delete it (a key whose
// command closes the window).
class Preserved {
public:
    explicit Preserved(Tcl_Interp* interp) : interp_(interp) { Tcl_Preserve(interp_); }
    ~Preserved() { Tcl_Release(interp_); }
    Preserved(const Preserved&) = delete;
    Preserved& operator=(const Preserved&) = delete;

private:
    Tcl_Interp* const interp_;
};

class Msaa final : public Layer, private WindowEvents {
public:
    Msaa(Tcl_Interp* interp, std::string_view display, std::span<const Key> keys,
         ReaderArrived reader_arrived)
        : interp_(interp), shared_(std::make_shared<Shared>()), reader_arrived_(reader_arrived) {
        std::vector<Window> windows;
        windows.push_back({std::string(display), Kind::display});
        for (std::size_t i = 0; i < keys.size(); ++i) {
            windows.push_back({keys[i].path, Kind::key, i});
            shared_->names.push_back(wide(keys[i].spoken));
            shared_->actions.push_back(wide(keys[i].action));
        }
        hooks_.emplace(interp, std::move(windows), static_cast<WindowEvents&>(*this));

        // The text the display starts with.
        if (run(interp_, {display, "cget", "-text"}) == TCL_OK) {
            shared_->display = wide(Tcl_GetStringResult(interp));
        }
    }

    Msaa(const Msaa&) = delete;
    Msaa& operator=(const Msaa&) = delete;

    ~Msaa() override {
        if (arrival_ == Arrival::posted) Tcl_CancelIdleCall(tell_reader_arrived, this);
        // Every window let go while the objects and the live region, which
        // it releases, still have COM.
        hooks_.reset();
    }

    void display_changed(std::string_view text, std::string_view words) override {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->display = wide(text);
        }
        const HWND display = hooks_->display().hwnd;
        if (!display) return;
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, display, OBJID_CLIENT, CHILDID_SELF);
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, display, OBJID_CLIENT, CHILDID_SELF);
        // No client has asked for the window's objects (COM is started by
        // the first request) before a reader could hear a notification from
        // it: the live region says the change until then.
        if (com_.started()) {
            const Notifications& notifications = Notifications::get();
            const std::wstring said = wide(words);
            if (announcement_route(notifications.raisable(), notifications.listening(),
                                   !said.empty()) == Route::notification) {
                // A notification the system refuses leaves the live region
                // to say the change.
                if (notifications.raise(display, said)) return;
            }
        }
        NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, display, OBJID_CLIENT, CHILDID_SELF);
    }

    // Names that did not change raise nothing: a reader would read the key
    // with the focus again for no change.
    void keys_renamed(std::span<const Key> keys) override {
        std::vector<HWND> renamed;
        std::vector<HWND> actions_renamed;
        {
            std::lock_guard lock(shared_->mutex);
            for (const Window& window : hooks_->windows()) {
                if (window.kind != Kind::key || window.key >= keys.size()) continue;
                std::wstring name = wide(keys[window.key].spoken);
                std::wstring action = wide(keys[window.key].action);
                if (action != shared_->actions[window.key]) {
                    shared_->actions[window.key] = std::move(action);
                    if (window.hwnd) actions_renamed.push_back(window.hwnd);
                }
                if (name == shared_->names[window.key]) continue;
                shared_->names[window.key] = std::move(name);
                if (window.hwnd) renamed.push_back(window.hwnd);
            }
        }
        for (const HWND key : renamed) {
            NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, key, OBJID_CLIENT, CHILDID_SELF);
        }
        for (const HWND key : actions_renamed) {
            NotifyWinEvent(EVENT_OBJECT_DEFACTIONCHANGE, key, OBJID_CLIENT, CHILDID_SELF);
        }
    }

    void display_described(std::string_view description) override {
        {
            std::lock_guard lock(shared_->mutex);
            std::wstring described = wide(description);
            if (described == shared_->display_description) return;
            shared_->display_description = std::move(described);
        }
        if (const HWND display = hooks_->display().hwnd) {
            NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, display, OBJID_CLIENT, CHILDID_SELF);
        }
    }

private:
    // Whether the window has been told that a reader is there.
    enum class Arrival { awaited, posted, told };

    void attached(Window& window) override {
        if (window.kind == Kind::display && com_.started()) live_.mark(window.hwnd);
    }

    void detached(Window& window) override {
        if (window.kind == Kind::display) live_.clear(window.hwnd);
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->focused == window.hwnd) shared_->focused = nullptr;
        }
        if (window.object) {
            window.object->disconnect();
            window.object->Release();
            window.object = nullptr;
        }
    }

    void focus_moved(Window& key, bool in) override {
        {
            std::lock_guard lock(shared_->mutex);
            if (in) {
                shared_->focused = key.hwnd;
            } else if (shared_->focused == key.hwnd) {
                shared_->focused = nullptr;
            }
        }
        if (in) NotifyWinEvent(EVENT_OBJECT_FOCUS, key.hwnd, OBJID_CLIENT, CHILDID_SELF);
    }

    IAccessible* asked(Window& element, LONG id) override {
        start_com();
        if (id != OBJID_CLIENT) return nullptr;
        reader_came();
        return object(element);
    }

    // Runs the key's command as a click on it does, reporting a failure as
    // Tk reports one of a click's.
    void pressed(Window& key) override {
        const Preserved preserved(interp_);
        const int code = run(interp_, {key.path, "invoke"});
        if (code != TCL_OK) Tcl_BackgroundException(interp_, code);
    }

    // The element's object, made on the first request; null when the
    // system cannot make its part.
    IAccessible* object(Window& element) {
        if (element.object) return element.object;
        IAccessible* standard = nullptr;
        if (FAILED(CreateStdAccessibleObject(element.hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&standard)))) {
            return nullptr;
        }
        Held<IAccessible> held(standard);  // until the object takes it over
        element.object = new ElementObject(element.hwnd, element.kind, element.key, shared_,
                                           standard, hooks_->press_message());
        held.release();
        return element.object;
    }

    // A client has asked for an object: COM is started on this thread,
    // once, and the display made a live region.
    void start_com() {
        if (com_.start()) live_.mark(hooks_->display().hwnd);
    }

    // A reader asked for an element: the window is told once, after the
    // request, from Tcl's idle time. Within the request a script could ask
    // for objects again, re-entering it.
    void reader_came() {
        if (arrival_ != Arrival::awaited || !reader_arrived_.call) return;
        arrival_ = Arrival::posted;
        Tcl_DoWhenIdle(tell_reader_arrived, this);
    }

    static void tell_reader_arrived(ClientData data) {
        c_boundary::run([data] {
            Msaa& layer = *static_cast<Msaa*>(data);
            layer.arrival_ = Arrival::told;
            layer.reader_arrived_.call(layer.reader_arrived_.data);
        });
    }

    Tcl_Interp* const interp_;
    const std::shared_ptr<Shared> shared_;
    const ReaderArrived reader_arrived_;
    Arrival arrival_ = Arrival::awaited;
    // Destroyed in reverse: the hooks (and the objects they let go), the
    // live region, then COM.
    Apartment com_;
    LiveRegion live_;
    std::optional<WindowHooks> hooks_;
};

}  // namespace

}  // namespace accessibility::msaa

namespace accessibility {

std::unique_ptr<Layer> start(Tcl_Interp* interp, std::string_view display,
                             std::span<const Key> keys, ReaderArrived reader_arrived) {
    return std::make_unique<msaa::Msaa>(interp, display, keys, reader_arrived);
}

}  // namespace accessibility
