// The English table and the formatting of messages; see messages.h.
#include "calculator_app/accessibility/messages.h"

#include <charconv>

namespace messages {

// Texts are copied by position and the id of an entry is not looked at; the in_order assertion in
// the header is what makes position i the message i.
Table::Table() {
    for (std::size_t i = 0; i < count; ++i) text_[i] = english[i].text;
}

std::string format(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    std::string out;
    std::size_t next = 0;  // the argument a plain "%s" takes
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        const std::string_view rest = pattern.substr(i + 1);
        if (rest.starts_with('%')) {
            out += '%';
            ++i;
            continue;
        }
        std::size_t which = next;
        std::size_t length = 1;  // of the directive after '%'
        if (rest.starts_with('s')) {
            // Only a plain "%s" moves `next`; a numbered directive leaves it where it was.
            ++next;
        } else {
            std::size_t number = 0;
            const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
            const std::string_view after(end, rest.data() + rest.size() - end);
            // Zero is refused because arguments count from 1 and number - 1 would wrap. Only the
            // '%' is written here, and the loop then copies the rest as plain text, so "%d" stays
            // "%d".
            if (error != std::errc() || number == 0 || !after.starts_with("$s")) {
                out += '%';
                continue;
            }
            which = number - 1;
            // For "%2$s", `end` is one past the 2, so length is 1 + 2 = 3.
            length = static_cast<std::size_t>(end - rest.data()) + 2;
        }
        if (which >= arguments.size()) {
            out += pattern.substr(i, length + 1);
        } else {
            out += arguments.begin()[which];
        }
        i += length;
    }
    return out;
}

}  // namespace messages
