// What the Windows layer's parts share in speaking to the system: text as
// it takes text (UTF-16), and COM references let go at the end of a scope.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

namespace accessibility::msaa {

inline std::wstring wide(std::string_view text) {
    const int size = static_cast<int>(text.size());
    std::wstring result(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(),
                        static_cast<int>(result.size()));
    return result;
}

struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};

// A COM reference held by this scope alone.
template <class Interface>
using Held = std::unique_ptr<Interface, Releaser>;

}  // namespace accessibility::msaa
