// What a screen reader says after a key: the change the key made, in the
// words a user would say, never the whole entry again; and a result as a
// person reads it aloud. Pure text from a table of messages in the user's
// language (messages.h), shared by every platform's accessibility layer,
// so that all of them say the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calculator_app/accessibility/messages.h"

namespace speech {

enum class Effect { insert, clear, back, calculate };

// The entry as a key found it or left it: its text ("" when empty), and
// whether the display showed "Error" (the entry is then empty).
struct Entry {
    std::string_view text;
    bool error = false;
};

// The message that names the key inserting `character`, if it is not a
// digit (a digit's name is itself).
std::optional<messages::Id> key_name(char character);

// What a reader says after a key of `effect` (inserting `character`, for
// insert) took the entry from `before` to `after`, in the words of `words`.
std::string said(Effect effect, char character, const Entry& before, const Entry& after,
                 const messages::Table& words);

// The result `text` (as the display shows it: "0.125", "-2", "1e-07",
// "inf", "nan") as a listener hears it read, in the words of `words`.
std::string reading(std::string_view text, const messages::Table& words);

}  // namespace speech
