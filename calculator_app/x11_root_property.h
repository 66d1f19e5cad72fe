// One property of a screen's root window, read once and held (X's copy,
// freed with it). Desktops announce things there: the work area, the
// accessibility bus's address. Header-only: the ATK module, built apart
// from the program, which exports nothing, reads it too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>

class X11RootProperty {
public:
    // Reads at most `longs` 32-bit units of the property `name`, if it is of
    // the type `wanted` (AnyPropertyType for whatever it is). `longs` 0 only
    // finds out whether it is there.
    X11RootProperty(Display* display, int screen, Atom name, long longs, Atom wanted) {
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, RootWindow(display, screen), name, 0, longs, False, wanted,
                               &type_, &format_, &items_, &after_, &value) != Success) {
            type_ = None;
        }
        value_.reset(value);
    }

    // Whether the root window has the property at all, of any type.
    bool exists() const { return type_ != None; }
    Atom type() const { return type_; }

    // An 8-bit property (a string) as text, up to its first null (X ends
    // every value with one); "" for any other.
    std::string text() const {
        if (!value_ || format_ != 8) return "";
        return reinterpret_cast<const char*>(value_.get());
    }

    // A 32-bit property's items (X hands them over as longs, whatever
    // their size); none for any other.
    std::vector<long> numbers() const {
        if (!value_ || format_ != 32) return {};
        const long* items = reinterpret_cast<const long*>(value_.get());
        return std::vector<long>(items, items + items_);
    }

private:
    struct Free {
        void operator()(unsigned char* value) const { XFree(value); }
    };

    Atom type_ = None;
    int format_ = 0;
    unsigned long items_ = 0, after_ = 0;
    std::unique_ptr<unsigned char, Free> value_;
};
