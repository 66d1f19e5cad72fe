// Speaking to Tcl in commands given as their words: each word is a Tcl
// value, never text to be parsed as script, so nothing that a key or a
// client puts into a word can run as a command. Header-only, as the
// accessibility module on Linux, loaded apart from the program, uses it too.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tcl.h>

// A counted reference to a Tcl value; the value lives while one is held.
class TclRef {
public:
    TclRef() = default;
    explicit TclRef(Tcl_Obj* object) : object_(object) {
        if (object_) Tcl_IncrRefCount(object_);
    }
    TclRef(const TclRef& other) : TclRef(other.object_) {}
    TclRef& operator=(TclRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~TclRef() {
        if (object_) Tcl_DecrRefCount(object_);
    }

    Tcl_Obj* get() const { return object_; }

private:
    Tcl_Obj* object_ = nullptr;
};

// One word of a Tcl command, held as a value.
class Word {
public:
    Word(const char* text) : Word(std::string_view(text)) {}
    Word(std::string_view text)
        : ref_(Tcl_NewStringObj(text.data(), static_cast<int>(text.size()))) {}
    Word(const std::string& text) : Word(std::string_view(text)) {}
    Word(int number) : ref_(Tcl_NewIntObj(number)) {}
    Word(TclRef ref) : ref_(std::move(ref)) {}

    Tcl_Obj* get() const { return ref_.get(); }

private:
    TclRef ref_;
};

// A Tcl list of the items, as one word.
inline Word list(std::initializer_list<Word> items) {
    std::vector<Tcl_Obj*> objects;
    for (const Word& item : items) objects.push_back(item.get());
    return TclRef(Tcl_NewListObj(static_cast<int>(objects.size()), objects.data()));
}

// Runs one command given as its words at global level and returns Tcl's
// completion code; the result is left in the interpreter.
inline int run(Tcl_Interp* interp, std::span<const Word> words) {
    std::vector<Tcl_Obj*> objects;
    for (const Word& word : words) objects.push_back(word.get());
    return Tcl_EvalObjv(interp, static_cast<int>(objects.size()), objects.data(),
                        TCL_EVAL_GLOBAL);
}

inline int run(Tcl_Interp* interp, std::initializer_list<Word> words) {
    return run(interp, std::span(words.begin(), words.size()));
}
