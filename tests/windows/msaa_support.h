// The window read as a screen reader on Windows reads it, through Microsoft
// Active Accessibility: its elements found from the top-level window, and
// what each says of itself. Shared by the tests in the program's process
// and by the probe of the installed program from another.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calculator_app/accessibility/messages.h"

namespace msaa_support {

// The name of a key's action in English, from the program's messages.
inline constexpr std::string_view kPress =
    messages::english[static_cast<std::size_t>(messages::Id::press)].text;

// The spoken names of the keys in keypad order, as a reader says them.
inline constexpr std::string_view kSpokenNames[] = {
    "all clear", "backspace", "divide", "times",  // row 1
    "7",         "8",         "9",      "minus",  // row 2
    "4",         "5",         "6",      "plus",   // row 3
    "1",         "2",         "3",      "point",  // row 4
    "0",         "equals",                        // row 5
};

// A counted COM reference, released at the end of its scope.
template <class Interface>
class Ref {
public:
    Ref() = default;
    explicit Ref(Interface* object) : object_(object) {}  // takes over a reference
    Ref(const Ref& other) : object_(other.object_) {
        if (object_) object_->AddRef();
    }
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() {
        if (object_) object_->Release();
    }

    Interface* get() const { return object_; }
    Interface* operator->() const { return object_; }
    Interface** out() { return &object_; }  // for a call that hands one over

private:
    Interface* object_ = nullptr;
};

inline std::string utf8(const wchar_t* text, int length) {
    std::string result(WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr),
                       '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), static_cast<int>(result.size()),
                        nullptr, nullptr);
    return result;
}

// A text property of an element as UTF-8; empty when it has none.
inline std::string text(IAccessible* object,
                        HRESULT (STDMETHODCALLTYPE IAccessible::*property)(VARIANT, BSTR*)) {
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR value = nullptr;
    if (FAILED((object->*property)(self, &value)) || !value) return {};
    std::string result = utf8(value, static_cast<int>(SysStringLen(value)));
    SysFreeString(value);
    return result;
}

inline std::string name(IAccessible* object) {
    return text(object, &IAccessible::get_accName);
}
inline std::string value(IAccessible* object) {
    return text(object, &IAccessible::get_accValue);
}
inline std::string description(IAccessible* object) {
    return text(object, &IAccessible::get_accDescription);
}
inline std::string action(IAccessible* object) {
    return text(object, &IAccessible::get_accDefaultAction);
}

// A number-valued property (role, state); -1 when it has none.
inline long number(IAccessible* object,
                   HRESULT (STDMETHODCALLTYPE IAccessible::*property)(VARIANT, VARIANT*)) {
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT result;
    VariantInit(&result);
    if (FAILED((object->*property)(self, &result)) || result.vt != VT_I4) return -1;
    return result.lVal;
}

inline long role(IAccessible* object) {
    return number(object, &IAccessible::get_accRole);
}
inline long state(IAccessible* object) {
    return number(object, &IAccessible::get_accState);
}

inline HRESULT press(IAccessible* object) {
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return object->accDoDefaultAction(self);
}

// The client object of a window, as a reader asks for it.
inline Ref<IAccessible> client_of(HWND window) {
    Ref<IAccessible> object;
    AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                               reinterpret_cast<void**>(object.out()));
    return object;
}

// A child of an element as the element it stands for: a window object
// stands for its window's client object, where the window's elements are.
// (Windows lists the client object among a window object's children; Wine's
// window objects list nothing.)
inline Ref<IAccessible> element_of(IDispatch* child) {
    Ref<IAccessible> element;
    child->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(element.out()));
    HWND window = nullptr;
    const long kind = element.get() ? role(element.get()) : -1;
    if ((kind == ROLE_SYSTEM_WINDOW || kind == -1) && element.get() &&
        SUCCEEDED(WindowFromAccessibleObject(element.get(), &window)) && window) {
        return client_of(window);
    }
    return element;
}

// Every element below `object` that is an object of its own, depth first:
// the tree a reader walks with AccessibleChildren.
inline void collect(IAccessible* object, std::vector<Ref<IAccessible>>& found, int depth = 0) {
    constexpr int deepest = 16;  // the window's tree is a handful of levels deep
    long count = 0;
    if (depth > deepest || FAILED(object->get_accChildCount(&count)) || count <= 0) return;
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    long obtained = 0;
    if (FAILED(AccessibleChildren(object, 0, count, children.data(), &obtained))) return;
    for (long i = 0; i < obtained; ++i) {
        VARIANT& child = children[static_cast<std::size_t>(i)];
        if (child.vt == VT_DISPATCH && child.pdispVal) {
            const Ref<IAccessible> element = element_of(child.pdispVal);
            if (element.get()) {
                found.push_back(element);
                collect(element.get(), found, depth + 1);
            }
        }
        VariantClear(&child);
    }
}

// The elements of the window whose top level is `top`.
inline std::vector<Ref<IAccessible>> elements_of(HWND top) {
    std::vector<Ref<IAccessible>> found;
    const Ref<IAccessible> root = client_of(top);
    if (root.get()) collect(root.get(), found);
    return found;
}

}  // namespace msaa_support
