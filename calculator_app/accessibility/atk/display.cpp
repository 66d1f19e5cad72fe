// CalcDisplay: the display, a widget with AtkText over the whole display
// text, which it reads from its layer. The text is one line of one word,
// not editable.
#include "calculator_app/accessibility/atk/layer.h"
#include "calculator_app/accessibility/atk/objects.h"
#include "calculator_app/c_boundary.h"

#include <algorithm>
#include <string>

namespace accessibility::atk {

namespace {

// The byte offset of a character offset in `text`, clamped to its ends; -1
// is the end.
std::size_t byte_offset(const std::string& text, gint offset) {
    const glong length = g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
    if (offset < 0 || offset > length) offset = static_cast<gint>(length);
    return static_cast<std::size_t>(g_utf8_offset_to_pointer(text.c_str(), offset) - text.c_str());
}

gint characters(const std::string& text) {
    return static_cast<gint>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

const std::string& display_text(AtkText* text) {
    static const std::string nothing;
    const auto* widget = reinterpret_cast<CalcWidget*>(text);
    return widget->layer ? widget->layer->text() : nothing;
}

gchar* display_get_text(AtkText* text, gint start, gint end) {
    return c_boundary::value<gchar*>(nullptr, [&] {
        const std::string& whole = display_text(text);
        const std::size_t from = byte_offset(whole, start);
        const std::size_t to = std::max(from, byte_offset(whole, end));
        return g_strndup(whole.c_str() + from, to - from);
    });
}

gint display_get_character_count(AtkText* text) {
    return c_boundary::value(0, [&] { return characters(display_text(text)); });
}

gunichar display_get_character_at_offset(AtkText* text, gint offset) {
    return c_boundary::value<gunichar>(0, [&]() -> gunichar {
        const std::string& whole = display_text(text);
        const std::size_t at = byte_offset(whole, offset);
        return at < whole.size() ? g_utf8_get_char(whole.c_str() + at) : 0;
    });
}

// One line of one word: a character, or the whole text.
gchar* display_get_string_at_offset(AtkText* text, gint offset, AtkTextGranularity granularity,
                                    gint* start, gint* end) {
    *start = *end = 0;
    return c_boundary::value<gchar*>(nullptr, [&] {
        const std::string& whole = display_text(text);
        const gint count = characters(whole);
        if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
            *start = std::clamp(offset, 0, count);
            *end = std::min(*start + 1, count);
        } else {
            *start = 0;
            *end = count;
        }
        const std::size_t from = byte_offset(whole, *start);
        return g_strndup(whole.c_str() + from, byte_offset(whole, *end) - from);
    });
}

// None: the display is not editable.
gint display_get_caret_offset(AtkText*) { return -1; }

void display_text_init(gpointer data, gpointer) {
    auto* iface = static_cast<AtkTextIface*>(data);
    iface->get_text = display_get_text;
    iface->get_character_count = display_get_character_count;
    iface->get_character_at_offset = display_get_character_at_offset;
    iface->get_string_at_offset = display_get_string_at_offset;
    iface->get_caret_offset = display_get_caret_offset;
}

}  // namespace

G_DEFINE_TYPE_WITH_CODE(CalcDisplay, calc_display, calc_widget_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, display_text_init))

void calc_display_init(CalcDisplay*) {}
void calc_display_class_init(CalcDisplayClass*) {}

}  // namespace accessibility::atk
