// What a screen reader says after a key: the change the key made, in the
// words a user would say, never the whole entry again. Pure text, shared by
// every platform's accessibility layer, so that all of them say the same.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace speech {

enum class Effect { insert, clear, back, calculate };

// The entry as a key found it or left it: its text ("" when empty), and
// whether the display showed "Error" (the entry is then empty).
struct Entry {
    std::string_view text;
    bool error = false;
};

// A character that a key inserts, and the name a user says for it.
struct Name {
    char character;
    std::string_view spoken;
};

// What a reader says after a key of `effect` (inserting `character`, for
// insert) took the entry from `before` to `after`; `names` are the keys'
// spoken names. A result is read whole, its signs, point and letters in
// words, since readers drop punctuation they are not asked to speak.
std::string said(Effect effect, char character, const Entry& before, const Entry& after,
                 std::span<const Name> names);

}  // namespace speech
