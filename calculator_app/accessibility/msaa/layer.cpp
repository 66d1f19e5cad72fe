// The accessibility layer on Windows, through Microsoft Active
// Accessibility. Tk 8.6 draws each key as an owner-drawn button window
// without text and the display as an owner-drawn static window, so the
// system's own objects for them have neither names nor actions. Each of
// those windows is subclassed to answer WM_GETOBJECT with an IAccessible of
// its own: a push button with its spoken name and the one action "Press", or
// static text whose name and value are the display's whole text; the label
// laid over the display while it draws a cut text answers with the
// display's object too, so that a reader pointing there reads the whole
// text. What the system knows better (place, parent, the windows around)
// comes from its standard object for the window. Focus moves and new display
// texts are announced with NotifyWinEvent, which costs nothing while no one
// listens.
//
// Readers speak a name change mostly for the element with the focus, which
// is a key, never the display. So each change of the display is also said
// by the routes readers speak whatever has the focus: the display is a
// polite live region (a Dynamic Annotation of its window, and
// EVENT_OBJECT_LIVEREGIONCHANGED after each change, which UI Automation's
// proxy for MSAA passes on), and where UIAutomationCore.dll has
// UiaRaiseNotificationEvent (Windows 10 1709 on), a UI Automation
// notification says the change in words. That library is looked up at run
// time, never linked: the program runs the same where it lacks the function.
//
// Threads: COM is started on the program's thread, as a single-threaded
// apartment, the first time a reader asks for an object or a UI Automation
// client listens for a notification, so that calls from readers in other
// processes arrive through that thread's message loop, and a user without a
// reader never has it started. Even so, the objects never
// call Tk: a press is posted to the key's window and run from its window
// procedure, on Tk's thread, whatever thread the call came on; what the
// objects report is kept under a lock.
#include "calculator_app/accessibility/accessibility.h"
#include "calculator_app/tcl_words.h"

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <uiautomationcore.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tk.h>
#include <tkPlatDecls.h>

