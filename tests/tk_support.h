// Reading and driving the real window from tests: Tcl commands given as
// their words, Tcl lists, and the keys found by their labels.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <tcl.h>

namespace tk_support {

// Runs one Tcl command given as its words and returns its result; a
// command that fails fails the test.
inline std::string tcl(Tcl_Interp* interp, std::initializer_list<std::string_view> words) {
    std::vector<Tcl_Obj*> objects;
    for (std::string_view word : words) {
        objects.push_back(Tcl_NewStringObj(word.data(), static_cast<int>(word.size())));
        Tcl_IncrRefCount(objects.back());
    }
    const int code =
        Tcl_EvalObjv(interp, static_cast<int>(objects.size()), objects.data(), TCL_EVAL_GLOBAL);
    for (Tcl_Obj* object : objects) Tcl_DecrRefCount(object);
    EXPECT_EQ(code, TCL_OK) << Tcl_GetStringResult(interp);
    return Tcl_GetStringResult(interp);
}

inline std::vector<std::string> elements(Tcl_Interp* interp, const std::string& list) {
    int count = 0;
    const char** items = nullptr;
    if (Tcl_SplitList(interp, list.c_str(), &count, &items) != TCL_OK) {
        ADD_FAILURE() << "not a list: " << list;
        return {};
    }
    std::vector<std::string> result(items, items + count);
    Tcl_Free(reinterpret_cast<char*>(items));
    return result;
}

// The path name of the key with this label, found as a user finds it.
inline std::string key_path(Tcl_Interp* interp, std::string_view label) {
    for (const std::string& child :
         elements(interp, tcl(interp, {"winfo", "children", ".keypad"}))) {
        if (tcl(interp, {child, "cget", "-text"}) == label) return child;
    }
    ADD_FAILURE() << "no key labelled " << label;
    return ".";
}

}  // namespace tk_support
