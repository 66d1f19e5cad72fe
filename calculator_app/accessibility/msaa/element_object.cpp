/*
 * Answers accessibility calls about one key or the display from two sources: the texts and focus
 * kept in Shared, and the system's standard object for the window. An answer that depends on the
 * window is given only while window_ is set; after disconnect() such calls return
 * CO_E_OBJNOTCONNECTED. The mutex in Shared guards window_ as well as the texts, since calls and
 * disconnect() may run on different threads. Texts are copied out with the mutex held, whereas the
 * standard object is called with it released.
 */
#include "calculator_app/accessibility/msaa/element_object.h"

#include <utility>

#include "calculator_app/c_boundary.h"

namespace accessibility::msaa {

namespace {

// Runs a method's body through the boundary.
template <class Body>
HRESULT answer(Body&& body) noexcept {
    // The error code is the answer for a body that throws. Since this function is noexcept, an
    // exception that got past the boundary would end the program.
    return c_boundary::value(E_OUTOFMEMORY, std::forward<Body>(body));
}

// A BSTR for the caller, who frees it; S_FALSE and no string for an empty
// text, as for a property that is not there.
HRESULT give(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (text.empty()) return S_FALSE;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // A null here means the allocation failed, since empty texts have already returned.
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Each object is one element, which has no children: only CHILDID_SELF
// names it.
bool is_self(const VARIANT& child) {
    // The type is tested first because lVal holds a meaningful value only when vt is VT_I4.
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

}  // namespace

// Takes over the caller's reference to `standard` without an AddRef; the destructor releases it.
// The new object starts with a count of 1, which belongs to whoever created it. Neither `shared`
// nor `standard` may be null, as the methods use both without a test.
ElementObject::ElementObject(HWND window, Kind kind, std::size_t key,
                             std::shared_ptr<Shared> shared, IAccessible* standard, UINT press)
    : window_(window),
      kind_(kind),
      key_(key),
      shared_(std::move(shared)),
      standard_(standard),
      press_(press) {}

void ElementObject::disconnect() {
    {
        // window_ is cleared before COM is told, so a call arriving during the disconnection
        // already finds no window. The block ends the lock first, so that COM is not called with
        // the mutex held.
        std::lock_guard lock(shared_->mutex);
        window_ = nullptr;
    }
    CoDisconnectObject(static_cast<IAccessible*>(this), 0);
}

HRESULT ElementObject::QueryInterface(REFIID id, void** out) {
    return answer([&]() -> HRESULT {
        if (!out) return E_POINTER;
        // Both base interfaces derive from IUnknown, so a plain conversion would be ambiguous.
        // IUnknown is always given through IAccessible, because COM compares that pointer to tell
        // whether two references are to the same object.
        if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) ||
            id == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
        } else if (id == __uuidof(IOleWindow)) {
            *out = static_cast<IOleWindow*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    });
}

// The count is atomic and the destructor only releases the standard
// object: nothing here can throw.
ULONG ElementObject::Release() noexcept {
    // The new count is kept in a local because references_ is gone after the delete. The decrement
    // is atomic, so just one of several threads releasing at once sees 0.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT ElementObject::GetTypeInfoCount(UINT* count) {
    return answer([&]() -> HRESULT {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    });
}

HRESULT ElementObject::GetWindow(HWND* out) {
    return answer([&]() -> HRESULT {
        if (!out) return E_POINTER;
        *out = window();
        return *out ? S_OK : CO_E_OBJNOTCONNECTED;
    });
}

HRESULT ElementObject::get_accName(VARIANT child, BSTR* out) {
    return answer([&]() -> HRESULT {
        if (!is_self(child)) return E_INVALIDARG;
        std::lock_guard lock(shared_->mutex);
        // Reads window_ directly: window() would lock the same mutex again, and std::mutex is not
        // recursive.
        if (!window_) return CO_E_OBJNOTCONNECTED;
        // The BSTR is made before the lock ends, so the text cannot change halfway through the
        // copy. `names` must have an entry at key_, as the index is not checked.
        return give(kind_ == Kind::display ? shared_->display : shared_->names[key_], out);
    });
}

HRESULT ElementObject::get_accValue(VARIANT child, BSTR* out) {
    return answer([&]() -> HRESULT {
        if (!is_self(child)) return E_INVALIDARG;
        std::lock_guard lock(shared_->mutex);
        if (!window_) return CO_E_OBJNOTCONNECTED;
        // A key has no value, so it gives the empty text, which give() turns into S_FALSE and a
        // null string.
        return give(kind_ == Kind::display ? shared_->display : std::wstring(), out);
    });
}

HRESULT ElementObject::get_accRole(VARIANT child, VARIANT* out) {
    return answer([&]() -> HRESULT {
        if (!out) return E_POINTER;
        // Done before the checks that can fail, so that the caller gets an empty VARIANT with an
        // error.
        VariantInit(out);
        if (!is_self(child)) return E_INVALIDARG;
        if (!window()) return CO_E_OBJNOTCONNECTED;
        out->vt = VT_I4;
        out->lVal = kind_ == Kind::display ? ROLE_SYSTEM_STATICTEXT : ROLE_SYSTEM_PUSHBUTTON;
        return S_OK;
    });
}

// The system's states of the window (hidden, off screen, disabled), with
// focus as Tk has it: the system's focus stays on the top-level window.
HRESULT ElementObject::get_accState(VARIANT child, VARIANT* out) {
    return answer([&]() -> HRESULT {
        if (!out) return E_POINTER;
        VariantInit(out);
        if (!is_self(child)) return E_INVALIDARG;
        const HWND self = window();
        if (!self) return CO_E_OBJNOTCONNECTED;
        VARIANT standard;
        VariantInit(&standard);
        LONG state = 0;
        // If the standard object fails or answers in another type, the state starts from 0 and
        // only the bits added below are reported.
        if (SUCCEEDED(standard_->get_accState(child, &standard)) && standard.vt == VT_I4) {
            state = standard.lVal &
                    (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_UNAVAILABLE);
        }
        if (kind_ == Kind::display) {
            state |= STATE_SYSTEM_READONLY;
        } else {
            state |= STATE_SYSTEM_FOCUSABLE;
            // A focused key that is off screen, for example, ends with OFFSCREEN, FOCUSABLE and
            // FOCUSED set.
            if (focused() == self) state |= STATE_SYSTEM_FOCUSED;
        }
        out->vt = VT_I4;
        out->lVal = state;
        return S_OK;
    });
}

HRESULT ElementObject::get_accDescription(VARIANT child, BSTR* out) {
    return answer([&]() -> HRESULT {
        // Comes before the lock below because nothing() takes the mutex itself, through window().
        if (kind_ != Kind::display) return nothing(child, out);
        if (!is_self(child)) return E_INVALIDARG;
        std::lock_guard lock(shared_->mutex);
        if (!window_) return CO_E_OBJNOTCONNECTED;
        return give(shared_->display_description, out);
    });
}

HRESULT ElementObject::get_accHelp(VARIANT child, BSTR* out) {
    return answer([&] { return nothing(child, out); });
}

HRESULT ElementObject::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
    return answer([&]() -> HRESULT {
        if (!topic) return E_POINTER;
        *topic = 0;
        return nothing(child, file);
    });
}

HRESULT ElementObject::get_accKeyboardShortcut(VARIANT child, BSTR* out) {
    return answer([&] { return nothing(child, out); });
}

HRESULT ElementObject::get_accDefaultAction(VARIANT child, BSTR* out) {
    return answer([&]() -> HRESULT {
        if (!is_self(child)) return E_INVALIDARG;
        std::lock_guard lock(shared_->mutex);
        if (!window_) return CO_E_OBJNOTCONNECTED;
        return give(kind_ == Kind::key ? shared_->actions[key_] : std::wstring(), out);
    });
}

HRESULT ElementObject::accDoDefaultAction(VARIANT child) {
    return answer([&]() -> HRESULT {
        if (!is_self(child)) return E_INVALIDARG;
        const HWND self = window();
        if (!self) return CO_E_OBJNOTCONNECTED;
        if (kind_ != Kind::key) return DISP_E_MEMBERNOTFOUND;
        // The message is only queued, so S_OK does not mean that the key's command has run. If the
        // window was destroyed after its handle was copied, posting fails and the answer is
        // E_FAIL.
        return PostMessageW(self, press_, 0, 0) ? S_OK : E_FAIL;
    });
}

HRESULT ElementObject::accSelect(long, VARIANT child) {
    return answer([&]() -> HRESULT {
        return is_self(child) ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
    });
}

HRESULT ElementObject::get_accChildCount(long* count) {
    return answer([&]() -> HRESULT {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    });
}

HRESULT ElementObject::get_accChild(VARIANT, IDispatch** out) {
    return answer([&]() -> HRESULT {
        if (!out) return E_POINTER;
        *out = nullptr;
        // No child exists to be fetched, so the answer is the same for any id.
        return E_INVALIDARG;
    });
}

HRESULT ElementObject::get_accFocus(VARIANT* out) {
    return answer([&]() -> HRESULT {
        if (!out) return E_POINTER;
        VariantInit(out);
        const HWND self = window();
        if (!self) return CO_E_OBJNOTCONNECTED;
        // S_FALSE with the VARIANT left empty says that this element does not have the focus.
        if (focused() != self) return S_FALSE;
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
        return S_OK;
    });
}

HRESULT ElementObject::get_accSelection(VARIANT* out) {
    return answer([&]() -> HRESULT {
        if (!out) return E_POINTER;
        VariantInit(out);
        return S_FALSE;
    });
}

HRESULT ElementObject::accHitTest(long x, long y, VARIANT* out) {
    return answer([&]() -> HRESULT {
        if (!out) return E_POINTER;
        VariantInit(out);
        const HWND self = window();
        if (!self) return CO_E_OBJNOTCONNECTED;
        RECT area;
        // Both the point and the rectangle are in screen coordinates. PtInRect leaves out the
        // right and bottom edges: in a window from 10 to 50 across, x = 49 is a hit and x = 50 is
        // not.
        if (!GetWindowRect(self, &area) || !PtInRect(&area, POINT{x, y})) return S_FALSE;
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
        return S_OK;
    });
}

HRESULT ElementObject::accNavigate(long direction, VARIANT start, VARIANT* out) {
    return answer([&]() -> HRESULT {
        if (!out) return E_POINTER;
        VariantInit(out);
        if (!window()) return CO_E_OBJNOTCONNECTED;
        // Stopped here rather than passed on, since the standard object knows the window's own
        // children, which readers are not to see.
        if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) return S_FALSE;
        return standard_->accNavigate(direction, start, out);
    });
}

HRESULT ElementObject::get_accParent(IDispatch** out) {
    return answer([&]() -> HRESULT {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!window()) return CO_E_OBJNOTCONNECTED;
        return standard_->get_accParent(out);
    });
}

HRESULT ElementObject::accLocation(long* left, long* top, long* width, long* height,
                                   VARIANT child) {
    return answer([&]() -> HRESULT {
        if (!window()) return CO_E_OBJNOTCONNECTED;
        // Asked of the system at each call, so nothing kept here needs updating when the window
        // moves or is resized.
        return standard_->accLocation(left, top, width, height, child);
    });
}

// Gives a copy of the handle, and the window may go as soon as the lock ends; callers therefore
// take one copy, test it and use that. Must not be called with the mutex held.
HWND ElementObject::window() {
    std::lock_guard lock(shared_->mutex);
    return window_;
}

HWND ElementObject::focused() {
    std::lock_guard lock(shared_->mutex);
    return shared_->focused;
}

HRESULT ElementObject::nothing(const VARIANT& child, BSTR* out) {
    if (!is_self(child)) return E_INVALIDARG;
    if (!window()) return CO_E_OBJNOTCONNECTED;
    return give(std::wstring(), out);
}

}  // namespace accessibility::msaa