namespace accessibility {

namespace {

std::wstring wide(std::string_view text) {
    const int size = static_cast<int>(text.size());
    std::wstring result(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(),
                        static_cast<int>(result.size()));
    return result;
}

// A BSTR for the caller, who frees it; S_FALSE and no string for an empty
// text, as for a property that is not there.
HRESULT give(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (text.empty()) return S_FALSE;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Each object is one element, which has no children: only CHILDID_SELF
// names it.
bool is_self(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The display, a key, or a window within the display (the label that draws
// a cut text), which stands for the display.
enum class Kind { display, key, within_display };

// Identifiers that the system's headers name but whose definitions come
// from import libraries only some of which have them.
constexpr CLSID kAccPropServices = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kIAccPropServices = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
// UI Automation's LiveSetting property, which Dynamic Annotation sets on a
// window's MSAA object, and its value for a polite live region (one that
// waits for the reader to finish what it says).
constexpr GUID kLiveSetting = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kPolite = 1;

// UI Automation's notification, from UIAutomationCore.dll where it has it:
// looked up once per process and kept loaded, as UI Automation's own
// threads may still run its code.
class Notifications {
public:
    static const Notifications& get() {
        static const Notifications notifications;
        return notifications;
    }

    // Whether notifications can be raised and some client listens for them.
    bool listened() const { return raise_ && host_ && (!listening_ || listening_()); }

    // Raises a notification with `words` from `window`, on a thread with
    // COM started. Readers speak it without the focus moving: the most
    // recent at once, cutting off the one before, as each key's effect
    // supersedes the last.
    void raise(HWND window, const std::wstring& words) const {
        IRawElementProviderSimple* provider = nullptr;
        if (words.empty() || FAILED(host_(window, &provider)) || !provider) return;
        BSTR text = SysAllocStringLen(words.data(), static_cast<UINT>(words.size()));
        BSTR activity = SysAllocString(L"calculator.display");
        if (text && activity) {
            raise_(provider, kActionCompleted, kImportantMostRecent, text, activity);
        }
        SysFreeString(activity);
        SysFreeString(text);
        provider->Release();
    }

private:
    // NotificationKind_ActionCompleted and
    // NotificationProcessing_ImportantMostRecent, which the system's headers
    // here do not have yet.
    static constexpr int kActionCompleted = 2;
    static constexpr int kImportantMostRecent = 1;

    Notifications() {
        // From the system's folder only, never the program's or the
        // working folder.
        const HMODULE library =
            LoadLibraryExW(L"UIAutomationCore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!library) return;
        const auto find = [library]<class Function>(Function*& function, const char* name) {
            function = reinterpret_cast<Function*>(
                reinterpret_cast<void*>(GetProcAddress(library, name)));
        };
        find(listening_, "UiaClientsAreListening");
        find(host_, "UiaHostProviderFromHwnd");
        find(raise_, "UiaRaiseNotificationEvent");
    }

    BOOL(WINAPI* listening_)() = nullptr;
    HRESULT(WINAPI* host_)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* raise_)(IRawElementProviderSimple*, int, int, BSTR, BSTR) = nullptr;
};

// What the objects report that changes while the program runs, shared by
// the layer (which writes it on Tk's thread) and the objects (which read it
// on the thread of the call).
struct Shared {
    std::mutex mutex;
    std::wstring display;    // the display's whole text
    HWND focused = nullptr;  // the key with Tk's keyboard focus, if any
};

class Object final : public IAccessible, public IOleWindow {
public:
    // `standard` is the system's object for `window`, which this takes
    // over; `press` is the message that makes the window's key run its
    // command.
    Object(HWND window, Kind kind, std::wstring name, std::shared_ptr<Shared> shared,
           IAccessible* standard, UINT press)
        : window_(window),
          kind_(kind),
          name_(std::move(name)),
          shared_(std::move(shared)),
          standard_(standard),
          press_(press) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The window is going: from now on every call fails as on an object
    // whose element is gone, and the references that readers hold through
    // COM are dropped.
    void disconnect() {
        {
            std::lock_guard lock(shared_->mutex);
            window_ = nullptr;
        }
        CoDisconnectObject(static_cast<IAccessible*>(this), 0);
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (!out) return E_POINTER;
        if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
        } else if (id == __uuidof(IOleWindow)) {
            *out = static_cast<IOleWindow*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch: readers call IAccessible itself, never by name.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IOleWindow: the window this object stands for.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
        if (!out) return E_POINTER;
        *out = window();
        return *out ? S_OK : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IAccessible: what the element is.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
        if (!is_self(child)) return E_INVALIDARG;
        std::lock_guard lock(shared_->mutex);
        if (!window_) return CO_E_OBJNOTCONNECTED;
        return give(kind_ == Kind::display ? shared_->display : name_, out);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
        if (!is_self(child)) return E_INVALIDARG;
        std::lock_guard lock(shared_->mutex);
        if (!window_) return CO_E_OBJNOTCONNECTED;
        return give(kind_ == Kind::display ? shared_->display : std::wstring(), out);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        if (!is_self(child)) return E_INVALIDARG;
        if (!window()) return CO_E_OBJNOTCONNECTED;
        out->vt = VT_I4;
        out->lVal = kind_ == Kind::display ? ROLE_SYSTEM_STATICTEXT : ROLE_SYSTEM_PUSHBUTTON;
        return S_OK;
    }
    // The system's states of the window (hidden, off screen, disabled), with
    // focus as Tk has it: the system's focus stays on the top-level window.
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        if (!is_self(child)) return E_INVALIDARG;
        const HWND self = window();
        if (!self) return CO_E_OBJNOTCONNECTED;
        VARIANT standard;
        VariantInit(&standard);
        LONG state = 0;
        if (SUCCEEDED(standard_->get_accState(child, &standard)) && standard.vt == VT_I4) {
            state = standard.lVal &
                    (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_UNAVAILABLE);
        }
        if (kind_ == Kind::display) {
            state |= STATE_SYSTEM_READONLY;
        } else {
            state |= STATE_SYSTEM_FOCUSABLE;
            if (focused() == self) state |= STATE_SYSTEM_FOCUSED;
        }
        out->vt = VT_I4;
        out->lVal = state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
        return nothing(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
        return nothing(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        if (!topic) return E_POINTER;
        *topic = 0;
        return nothing(child, file);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
        return nothing(child, out);
    }

    // IAccessible: what can be done with it.
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
        if (!is_self(child)) return E_INVALIDARG;
        if (!window()) return CO_E_OBJNOTCONNECTED;
        return give(kind_ == Kind::key ? L"Press" : L"", out);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (!is_self(child)) return E_INVALIDARG;
        const HWND self = window();
        if (!self) return CO_E_OBJNOTCONNECTED;
        if (kind_ != Kind::key) return DISP_E_MEMBERNOTFOUND;
        return PostMessageW(self, press_, 0, 0) ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT child) override {
        return is_self(child) ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // IAccessible: where it is. No element has children, and the window's
    // own children (the label that draws a cut display text) are not shown
    // to readers: the display's name is its whole text.
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        const HWND self = window();
        if (!self) return CO_E_OBJNOTCONNECTED;
        if (focused() != self) return S_FALSE;
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        const HWND self = window();
        if (!self) return CO_E_OBJNOTCONNECTED;
        RECT area;
        if (!GetWindowRect(self, &area) || !PtInRect(&area, POINT{x, y})) return S_FALSE;
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        if (!window()) return CO_E_OBJNOTCONNECTED;
        if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) return S_FALSE;
        return standard_->accNavigate(direction, start, out);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!window()) return CO_E_OBJNOTCONNECTED;
        return standard_->get_accParent(out);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        if (!window()) return CO_E_OBJNOTCONNECTED;
        return standard_->accLocation(left, top, width, height, child);
    }

private:
    ~Object() { standard_->Release(); }

    HWND window() {
        std::lock_guard lock(shared_->mutex);
        return window_;
    }
    HWND focused() {
        std::lock_guard lock(shared_->mutex);
        return shared_->focused;
    }
    HRESULT nothing(const VARIANT& child, BSTR* out) {
        if (!is_self(child)) return E_INVALIDARG;
        if (!window()) return CO_E_OBJNOTCONNECTED;
        return give(std::wstring(), out);
    }

    std::atomic<ULONG> references_{1};
    HWND window_;  // null once disconnected; under shared_->mutex
    const Kind kind_;
    const std::wstring name_;  // a key's spoken name
    const std::shared_ptr<Shared> shared_;
    IAccessible* const standard_;
    const UINT press_;
};

class Msaa final : public Layer {
public:
    Msaa(Tcl_Interp* interp, std::string_view display, std::span<const Key> keys)
        : interp_(interp),
          shared_(std::make_shared<Shared>()),
          press_(RegisterWindowMessageW(L"calculator: press the key")) {
        const Tk_Window main = Tk_MainWindow(interp);
        elements_.reserve(keys.size() + 1);
        elements_.push_back({this, std::string(display), Kind::display, {}, main});
        for (const Key& key : keys) {
            elements_.push_back({this, key.path, Kind::key, wide(key.spoken), main});
        }
        // The windows within the display, made later, when first shown.
        for (std::string& child : children(display)) {
            elements_.push_back({this, std::move(child), Kind::within_display, {}, main});
        }
        for (Element& element : elements_) {
            element.window = Tk_NameToWindow(interp, element.path.c_str(), main);
            if (!element.window) continue;
            Tk_CreateEventHandler(element.window, watched, on_window_event, &element);
            if (Tk_WindowId(element.window) != None) attach(element);
        }
        Tk_CreateGenericHandler(on_any_event, this);

        // The text the display starts with.
        if (run(interp_, {display, "cget", "-text"}) == TCL_OK) {
            shared_->display = wide(Tcl_GetStringResult(interp));
        }
    }

    Msaa(const Msaa&) = delete;
    Msaa& operator=(const Msaa&) = delete;

    ~Msaa() override {
        Tk_DeleteGenericHandler(on_any_event, this);
        for (Element& element : elements_) {
            if (element.window)
                Tk_DeleteEventHandler(element.window, watched, on_window_event, &element);
            detach(element);
        }
        live_.reset();
        if (com_ && SUCCEEDED(*com_)) CoUninitialize();
    }

    void display_changed(std::string_view text, std::string_view words) override {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->display = wide(text);
        }
        const HWND display = elements_.front().hwnd;
        if (!display) return;
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, display, OBJID_CLIENT, CHILDID_SELF);
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, display, OBJID_CLIENT, CHILDID_SELF);
        NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, display, OBJID_CLIENT, CHILDID_SELF);
        const Notifications& notifications = Notifications::get();
        if (notifications.listened()) {
            reader_found();
            notifications.raise(display, wide(words));
        }
    }

