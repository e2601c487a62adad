// Pango (and the GLib calls the text engine makes) on demand: the program is not linked against
// Pango, PangoCairo, HarfBuzz, GIO and the rest of their chain. These definitions of the
// functions TextEngine.cpp calls load the libraries the first time text is laid out and hand
// the call on, so a launch whose first screen shows no text spends nothing on them. A function
// the text engine starts to call needs a line here too (the link fails until it has one).
//
// The libraries' headers are not included here: they give their functions default visibility,
// and these must stay hidden, so that the libraries' own calls between their functions never
// come back here. The types below are the headers' ones as the machine passes them (pointers,
// int for enumerations and gboolean, unsigned short for guint16, unsigned int for gunichar).
#include <cstdint>

#include "platform/foundation/LazyLibrary.h"

namespace {

platform::LazyLibrary& glib() {
    static auto* library = new platform::LazyLibrary("libglib-2.0.so.0");
    return *library;
}

platform::LazyLibrary& gobject() {
    static auto* library = new platform::LazyLibrary("libgobject-2.0.so.0");
    return *library;
}

platform::LazyLibrary& pango() {
    static auto* library = new platform::LazyLibrary("libpango-1.0.so.0");
    return *library;
}

platform::LazyLibrary& pangocairo() {
    static auto* library = new platform::LazyLibrary("libpangocairo-1.0.so.0");
    return *library;
}

// How many bytes a UTF-8 sequence takes, by its first byte (GLib's g_utf8_next_char reads it).
constexpr char kUtf8Skip[256] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 1, 1,
};

}  // namespace

#define PELMAR_HIDDEN extern "C" __attribute__((visibility("hidden")))

// A function of `library` returning `type` (a zero value when the library cannot be loaded).
#define PELMAR_TEXT_FORWARD(library, type, name, parameters, arguments)                  \
    PELMAR_HIDDEN type name parameters {                                                   \
        using Function = type(*) parameters;                                               \
        static const auto forward = reinterpret_cast<Function>(library().symbol(#name)); \
        return forward ? forward arguments : type{};                                       \
    }

#define PELMAR_TEXT_FORWARD_VOID(library, name, parameters, arguments)                   \
    PELMAR_HIDDEN void name parameters {                                                   \
        using Function = void (*) parameters;                                              \
        static const auto forward = reinterpret_cast<Function>(library().symbol(#name)); \
        if (forward) forward arguments;                                                    \
    }

PELMAR_HIDDEN const char* const g_utf8_skip;
const char* const g_utf8_skip = kUtf8Skip;

using Pointer = void*;
using ConstText = const char*;

// GLib and GObject.
PELMAR_TEXT_FORWARD_VOID(glib, g_free, (void* memory), (memory))
PELMAR_TEXT_FORWARD(glib, std::uint32_t, g_utf8_get_char, (const char* p), (p))
PELMAR_TEXT_FORWARD(glib, Pointer, g_utf8_make_valid, (const char* text, long length),
                    (text, length))
PELMAR_TEXT_FORWARD(glib, int, g_unichar_type, (std::uint32_t c), (c))
PELMAR_TEXT_FORWARD(glib, int, g_unichar_break_type, (std::uint32_t c), (c))
PELMAR_TEXT_FORWARD(glib, std::uint32_t, g_utf8_get_char_validated, (const char* p, long length),
                    (p, length))
PELMAR_TEXT_FORWARD(glib, int, g_unichar_iswide, (std::uint32_t c), (c))
PELMAR_TEXT_FORWARD(glib, int, g_unichar_iszerowidth, (std::uint32_t c), (c))
PELMAR_TEXT_FORWARD(gobject, Pointer, g_object_ref, (void* object), (object))
PELMAR_TEXT_FORWARD_VOID(gobject, g_object_unref, (void* object), (object))

// Attributes.
PELMAR_TEXT_FORWARD(pango, Pointer, pango_attr_allow_breaks_new, (int allow), (allow))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_attr_insert_hyphens_new, (int insert), (insert))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_attr_foreground_alpha_new, (unsigned short alpha),
                    (alpha))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_attr_foreground_new,
                    (unsigned short red, unsigned short green, unsigned short blue),
                    (red, green, blue))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_attr_list_new, (), ())
