// The object a reader gets for one element of the window: a key, a push
// button with its spoken name and the one action that presses it ("Press"
// in English), or the display, static text whose name and value are its
// whole text and whose description says that it is the display. Tk 8.6
// draws each key as an owner-drawn button window without text and the
// display as an owner-drawn static window, so the system's own objects for
// them have neither names nor actions; what the system knows better (place,
// parent, the windows around) comes from its standard object for the window.
//
// Readers call these objects on whatever thread COM gives them, so they
// never call Tk: a press is posted to the key's window and run from its
// window procedure, on Tk's thread, and what they report is kept under a
// lock.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace accessibility::msaa {

// The display, a key, or a window within the display (the label that draws
// a cut text), which stands for the display and has no object of its own.
enum class Kind { display, key, within_display };

// What the objects report that changes while the program runs, shared by
// the layer (which writes it on Tk's thread) and the objects (which read it
// on the thread of the call).
struct Shared {
    std::mutex mutex;
    std::wstring display;              // the display's whole text
    std::wstring display_description;  // what the display is ("display")
    std::vector<std::wstring> names;   // the keys' spoken names, in keypad order
    std::vector<std::wstring> actions; // the names of their action, likewise
    HWND focused = nullptr;            // the key with Tk's keyboard focus, if any
};

// Every method that does more than give a constant answer runs through the
// one boundary (c_boundary.h): a call that cannot be answered fails with
// E_OUTOFMEMORY, as any COM call may, and nothing is thrown into COM. AddRef
// and Release, which only count (and release the standard object), cannot
// throw and say so.
class ElementObject final : public IAccessible, public IOleWindow {
public:
    // `kind` is the display or a key; a key's name is `shared`'s names at
    // `key`. `standard` is the system's object for `window`, which this
    // takes over; `press` is the message that makes the window's key run its
    // command.
    ElementObject(HWND window, Kind kind, std::size_t key, std::shared_ptr<Shared> shared,
                  IAccessible* standard, UINT press);
    ElementObject(const ElementObject&) = delete;
    ElementObject& operator=(const ElementObject&) = delete;

    // The window is going: from now on every call fails as on an object
    // whose element is gone, and the references that readers hold through
    // COM are dropped.
    void disconnect();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() noexcept override;

    // IDispatch: readers call IAccessible itself, never by name.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IOleWindow: the window this object stands for.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IAccessible: what the element is.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override;

    // IAccessible: what can be done with it.
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // IAccessible: where it is. No element has children, and the window's
    // own children (the label that draws a cut display text) are not shown
    // to readers: the display's name is its whole text.
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** out) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override;

private:
    ~ElementObject() { standard_->Release(); }

    HWND window();
    HWND focused();
    // An empty text property, for the properties no element has.
    HRESULT nothing(const VARIANT& child, BSTR* out);

    std::atomic<ULONG> references_{1};
    HWND window_;  // null once disconnected; under shared_->mutex
    const Kind kind_;
    const std::size_t key_;
    const std::shared_ptr<Shared> shared_;
    IAccessible* const standard_;
    const UINT press_;
};

}  // namespace accessibility::msaa