private:
    // The display or a key, and its window once Tk has made it.
    struct Element {
        Msaa* layer;
        std::string path;
        Kind kind;
        std::wstring name;         // a key's spoken name
        Tk_Window window;          // null once destroyed
        HWND hwnd = nullptr;       // while subclassed
        Object* object = nullptr;  // made when first asked for
    };

    static constexpr unsigned long watched = StructureNotifyMask | FocusChangeMask;

    // A window's first mapping follows its making, and Tk's keyboard focus
    // moves by these events.
    static void on_window_event(ClientData data, XEvent* event) {
        Element& element = *static_cast<Element*>(data);
        Msaa& layer = *element.layer;
        switch (event->type) {
        case MapNotify:
            if (!element.hwnd) layer.attach(element);
            break;
        case FocusIn:
        case FocusOut:
            // As for the button's own highlight: focus moving within the
            // window is not its own.
            if (element.kind != Kind::key || !element.hwnd ||
                event->xfocus.detail == NotifyInferior) {
                break;
            }
            {
                std::lock_guard lock(layer.shared_->mutex);
                if (event->type == FocusIn) {
                    layer.shared_->focused = element.hwnd;
                } else if (layer.shared_->focused == element.hwnd) {
                    layer.shared_->focused = nullptr;
                }
            }
            if (event->type == FocusIn) {
                NotifyWinEvent(EVENT_OBJECT_FOCUS, element.hwnd, OBJID_CLIENT, CHILDID_SELF);
            }
            break;
        }
    }

    // Tk restores a button's original window procedure from the button's
    // own DestroyNotify handler, which runs before any added later; this
    // handler of every event runs before both, so the subclass is removed
    // while it is still the window's latest.
    static int on_any_event(ClientData data, XEvent* event) {
        if (event->type != DestroyNotify) return 0;
        Msaa& layer = *static_cast<Msaa*>(data);
        for (Element& element : layer.elements_) {
            if (element.window && Tk_WindowId(element.window) == event->xdestroywindow.window) {
                layer.detach(element);
                element.window = nullptr;  // Tk drops its handlers itself
            }
        }
        return 0;
    }

    static LRESULT CALLBACK on_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR, DWORD_PTR data) {
        Element& element = *reinterpret_cast<Element*>(data);
        Msaa& layer = *element.layer;
        if (message == WM_GETOBJECT) layer.reader_found();
        // The object's identifier comes as a DWORD in a wider LPARAM.
        if (message == WM_GETOBJECT &&
            static_cast<LONG>(static_cast<DWORD>(lparam)) == OBJID_CLIENT) {
            Element& answering =
                element.kind == Kind::within_display ? layer.elements_.front() : element;
            if (IAccessible* object = layer.object(answering)) {
                return LresultFromObject(__uuidof(IAccessible), wparam, object);
            }
        } else if (message == element.layer->press_ && element.kind == Kind::key) {
            element.layer->press(element);
            return 0;
        }
        return DefSubclassProc(hwnd, message, wparam, lparam);
    }

    void attach(Element& element) {
        const HWND hwnd = Tk_GetHWND(Tk_WindowId(element.window));
        if (hwnd && SetWindowSubclass(hwnd, on_message, 0, reinterpret_cast<DWORD_PTR>(&element))) {
            element.hwnd = hwnd;
        }
        if (element.kind == Kind::within_display) return;
        if (element.kind == Kind::display && com_) mark_live();
        if (std::ranges::all_of(elements_, [](const Element& each) {
                return each.hwnd || each.kind == Kind::within_display;
            })) {
            restack();
        }
    }

    // Readers present a window's children in the system's stacking order,
    // from the top, while Tk stacks each new window over its older
    // siblings: the keys would be read from "=" back to "AC", and the
    // keypad before the display. So once all the elements' windows are
    // made, the children of every window around them are stacked in the
    // order Tk made them, the oldest on top. None of them overlap, so
    // nothing is drawn differently.
    void restack() {
        std::vector<Tk_Window> around;
        for (const Element& element : elements_) {
            if (element.kind == Kind::within_display) continue;
            for (Tk_Window parent = Tk_Parent(element.window); parent; parent = Tk_Parent(parent)) {
                if (std::ranges::find(around, parent) == around.end()) around.push_back(parent);
                if (Tk_IsTopLevel(parent)) break;
            }
        }
        // Called from Tk's handling of an event: whatever script runs
        // meanwhile keeps its result.
        Tcl_InterpState state = Tcl_SaveInterpState(interp_, TCL_OK);
        for (Tk_Window parent : around) {
            for (const std::string& name : children(Tk_PathName(parent))) {
                const Tk_Window child = Tk_NameToWindow(interp_, name.c_str(), parent);
                if (!child || Tk_WindowId(child) == None) continue;
                SetWindowPos(Tk_GetHWND(Tk_WindowId(child)), HWND_BOTTOM, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
            }
        }
        Tcl_RestoreInterpState(interp_, state);
    }

    void detach(Element& element) {
        if (!element.hwnd) return;
        RemoveWindowSubclass(element.hwnd, on_message, 0);
        if (element.kind == Kind::display && live_.get()) {
            live_->ClearHwndProps(element.hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                  &kLiveSetting, 1);
            live_ = {};
        }
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->focused == element.hwnd) shared_->focused = nullptr;
        }
        element.hwnd = nullptr;
        if (element.object) {
            element.object->disconnect();
            element.object->Release();
            element.object = nullptr;
        }
    }

    // The element's object, made on the first request, with COM started
    // before the first; null when the system cannot make its part.
    IAccessible* object(Element& element) {
        if (element.object) return element.object;
        reader_found();
        IAccessible* standard = nullptr;
        if (FAILED(CreateStdAccessibleObject(element.hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&standard)))) {
            return nullptr;
        }
        element.object =
            new Object(element.hwnd, element.kind, element.name, shared_, standard, press_);
        return element.object;
    }

    // A reader has asked for an object or listens for notifications: COM is
    // started on this thread, once, and the display made a live region.
    void reader_found() {
        if (com_) return;
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        mark_live();
    }

    // Makes the display a polite live region, where the system can: its
    // window's object is annotated, whoever answers for it, so that UI
    // Automation's proxy reports the LiveSetting. Tried once per window.
    void mark_live() {
        const HWND display = elements_.front().hwnd;
        if (!display || live_tried_ == display) return;
        live_tried_ = display;
        IAccPropServices* services = nullptr;
        if (FAILED(CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                    kIAccPropServices, reinterpret_cast<void**>(&services)))) {
            return;
        }
        VARIANT polite;
        polite.vt = VT_I4;
        polite.lVal = kPolite;
        if (SUCCEEDED(services->SetHwndProp(display, static_cast<DWORD>(OBJID_CLIENT),
                                           CHILDID_SELF, kLiveSetting, polite))) {
            live_.reset(services);
        } else {
            services->Release();
        }
    }

    // The path names of a window's children, oldest first; none when Tk
    // cannot tell them.
    std::vector<std::string> children(std::string_view path) {
        std::vector<std::string> names;
        int count = 0;
        Tcl_Obj** items = nullptr;
        if (run(interp_, {"winfo", "children", path}) == TCL_OK &&
            Tcl_ListObjGetElements(nullptr, Tcl_GetObjResult(interp_), &count, &items) == TCL_OK) {
            for (Tcl_Obj* item : std::span(items, static_cast<std::size_t>(count))) {
                names.emplace_back(Tcl_GetString(item));
            }
        }
        return names;
    }

    // Runs the key's command as a click on it does, reporting a failure as
    // Tk reports one of a click's.
    void press(const Element& element) {
        Tcl_Preserve(interp_);
        const int code = run(interp_, {element.path, "invoke"});
        if (code != TCL_OK) Tcl_BackgroundException(interp_, code);
        Tcl_Release(interp_);
    }

    Tcl_Interp* const interp_;
    const std::shared_ptr<Shared> shared_;
    const UINT press_;
    std::vector<Element> elements_;  // the display, then the keys; never reallocated
    std::optional<HRESULT> com_;     // CoInitializeEx's answer, once called
    HWND live_tried_ = nullptr;      // the display's window, once annotated or tried
    // The annotation's service while the display is a live region, to take
    // the annotation off before its window goes; released before COM ends.
    struct Releaser {
        void operator()(IUnknown* object) const { object->Release(); }
    };
    std::unique_ptr<IAccPropServices, Releaser> live_;
};

}  // namespace

std::unique_ptr<Layer> start(Tcl_Interp* interp, std::string_view display,
                             std::span<const Key> keys, ReaderArrived) {
    return std::make_unique<Msaa>(interp, display, keys);
}

}  // namespace accessibility