PELMAR_TEXT_FORWARD(pango, Pointer, pango_attr_list_copy, (void* list), (list))
PELMAR_TEXT_FORWARD_VOID(pango, pango_attr_list_insert, (void* list, void* attribute),
                         (list, attribute))
PELMAR_TEXT_FORWARD_VOID(pango, pango_attr_list_unref, (void* list), (list))

// Fonts and contexts.
PELMAR_TEXT_FORWARD(pangocairo, Pointer, pango_cairo_font_map_new, (), ())
PELMAR_TEXT_FORWARD_VOID(pangocairo, pango_cairo_context_set_font_options,
                         (void* context, const void* options), (context, options))
PELMAR_TEXT_FORWARD_VOID(pangocairo, pango_cairo_show_layout_line, (void* cairo, void* line),
                         (cairo, line))
PELMAR_TEXT_FORWARD_VOID(pango, pango_context_set_round_glyph_positions,
                         (void* context, int round), (context, round))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_font_description_from_string, (const char* text),
                    (text))
PELMAR_TEXT_FORWARD_VOID(pango, pango_font_description_set_absolute_size,
                         (void* description, double size), (description, size))
PELMAR_TEXT_FORWARD_VOID(pango, pango_font_description_set_weight,
                         (void* description, int weight), (description, weight))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_font_get_metrics, (void* font, void* language),
                    (font, language))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_font_map_create_context, (void* fontMap), (fontMap))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_font_map_load_font,
                    (void* fontMap, void* context, const void* description),
                    (fontMap, context, description))
PELMAR_TEXT_FORWARD(pango, int, pango_font_metrics_get_ascent, (void* metrics), (metrics))
PELMAR_TEXT_FORWARD(pango, int, pango_font_metrics_get_descent, (void* metrics), (metrics))
PELMAR_TEXT_FORWARD_VOID(pango, pango_font_metrics_unref, (void* metrics), (metrics))

// Layouts.
PELMAR_TEXT_FORWARD(pango, Pointer, pango_layout_new, (void* context), (context))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_layout_get_attributes, (void* layout), (layout))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_layout_get_iter, (void* layout), (layout))
PELMAR_TEXT_FORWARD(pango, int, pango_layout_get_line_count, (void* layout), (layout))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_layout_get_lines_readonly, (void* layout), (layout))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_get_extents, (void* layout, void* ink, void* logical),
                         (layout, ink, logical))
PELMAR_TEXT_FORWARD(pango, int, pango_layout_is_ellipsized, (void* layout), (layout))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_layout_get_line_readonly, (void* layout, int line),
                    (layout, line))
PELMAR_TEXT_FORWARD(pango, ConstText, pango_layout_get_text, (void* layout), (layout))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_set_alignment, (void* layout, int alignment),
                         (layout, alignment))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_set_attributes, (void* layout, void* attributes),
                         (layout, attributes))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_set_ellipsize, (void* layout, int mode),
                         (layout, mode))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_set_font_description,
                         (void* layout, const void* description), (layout, description))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_set_height, (void* layout, int height),
                         (layout, height))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_set_text,
                         (void* layout, const char* text, int length), (layout, text, length))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_set_width, (void* layout, int width),
                         (layout, width))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_set_wrap, (void* layout, int wrap), (layout, wrap))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_index_to_line_x,
                         (void* layout, int index, int trailing, void* line, void* x),
                         (layout, index, trailing, line, x))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_line_get_extents,
                         (void* line, void* ink, void* logical), (line, ink, logical))
PELMAR_TEXT_FORWARD(pango, int, pango_layout_line_x_to_index,
                    (void* line, int x, void* index, void* trailing), (line, x, index, trailing))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_line_get_x_ranges,
                         (void* line, int start, int end, void* ranges, void* count),
                         (line, start, end, ranges, count))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_iter_free, (void* iterator), (iterator))
PELMAR_TEXT_FORWARD_VOID(pango, pango_layout_iter_get_line_extents,
                         (void* iterator, void* ink, void* logical), (iterator, ink, logical))
PELMAR_TEXT_FORWARD(pango, Pointer, pango_layout_iter_get_line_readonly, (void* iterator),
                    (iterator))
PELMAR_TEXT_FORWARD(pango, int, pango_layout_iter_next_line, (void* iterator), (iterator))
