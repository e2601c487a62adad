#include "platform/graphics/TextEngine.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/foundation/Strings.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"

namespace platform::graphics {

namespace {

// Widths beyond this are treated as unlimited (Pango units are ints of 1/1024 point).
constexpr double kWidestLayout = 1.0e6;
// A text longer than this that shows in a limited number of lines is laid out only as far as
// those lines reach: what comes after them cannot show.
constexpr std::size_t kPrefixFrom = 2048;
// A measured text at least this long keeps its layout for drawing; shorter ones are laid out
// again when drawn, which costs less than keeping the layout of every row a list measures.
constexpr std::size_t kKeepMeasuredFrom = 512;

struct FontEntry {
    PangoFontDescription* description = nullptr;
    double ascent = 0;      // points
    double lineHeight = 0;  // points
    // Advances of single characters (points), for estimates; measured on first use.
    bool advancesKnown = false;
    double ascii[128] = {};
    double wide = 0;   // a wide (Chinese) character
    double other = 0;  // any other character
};

std::atomic<std::uint64_t> gLayoutPasses{0};
std::atomic<std::uint64_t> gLayoutBytes{0};

// A layout held while it is used, so that the cache may let go of it meanwhile.
class LayoutRef {
  public:
    LayoutRef() = default;
    LayoutRef(PangoLayout* layout, int lines, bool adopt) : layout_(layout), lines_(lines) {
        if (layout_ && !adopt) g_object_ref(layout_);
    }
    LayoutRef(LayoutRef&& other) noexcept
        : layout_(std::exchange(other.layout_, nullptr)), lines_(other.lines_) {}
    LayoutRef& operator=(LayoutRef&& other) noexcept {
        if (this != &other) {
            if (layout_) g_object_unref(layout_);
            layout_ = std::exchange(other.layout_, nullptr);
            lines_ = other.lines_;
        }
        return *this;
    }
    LayoutRef(const LayoutRef&) = delete;
    LayoutRef& operator=(const LayoutRef&) = delete;
    ~LayoutRef() {
        if (layout_) g_object_unref(layout_);
    }
    PangoLayout* get() const { return layout_; }
    explicit operator bool() const { return layout_ != nullptr; }
    // The layout's lines; 0 for empty text.
    int lines() const { return lines_; }

  private:
    PangoLayout* layout_ = nullptr;
    int lines_ = 0;
};

// One font map and one context, used under one lock: Pango objects are not thread-safe, and
// building them per call would dominate measuring (which runs for every table row).
class Engine {
  public:
    Engine() {
        fontMap_ = pango_cairo_font_map_new();
        context_ = pango_font_map_create_context(fontMap_);
        // Unhinted metrics: sizes scale linearly and do not depend on the screen's scale.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context_, FALSE);
        layout_ = pango_layout_new(context_);
    }
    // Lives for the whole process: fonts in use by drawings must outlive them.
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::mutex mutex;

    FontEntry& font(const Font& font) {
        // The size's own bytes: asked for on every measurement, so no number formatting.
        std::string key = font.name();
        const double size = font.pointSize();
        key.append(1, '\0').append(reinterpret_cast<const char*>(&size), sizeof size);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second;
        FontEntry entry;
        entry.description = pango_font_description_from_string(font.families().c_str());
        pango_font_description_set_absolute_size(entry.description, font.pointSize() * PANGO_SCALE);
        PangoWeight weight = PANGO_WEIGHT_NORMAL;
        switch (font.weight()) {
            case FontWeight::Light:
                weight = PANGO_WEIGHT_LIGHT;
                break;
            case FontWeight::Regular:
                weight = PANGO_WEIGHT_NORMAL;
                break;
            case FontWeight::Medium:
                weight = PANGO_WEIGHT_MEDIUM;
                break;
            case FontWeight::Bold:
                weight = PANGO_WEIGHT_BOLD;
                break;
        }
        pango_font_description_set_weight(entry.description, weight);
        // The primary face's own ascent and descent: Latin-first names keep Latin spacing
        // even when a line falls back to the CJK face, as on the phone.
        PangoFont* primary = pango_font_map_load_font(fontMap_, context_, entry.description);
        if (primary) {
            PangoFontMetrics* metrics = pango_font_get_metrics(primary, nullptr);
            entry.ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
            entry.lineHeight =
                entry.ascent + pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
            pango_font_metrics_unref(metrics);
            g_object_unref(primary);
        }
        if (entry.lineHeight <= 0) {
            entry.ascent = font.pointSize() * 0.9;
            entry.lineHeight = font.pointSize() * 1.15;
        }
        return fonts_.emplace(std::move(key), entry).first->second;
    }

    PangoContext* context() { return context_; }
    PangoLayout* sharedLayout() { return layout_; }

    // Laid-out texts of recent drawings and measurements, most recent first: a screen drawn
    // again (a list moved by a row, a window refreshed) finds the texts it showed before
    // already shaped, and only what changed is laid out anew. The layouts come from this
    // engine's context, so they do not depend on the surface they are drawn on. Bounded by
    // their number and by the bytes of their texts (a long text's layout is large).
    LayoutRef findLaid(const std::string& key) {
        auto it = laidIndex_.find(key);
        if (it == laidIndex_.end()) return LayoutRef();
        laid_.splice(laid_.begin(), laid_, it->second);
        return LayoutRef(it->second->second.layout, it->second->second.lines, false);
    }
    void keepLaid(std::string key, PangoLayout* layout, int lines) {
        g_object_ref(layout);
        laidBytes_ += key.size();
        laid_.emplace_front(std::move(key), Kept{layout, lines});
        laidIndex_[laid_.front().first] = laid_.begin();
        while (laid_.size() > 1 && (laid_.size() > kLaidKept || laidBytes_ > kLaidBytes)) {
            g_object_unref(laid_.back().second.layout);
            laidBytes_ -= laid_.back().first.size();
            laidIndex_.erase(laid_.back().first);
            laid_.pop_back();
        }
    }

    // Sizes measured lately: a list reloaded asks the height of every row again, and most of
    // its texts have not changed. Forgotten all at once when full.
    const Size* findMeasured(const std::string& key) const {
        auto it = measured_.find(key);
        return it == measured_.end() ? nullptr : &it->second;
    }
    void keepMeasured(std::string key, Size size) {
        if (measured_.size() >= kMeasuredKept || measuredBytes_ + key.size() > kMeasuredBytes) {
            measured_.clear();
            measuredBytes_ = 0;
        }
        measuredBytes_ += key.size();
        measured_.emplace(std::move(key), size);
    }

  private:
    struct Kept {
        PangoLayout* layout = nullptr;
        int lines = 0;
    };
    static constexpr std::size_t kMeasuredKept = 8192;
    static constexpr std::size_t kMeasuredBytes = 16u << 20;
    std::unordered_map<std::string, Size> measured_;
    std::size_t measuredBytes_ = 0;
    // Enough for a few screens full of labels, and a few screens of a long text.
    static constexpr std::size_t kLaidKept = 512;
    static constexpr std::size_t kLaidBytes = 2u << 20;
    std::list<std::pair<std::string, Kept>> laid_;
    std::unordered_map<std::string, std::list<std::pair<std::string, Kept>>::iterator> laidIndex_;
    std::size_t laidBytes_ = 0;

    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    PangoLayout* layout_ = nullptr;
    std::unordered_map<std::string, FontEntry> fonts_;
};

Engine& engine() {
    static Engine* instance = new Engine();  // never destroyed, see Engine
    return *instance;
}

struct Laid {
    int lines = 0;
    double width = 0;
};

// Characters a line may not start with: closing brackets and quotes, stops, commas and the
// like ("。", "，", "、", "！", "？", "）", "」", ")", "."), small kana and iteration marks.
bool mayNotStartLine(gunichar c) {
    switch (g_unichar_break_type(c)) {
        case G_UNICODE_BREAK_CLOSE_PUNCTUATION:
        case G_UNICODE_BREAK_CLOSE_PARANTHESIS:
        case G_UNICODE_BREAK_EXCLAMATION:
        case G_UNICODE_BREAK_INFIX_SEPARATOR:
        case G_UNICODE_BREAK_SYMBOL:
        case G_UNICODE_BREAK_NON_STARTER:
        case G_UNICODE_BREAK_CONDITIONAL_JAPANESE_STARTER:
            return true;
        default:
            return g_unichar_type(c) == G_UNICODE_FINAL_PUNCTUATION;
    }
}

// Characters a line may not end with: opening brackets and quotes ("（", "「", "(").
bool mayNotEndLine(gunichar c) {
    return g_unichar_break_type(c) == G_UNICODE_BREAK_OPEN_PUNCTUATION ||
           g_unichar_type(c) == G_UNICODE_INITIAL_PUNCTUATION;
}

// Whether the character joins the digits on either side of it into one number ("1,234.5",
// "12:30", "3/4", and the Arabic separators of "١٬٢٣٤٫٥٦", which are numeric characters
// that are not digits).
bool joinsDigits(gunichar c) {
    switch (g_unichar_break_type(c)) {
        case G_UNICODE_BREAK_INFIX_SEPARATOR:
        case G_UNICODE_BREAK_SYMBOL:
        case G_UNICODE_BREAK_NUMERIC:
            return true;
        default:
            return false;
    }
}

// Whether the character, right before a number's first digit, belongs to the number: a sign
// ("-12.5", "+3", "−4") or a currency mark ("$5", "¥20").
bool leadsNumber(gunichar c) {
    return c == '-' || c == '+' || c == 0x2212 || g_unichar_break_type(c) == G_UNICODE_BREAK_PREFIX;
}

// Whether the character is a letter or a digit (a "-" after one is a dash, not a sign).
bool isLetterOrDigit(gunichar c) {
    switch (g_unichar_type(c)) {
        case G_UNICODE_LOWERCASE_LETTER:
        case G_UNICODE_MODIFIER_LETTER:
        case G_UNICODE_OTHER_LETTER:
        case G_UNICODE_TITLECASE_LETTER:
        case G_UNICODE_UPPERCASE_LETTER:
        case G_UNICODE_DECIMAL_NUMBER:
            return true;
        default:
            return false;
    }
}

// Whether the character, right after a number's last digit, belongs to the number: a percent
// or a unit mark ("12.5%", "3‰", "20°").
bool endsNumber(gunichar c) { return g_unichar_break_type(c) == G_UNICODE_BREAK_POSTFIX; }

// A run of bytes [start, end) of the text that no line break may split.
struct HeldSpan {
    guint start, end;
};

// What to keep on one line. Punctuation with its neighbour: no line starts with a closing mark
// and none ends with an opening one, so a wrapped "。" takes the character before it onto the
// next line. Pango's word wrapping mostly knows this already, but character wrapping (and word
// wrapping that falls back to it) breaks anywhere. Each number whole too ("123", "1,234.5",
// "-12.5%", "١٬٢٣٤٫٥٦"), in any wrapping and any direction: "1" at the end of one line and
// "23" at the start of the next read as two numbers, a "%" alone at a line's start or a "-"
// alone at an end read as no part of the number (character wrapping breaks between any two
// characters, and in right-to-left text such a break also puts the pieces in the wrong
// order). None when the text needs nothing held together, and when holding would cost too
// much: Pango goes through every hold from the start of every paragraph, so a long text of
// many paragraphs and marks would take minutes (such a text is laid out a few paragraphs at a
// time, which keeps its holds, see pieceOf()).
std::vector<HeldSpan> heldSpans(const char* text) {
    using Span = HeldSpan;
    // What is held, in the order found (a number once its end is found, after the marks in
    // it), then sorted and joined where they overlap.
    std::vector<Span> found;
    std::size_t paragraphs = 1;
    auto hold = [&](guint start, guint end) { found.push_back(Span{start, end}); };
    const char* previous = nullptr;
    gunichar previousChar = 0;
    const char* beforePrevious = nullptr;
    gunichar beforePreviousChar = 0;
    // The number being read: where it starts and where its last digit ends.
    const char* numberStart = nullptr;
    const char* numberEnd = nullptr;
    auto endNumber = [&] {
        if (numberStart && numberEnd &&
            g_utf8_next_char(numberStart) != numberEnd)  // more than one digit's character
            hold(static_cast<guint>(numberStart - text), static_cast<guint>(numberEnd - text));
        numberStart = numberEnd = nullptr;
    };
    const char* p = text;
    for (; *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (c == '\n') ++paragraphs;
        if (g_unichar_type(c) == G_UNICODE_DECIMAL_NUMBER) {
            // A digit goes on the number before it when nothing or one joining mark lies
            // between them.
            if (!numberStart ||
                !(numberEnd == p || (previous == numberEnd && joinsDigits(previousChar))))
                endNumber();
            // A sign after a letter or a digit ("2026-03") is a dash, not the number's.
            if (!numberStart)
                numberStart = previous && leadsNumber(previousChar) &&
                                      !(beforePrevious && isLetterOrDigit(beforePreviousChar))
                                  ? previous
                                  : p;
            numberEnd = g_utf8_next_char(p);
        } else if (numberStart && numberEnd == p && endsNumber(c)) {
            numberEnd = g_utf8_next_char(p);
            endNumber();
        } else if (numberStart && !(numberEnd == p && joinsDigits(c))) {
            endNumber();
        }
        if (previous && previousChar != '\n' && c != '\n' &&
            (mayNotStartLine(c) || mayNotEndLine(previousChar)))
            hold(static_cast<guint>(previous - text),
                 static_cast<guint>(g_utf8_next_char(p) - text));
        beforePrevious = previous;
        beforePreviousChar = previousChar;
        previous = p;
        previousChar = c;
    }
    endNumber();
    std::sort(found.begin(), found.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> spans;
    for (const Span& span : found) {
        if (!spans.empty() && span.start < spans.back().end) {
            spans.back().end = std::max(spans.back().end, span.end);
        } else {
            spans.push_back(span);
        }
    }
    constexpr double kMostWork = 1e6;  // about 6 ms of Pango going through the holds
    if (static_cast<double>(paragraphs) * static_cast<double>(spans.size()) *
            static_cast<double>(p - text) >
        kMostWork)
        spans.clear();
    return spans;
}

// The layout's attributes holding those runs together (and adding no hyphens).
PangoAttrList* holdsOf(const std::vector<HeldSpan>& spans) {
    PangoAttrList* holds = pango_attr_list_new();
    for (const HeldSpan& span : spans) {
        PangoAttribute* held = pango_attr_allow_breaks_new(FALSE);
        held->start_index = span.start;
        held->end_index = span.end;
        pango_attr_list_insert(holds, held);
    }
    pango_attr_list_insert(holds, pango_attr_insert_hyphens_new(FALSE));
    return holds;
}

// Lets go of the holds on the lines of the layout wider than `width` points (a held run no
// break fits in runs out of the box there); false when no line is.
bool releaseOverflowing(PangoLayout* layout, double width, std::vector<HeldSpan>& held) {
    bool wide = false;
    for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
        auto* line = static_cast<PangoLayoutLine*>(l->data);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        if (logical.width <= width * PANGO_SCALE + 1) continue;
        wide = true;
        const auto start = static_cast<guint>(line->start_index);
        const auto end = start + static_cast<guint>(line->length);
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [&](const HeldSpan& span) {
                                      return span.start < end && span.end > start;
                                  }),
                   held.end());
    }
    return wide;
}

// True when a line of the layout is wider than `width` points.
bool overflows(PangoLayout* layout, double width) {
    for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
        PangoRectangle logical;
        pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(l->data), nullptr, &logical);
        if (logical.width > width * PANGO_SCALE + 1) return true;
    }
    return false;
}

// How a text is laid out: what Pango's layout depends on besides the text, the font and the
// alignment. Word wrap, clip and a tail truncation with nothing to shorten lay out alike.
struct Shape {
    double width = -1;       // points; negative: no limit
    int maxLines = INT_MAX;  // the line limit of a tail truncation; INT_MAX otherwise
    LineBreakMode mode = LineBreakMode::WordWrap;
};

// The most whole lines of `entry`'s height that `height` holds (at least one); INT_MAX for no
// limit.
int linesIn(double height, const FontEntry& entry) {
    if (!(height < kWidestLayout)) return INT_MAX;
    return std::max(1, static_cast<int>(std::floor(height / entry.lineHeight + 1e-9)));
}

Shape shapeFor(double width, int maxLines, LineBreakMode mode) {
    Shape shape;
    const bool limitedWidth = width < kWidestLayout;
    if (limitedWidth) shape.width = std::max(0.0, width);
    switch (mode) {
        case LineBreakMode::WordWrap:
        case LineBreakMode::Clip:
            break;
        case LineBreakMode::CharWrap:
            shape.mode = LineBreakMode::CharWrap;
            break;
        case LineBreakMode::TailTruncation:
            // Without a line limit every line fits, so there is nothing to shorten.
            if (limitedWidth && maxLines != INT_MAX) {
                shape.mode = LineBreakMode::TailTruncation;
                shape.maxLines = maxLines;
            }
            break;
        case LineBreakMode::HeadTruncation:
        case LineBreakMode::MiddleTruncation:
            if (limitedWidth) shape.mode = mode;
            break;
    }
    return shape;
}

// Colours runs of the text (byte ranges) in the layout; runs listed first win.
void applyColorRuns(PangoLayout* layout, std::string_view text,
                    const std::vector<TextColorRun>& colorRuns) {
    // Byte offsets only hold while the text went into the layout unchanged (valid UTF-8).
    if (colorRuns.empty() ||
        static_cast<std::size_t>(std::strlen(pango_layout_get_text(layout))) != text.size())
        return;
    // Added to what the layout holds already (the punctuation kept with its neighbours, the
    // numbers kept whole).
    PangoAttrList* held = pango_layout_get_attributes(layout);
    PangoAttrList* attrs = held ? pango_attr_list_copy(held) : pango_attr_list_new();
    auto channel = [](double v) { return static_cast<guint16>(std::lround(v * 65535)); };
    // Pango lets later attributes win, and the first run listed must.
    for (auto it = colorRuns.rbegin(); it != colorRuns.rend(); ++it) {
        if (it->start >= text.size() || it->length == 0) continue;
        auto start = static_cast<guint>(it->start);
        auto end = static_cast<guint>(std::min(text.size(), it->start + it->length));
        const Color& c = it->color;
        PangoAttribute* fg =
            pango_attr_foreground_new(channel(c.red()), channel(c.green()), channel(c.blue()));
        fg->start_index = start;
        fg->end_index = end;
        pango_attr_list_insert(attrs, fg);
        PangoAttribute* alpha = pango_attr_foreground_alpha_new(channel(c.alpha()));
        alpha->start_index = start;
        alpha->end_index = end;
        pango_attr_list_insert(attrs, alpha);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
}

// Sets the layout up for the text in that shape, with colour runs, and lays it out.
void setUp(PangoLayout* layout, std::string_view text, const FontEntry& entry, const Shape& shape,
           TextAlignment alignment, const std::vector<TextColorRun>& colorRuns) {
    gLayoutPasses.fetch_add(1, std::memory_order_relaxed);
    gLayoutBytes.fetch_add(text.size(), std::memory_order_relaxed);
    // Pango needs valid UTF-8; invalid bytes are shown as replacement characters, never a crash.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    // Breaking inside a word, Pango would add a hyphen the text does not hold: the phone draws
    // only the text's own characters, in every wrapping mode.
    PangoAttrList* plain = pango_attr_list_new();
    pango_attr_list_insert(plain, pango_attr_insert_hyphens_new(FALSE));
    std::vector<HeldSpan> held = heldSpans(valid);
    PangoAttrList* holds = held.empty() ? nullptr : holdsOf(held);
    pango_layout_set_attributes(layout, holds ? holds : plain);
    g_free(valid);
    pango_layout_set_font_description(layout, entry.description);
    const bool limitedWidth = shape.width >= 0;
    pango_layout_set_width(layout, limitedWidth ? static_cast<int>(shape.width * PANGO_SCALE) : -1);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_height(layout, -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    switch (shape.mode) {
        case LineBreakMode::CharWrap:
            pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
            break;
        case LineBreakMode::TailTruncation:
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            pango_layout_set_height(layout, -shape.maxLines);
            break;
        case LineBreakMode::HeadTruncation:
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_START);
            break;
        case LineBreakMode::MiddleTruncation:
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
            break;
        default:
            break;
    }
    switch (alignment) {
        case TextAlignment::Left:
            pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
            break;
        case TextAlignment::Center:
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            break;
        case TextAlignment::Right:
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
            break;
    }

    if (holds) {
        pango_attr_list_unref(holds);
        // Held punctuation, or a number, may leave a run no break fits in (a number longer
        // than a line): the holds on the lines that run out of the box are let go and the text
        // laid out again, so the rest stay held; at worst the text wraps as it would without
        // holds rather than running out of its box.
        constexpr int kMostReleases = 3;
        for (int pass = 0; limitedWidth && pass < kMostReleases &&
                           releaseOverflowing(layout, shape.width, held);
             ++pass) {
            PangoAttrList* fewer = held.empty() ? nullptr : holdsOf(held);
            pango_layout_set_attributes(layout, fewer ? fewer : plain);
            if (!fewer) break;
            pango_attr_list_unref(fewer);
        }
        if (limitedWidth && overflows(layout, shape.width))
            pango_layout_set_attributes(layout, plain);
    }
    pango_attr_list_unref(plain);
    // Pango reads left and right after the paragraph's direction (a right-to-left paragraph's
    // "right" is where it starts, at the left edge); an alignment here is a side of the box,
    // whatever the direction of the text in it (a right-aligned Arabic name ends at the right
    // edge). A text of paragraphs in both directions goes by its first.
    if (alignment != TextAlignment::Center) {
        const PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0);
        if (first && first->resolved_dir == PANGO_DIRECTION_RTL)
            pango_layout_set_alignment(
                layout, alignment == TextAlignment::Left ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    }
    applyColorRuns(layout, text, colorRuns);
    // The work is done here, where it is counted, rather than at the first question.
    pango_layout_get_line_count(layout);
}

// Everything a layout depends on: the text, the font, the shape, the alignment and the colour
// runs.
std::string layoutKey(std::string_view text, const Font& font, const Shape& shape,
                      TextAlignment alignment, const std::vector<TextColorRun>& colorRuns) {
    std::string key(text);
    key += '\0';
    key += font.name();
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "\x1f%.17g\x1f%.17g\x1f%d\x1f%d\x1f%d", font.pointSize(),
                  shape.width, shape.maxLines, static_cast<int>(shape.mode),
                  static_cast<int>(alignment));
    key += numbers;
    for (const TextColorRun& run : colorRuns) {
        std::snprintf(numbers, sizeof numbers, "\x1e%zu\x1f%zu\x1f%.17g\x1f%.17g\x1f%.17g\x1f%.17g",
                      run.start, run.length, run.color.red(), run.color.green(), run.color.blue(),
                      run.color.alpha());
        key += numbers;
    }
    return key;
}

// The text laid out in that shape: the kept layout when there is one, otherwise a new one,
// kept when `keep` says so.
LayoutRef laidOut(Engine& e, std::string_view text, const Font& font, const FontEntry& entry,
                  const Shape& shape, TextAlignment alignment,
                  const std::vector<TextColorRun>& colorRuns, bool keep) {
    std::string key = layoutKey(text, font, shape, alignment, colorRuns);
    if (LayoutRef known = e.findLaid(key)) return known;
    PangoLayout* layout = pango_layout_new(e.context());
    setUp(layout, text, entry, shape, alignment, colorRuns);
    const int lines = text.empty() ? 0 : pango_layout_get_line_count(layout);
    if (keep) e.keepLaid(std::move(key), layout, lines);
    return LayoutRef(layout, lines, true);
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// A long text of many paragraphs is laid out a few paragraphs at a time: Pango's work for each
// paragraph of a layout grows with the length of the whole text, so that one layout of a
// megabyte of lines takes minutes where its pieces take a second. Pango lays paragraphs out
// each on its own, so the lines are the same.
constexpr std::size_t kSplitFrom = 4096;
constexpr std::size_t kPieceBytes = 2048;

struct Piece {
    LayoutRef layout;
    int lines = 0;  // at least one, except for an empty text laid out whole
};
using Pieces = std::vector<Piece>;

// Whether the text is laid out in pieces in that shape: not when its lines are shortened (a
// tail truncation at a line limit, or one line), nor when the lines are aligned to the widest
// of them all (no width limit).
bool splits(std::string_view text, const Shape& shape, TextAlignment alignment) {
    if (text.size() <= kSplitFrom || shape.mode == LineBreakMode::TailTruncation ||
        shape.mode == LineBreakMode::HeadTruncation ||
        shape.mode == LineBreakMode::MiddleTruncation)
        return false;
    if (shape.width < 0 && alignment != TextAlignment::Left) return false;
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Byte ranges [start, end) of runs of whole paragraphs of up to kPieceBytes (a longer paragraph
// alone); the line breaks between them belong to neither ("\r\n" is one).
std::vector<std::pair<std::size_t, std::size_t>> pieceRanges(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    const std::size_t n = text.size();
    std::size_t pos = 0, start = 0, end = 0;
    bool open = false;
    while (true) {
        std::size_t stop = pos;
        while (stop < n && !isLineBreak(text[stop])) ++stop;
        if (open && stop - start <= kPieceBytes) {
            end = stop;
        } else {
            if (open) ranges.emplace_back(start, end);
            start = pos;
            end = stop;
            open = true;
        }
        if (stop >= n) break;
        pos = stop + (text[stop] == '\r' && stop + 1 < n && text[stop + 1] == '\n' ? 2 : 1);
    }
    if (open) ranges.emplace_back(start, end);
    return ranges;
}

// The text laid out in that shape: whole, or in pieces (see splits()), each kept when `keep`
// says so.
Pieces laidPieces(Engine& e, std::string_view text, const Font& font, const FontEntry& entry,
                  const Shape& shape, TextAlignment alignment,
                  const std::vector<TextColorRun>& colorRuns, bool keep) {
    Pieces pieces;
    if (!splits(text, shape, alignment)) {
        LayoutRef layout = laidOut(e, text, font, entry, shape, alignment, colorRuns, keep);
        const int lines = layout.lines();
        pieces.push_back(Piece{std::move(layout), lines});
        return pieces;
    }
    for (const auto& [start, end] : pieceRanges(text)) {
        std::vector<TextColorRun> runs;
        for (const TextColorRun& run : colorRuns) {
            const std::size_t from = std::max(run.start, start);
            const std::size_t to = std::min(run.start + run.length, end);
            if (from < to) runs.push_back(TextColorRun{from - start, to - from, run.color});
        }
        LayoutRef layout =
            laidOut(e, text.substr(start, end - start), font, entry, shape, alignment, runs, keep);
        const int lines = std::max(1, layout.lines());
        pieces.push_back(Piece{std::move(layout), lines});
    }
    return pieces;
}

int linesOf(const Pieces& pieces) {
    int lines = 0;
    for (const Piece& piece : pieces) lines += piece.lines;
    return lines;
}

// The pieces that show the text in that shape. A tail truncation that has nothing to shorten
// is the text word-wrapped, which measuring it may have laid out already.
Pieces shownPieces(Engine& e, std::string_view text, const Font& font, const FontEntry& entry,
                   const Shape& shape, TextAlignment alignment,
                   const std::vector<TextColorRun>& colorRuns, bool keep) {
    if (shape.mode == LineBreakMode::TailTruncation) {
        Shape wrapped = shape;
        wrapped.mode = LineBreakMode::WordWrap;
        wrapped.maxLines = INT_MAX;
        if (splits(text, wrapped, alignment)) {
            Pieces all = laidPieces(e, text, font, entry, wrapped, alignment, colorRuns, keep);
            if (linesOf(all) <= shape.maxLines) return all;
        } else if (LayoutRef known =
                       e.findLaid(layoutKey(text, font, wrapped, alignment, colorRuns));
                   known && known.lines() <= shape.maxLines) {
            const int lines = known.lines();
            Pieces pieces;
            pieces.push_back(Piece{std::move(known), lines});
            return pieces;
        }
    }
    return laidPieces(e, text, font, entry, shape, alignment, colorRuns, keep);
}

// Byte n of the text moved back to the start of its character as a reader sees it, so that a
// part never ends inside an emoji sequence.
std::size_t characterStart(std::string_view text, std::size_t n) {
    return strings::graphemeStart(text, n);
}

// The part of the text that can show in `maxLines` lines of a box `width` wide: a long text in
// a limited number of lines is laid out only as far as those lines reach, a start that wraps
// into more lines than show standing for the whole (a tail truncation shortens its last line
// alike). The start is grown until it does, so that text of narrow or no-width characters
// still shows whole.
std::string_view shownPart(Engine& e, std::string_view text, const Font& font,
                           const FontEntry& entry, const Shape& shape, int maxLines,
                           TextAlignment alignment) {
    if (text.size() <= kPrefixFrom || maxLines == INT_MAX || shape.width < 0 ||
        shape.mode == LineBreakMode::HeadTruncation ||
        shape.mode == LineBreakMode::MiddleTruncation)
        return text;
    Shape wrapped = shape;
    if (wrapped.mode == LineBreakMode::TailTruncation) {
        wrapped.mode = LineBreakMode::WordWrap;
        wrapped.maxLines = INT_MAX;
    }
    // As many characters as the lines hold of the narrowest (a sixth of the size), and then
    // some; up to four bytes each.
    const double perLine = shape.width / std::max(0.1, font.pointSize() * 0.15) + 2;
    std::size_t n = static_cast<std::size_t>(
        std::min(static_cast<double>(text.size()), (maxLines + 1.0) * perLine * 4 + 64));
    while (true) {
        const std::size_t cut = characterStart(text, n);
        if (cut == 0 || cut >= text.size()) return text;
        const std::string_view part = text.substr(0, cut);
        if (linesOf(laidPieces(e, part, font, entry, wrapped, alignment, {}, true)) > maxLines)
            return part;
        if (n >= text.size() / 2) return text;
        n *= 2;
    }
}

// The kept lines of the pieces (at most maxLines) and the widest of them, in points.
Laid keptOf(const Pieces& pieces, int maxLines, const Shape& shape) {
    Laid laid;
    laid.lines = std::min(linesOf(pieces), maxLines);
    int line = 0;
    for (const Piece& piece : pieces) {
        for (GSList* l = pango_layout_get_lines_readonly(piece.layout.get());
             l && line < laid.lines; l = l->next, ++line) {
            PangoRectangle logical;
            pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(l->data), nullptr,
                                          &logical);
            laid.width = std::max(laid.width, logical.width / double(PANGO_SCALE));
        }
        if (line >= laid.lines) break;
    }
    if (shape.width >= 0) laid.width = std::min(laid.width, shape.width);
    return laid;
}

Size sizeOf(const Laid& laid, const FontEntry& entry) {
    if (laid.lines == 0) return {0, 0};
    // Rounded up to whole points, but without turning 19.000001 into 20.
    auto up = [](double v) { return std::ceil(v - 1e-6); };
    return {up(laid.width), up(laid.lines * entry.lineHeight)};
}

// The font's advances of single characters, for estimates.
void learnAdvances(Engine& e, FontEntry& entry) {
    if (entry.advancesKnown) return;
    PangoLayout* layout = pango_layout_new(e.context());
    pango_layout_set_font_description(layout, entry.description);
    auto advance = [layout](const char* text) {
        pango_layout_set_text(layout, text, -1);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        return logical.width / double(PANGO_SCALE);
    };
    double lower = 0;
    for (int c = 32; c < 127; ++c) {
        const char one[2] = {static_cast<char>(c), 0};
        entry.ascii[c] = advance(one);
        if (c >= 'a' && c <= 'z') lower += entry.ascii[c];
    }
    entry.ascii[static_cast<unsigned char>('\t')] = 8 * entry.ascii[static_cast<unsigned char>(' ')];
    entry.other = lower / 26;
    entry.wide = advance("\xe4\xb8\xad");  // 中
    g_object_unref(layout);
    entry.advancesKnown = true;
}

class PangoTextMeasurer final : public TextMeasurer {
  public:
    Size measure(std::string_view text, const Font& font, Size constraint,
                 LineBreakMode mode) override {
        return TextEngine::measure(text, font, constraint, mode);
    }
    double lineHeight(const Font& font) override { return TextEngine::lineHeight(font); }
};

std::mutex& measurerMutex() {
    static std::mutex m;
    return m;
}

std::atomic<bool>& drawsToInstalled() {
    static std::atomic<bool> on{false};
    return on;
}

std::shared_ptr<TextMeasurer>& installedMeasurer() {
    static std::shared_ptr<TextMeasurer> installed;
    return installed;
}

}  // namespace

Size TextEngine::measure(std::string_view text, const Font& font, Size constraint,
                         LineBreakMode mode) {
    if (text.empty() || font.pointSize() <= 0) return {0, 0};
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    std::string key(text);
    key += '\0';
    key += font.name();
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "\x1f%.17g\x1f%.17g\x1f%.17g\x1f%d", font.pointSize(),
                  constraint.width, constraint.height, static_cast<int>(mode));
    key += numbers;
    if (const Size* known = e.findMeasured(key)) return *known;
    const FontEntry& entry = e.font(font);
    const int maxLines = linesIn(constraint.height, entry);
    const Shape shape = shapeFor(constraint.width, maxLines, mode);
    const std::string_view shown =
        shownPart(e, text, font, entry, shape, maxLines, TextAlignment::Left);
    const Pieces pieces = shownPieces(e, shown, font, entry, shape, TextAlignment::Left, {},
                                      shown.size() >= kKeepMeasuredFrom);
    Size size = sizeOf(keptOf(pieces, maxLines, shape), entry);
    e.keepMeasured(std::move(key), size);
    return size;
}

double TextEngine::lineHeight(const Font& font) {
    if (font.pointSize() <= 0) return 0;
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.font(font).lineHeight;
}

double TextEngine::descender(const Font& font) {
    if (font.pointSize() <= 0) return 0;
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const FontEntry& entry = e.font(font);
    return entry.ascent - entry.lineHeight;
}

Size TextEngine::draw(cairo_t* cr, std::string_view text, const Font& font, const Rect& rect,
                      LineBreakMode mode, TextAlignment alignment,
                      const std::vector<TextColorRun>& colorRuns) {
    if (!cr || text.empty() || font.pointSize() <= 0 || rect.isNull()) return {0, 0};
    if (drawsToInstalled().load()) {
        // Scaled so that the real fonts take the room the installed measurer gave the text: the
        // box is laid out at the real fonts' size and drawn shrunk or stretched to it.
        std::shared_ptr<TextMeasurer> installed = TextMeasurer::current();
        if (installed != TextMeasurer::pango()) {
            const double ownWidth = installed->measureLine(text, font).width;
            const double realWidth =
                measure(text, font, Size{kUnlimited, kUnlimited}, LineBreakMode::Clip).width;
            const double ownLine = installed->lineHeight(font);
            const double realLine = lineHeight(font);
            if (ownWidth > 0 && realWidth > 0 && ownLine > 0 && realLine > 0) {
                const double kx = ownWidth / realWidth, ky = ownLine / realLine;
                const Rect r = rect.standardized();
                cairo_save(cr);
                cairo_translate(cr, r.origin.x, r.origin.y);
                cairo_scale(cr, kx, ky);
                const Size drawn =
                    drawUnscaled(cr, text, font, Rect(0, 0, r.size.width / kx, r.size.height / ky),
                                 mode, alignment, colorRuns);
                cairo_restore(cr);
                return {drawn.width * kx, drawn.height * ky};
            }
        }
    }
    return drawUnscaled(cr, text, font, rect, mode, alignment, colorRuns);
}

Size TextEngine::drawUnscaled(cairo_t* cr, std::string_view text, const Font& font,
                              const Rect& rect, LineBreakMode mode, TextAlignment alignment,
                              const std::vector<TextColorRun>& colorRuns) {
    if (!cr || text.empty() || font.pointSize() <= 0 || rect.isNull()) return {0, 0};
    Rect r = rect.standardized();
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const FontEntry& entry = e.font(font);
    const int maxLines = linesIn(r.size.height, entry);
    const Shape shape = shapeFor(r.size.width, maxLines, mode);
    const std::string_view shown = shownPart(e, text, font, entry, shape, maxLines, alignment);
    const Pieces pieces = shownPieces(e, shown, font, entry, shape, alignment, colorRuns, true);
    const Laid laid = keptOf(pieces, maxLines, shape);
    // Only the lines the clip lets show are drawn (a line's ink may reach a little past its
    // band).
    double clipTop = -kUnlimited, clipBottom = kUnlimited;
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        if (y1 > y0) clipTop = y0 - entry.lineHeight, clipBottom = y1 + entry.lineHeight;
    }
    // Lines are placed one line height apart from the top, matching the measured height even
    // when a line falls back to a face with other metrics.
    int line = 0;
    for (const Piece& piece : pieces) {
        if (line >= laid.lines || r.origin.y + line * entry.lineHeight > clipBottom) break;
        PangoLayoutIter* iter = pango_layout_get_iter(piece.layout.get());
        for (int i = 0; i < piece.lines && line < laid.lines; ++i, ++line) {
            const double top = r.origin.y + line * entry.lineHeight;
            if (top > clipBottom) break;
            if (top + entry.lineHeight >= clipTop) {
                PangoRectangle logical;
                pango_layout_iter_get_line_extents(iter, nullptr, &logical);
                cairo_move_to(cr, r.origin.x + logical.x / double(PANGO_SCALE), top + entry.ascent);
                pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
            }
            if (!pango_layout_iter_next_line(iter)) {
                ++line;
                break;
            }
        }
        pango_layout_iter_free(iter);
    }
    cairo_new_path(cr);
    return sizeOf(laid, entry);
}

std::vector<Rect> TextEngine::rangeRects(std::string_view text, const Font& font, double width,
                                         LineBreakMode mode, TextAlignment alignment,
                                         std::size_t start, std::size_t end) {
    std::vector<Rect> rects;
    end = std::min(end, text.size());
    if (text.empty() || start >= end || font.pointSize() <= 0) return rects;
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const FontEntry& entry = e.font(font);
    LayoutRef layout =
        laidOut(e, text, font, entry, shapeFor(width, INT_MAX, mode), alignment, {}, true);
    // Byte offsets only hold while the text went into the layout unchanged (valid UTF-8).
    if (static_cast<std::size_t>(std::strlen(pango_layout_get_text(layout.get()))) != text.size())
        return rects;
    int i = 0;
    for (GSList* l = pango_layout_get_lines_readonly(layout.get()); l; l = l->next, ++i) {
        auto* line = static_cast<PangoLayoutLine*>(l->data);
        const auto lineStart = static_cast<std::size_t>(line->start_index);
        if (lineStart >= end) break;
        const std::size_t lineEnd = lineStart + static_cast<std::size_t>(line->length);
        const std::size_t from = std::max(start, lineStart), to = std::min(end, lineEnd);
        if (from >= to) continue;
        int* ranges = nullptr;
        int count = 0;
        pango_layout_line_get_x_ranges(line, static_cast<int>(from), static_cast<int>(to), &ranges,
                                       &count);
        for (int k = 0; k < count; ++k) {
            const double x0 = ranges[2 * k] / double(PANGO_SCALE);
            const double x1 = ranges[2 * k + 1] / double(PANGO_SCALE);
            if (x1 > x0) rects.emplace_back(x0, i * entry.lineHeight, x1 - x0, entry.lineHeight);
        }
        g_free(ranges);
    }
    return rects;
}

Rect TextEngine::caretRect(std::string_view text, const Font& font, double width,
                           LineBreakMode mode, TextAlignment alignment, std::size_t index) {
    if (font.pointSize() <= 0) return Rect();
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const FontEntry& entry = e.font(font);
    LayoutRef layout =
        laidOut(e, text, font, entry, shapeFor(width, INT_MAX, mode), alignment, {}, true);
    // Byte offsets only hold while the text went into the layout unchanged (valid UTF-8);
    // otherwise the insertion point is taken to be at the end.
    const auto laidBytes =
        static_cast<std::size_t>(std::strlen(pango_layout_get_text(layout.get())));
    if (laidBytes != text.size()) index = laidBytes;
    index = std::min(index, laidBytes);
    // The line the insertion point is on: at a wrap it starts the next line, as typing there
    // continues it; after a final line break it is on the empty line below.
    int lineIndex = 0;
    int xInLine = 0;
    pango_layout_index_to_line_x(layout.get(), static_cast<int>(index), FALSE, &lineIndex,
                                 &xInLine);
    lineIndex = std::max(0, std::min(lineIndex, pango_layout_get_line_count(layout.get()) - 1));
    // The line's own left edge, as draw() places it, plus the offset within it.
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    for (int i = 0; i < lineIndex; ++i) {
        if (!pango_layout_iter_next_line(iter)) break;
    }
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    pango_layout_iter_free(iter);
    const double x = (logical.x + xInLine) / double(PANGO_SCALE);
    return Rect(x, lineIndex * entry.lineHeight, 0, entry.lineHeight);
}

int TextEngine::lineCount(std::string_view text, const Font& font, double width,
                          TextAlignment alignment) {
    if (font.pointSize() <= 0) return 1;
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const FontEntry& entry = e.font(font);
    LayoutRef layout =
        laidOut(e, text, font, entry, shapeFor(width, INT_MAX, LineBreakMode::WordWrap), alignment,
                {}, true);
    return std::max(1, layout.lines());
}

void TextEngine::drawLines(cairo_t* cr, std::string_view text, const Font& font, double width,
                           TextAlignment alignment, Point origin, int first, int end) {
    if (!cr || text.empty() || font.pointSize() <= 0 || first >= end) return;
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const FontEntry& entry = e.font(font);
    LayoutRef layout =
        laidOut(e, text, font, entry, shapeFor(width, INT_MAX, LineBreakMode::WordWrap), alignment,
                {}, true);
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    for (int i = 0; i < end; ++i) {
        if (i >= first) {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            cairo_move_to(cr, origin.x + logical.x / double(PANGO_SCALE),
                          origin.y + i * entry.lineHeight + entry.ascent);
            pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
        }
        if (!pango_layout_iter_next_line(iter)) break;
    }
    pango_layout_iter_free(iter);
    cairo_new_path(cr);
}

std::size_t TextEngine::indexAt(std::string_view text, const Font& font, double width,
                                TextAlignment alignment, Point point) {
    if (text.empty() || font.pointSize() <= 0) return 0;
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const FontEntry& entry = e.font(font);
    LayoutRef layout =
        laidOut(e, text, font, entry, shapeFor(width, INT_MAX, LineBreakMode::WordWrap), alignment,
                {}, true);
    const auto laidBytes =
        static_cast<std::size_t>(std::strlen(pango_layout_get_text(layout.get())));
    const int lines = std::max(1, layout.lines());
    const int wanted =
        std::clamp(static_cast<int>(std::floor(point.y / entry.lineHeight)), 0, lines - 1);
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    for (int i = 0; i < wanted; ++i) {
        if (!pango_layout_iter_next_line(iter)) break;
    }
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    int index = line->start_index, trailing = 0;
    if (line->length > 0) {
        pango_layout_line_x_to_index(
            line, static_cast<int>(std::lround(point.x * PANGO_SCALE)) - logical.x, &index,
            &trailing);
    }
    pango_layout_iter_free(iter);
    // Byte offsets only hold while the text went into the layout unchanged.
    if (laidBytes != text.size()) return std::min(static_cast<std::size_t>(index), text.size());
    return static_cast<std::size_t>(std::max(0, index));
}

double TextEngine::estimatedWidth(std::string_view text, const Font& font) {
    if (text.empty() || font.pointSize() <= 0) return 0;
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    FontEntry& entry = e.font(font);
    learnAdvances(e, entry);
    double width = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80) {
            width += entry.ascii[byte];
            ++p;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            width += entry.other;  // shown as a replacement character
            ++p;
            continue;
        }
        if (!g_unichar_iszerowidth(c)) width += g_unichar_iswide(c) ? entry.wide : entry.other;
        p = g_utf8_next_char(p);
    }
    return width;
}

std::shared_ptr<TextMeasurer> TextMeasurer::pango() {
    static std::shared_ptr<TextMeasurer> real = std::make_shared<PangoTextMeasurer>();
    return real;
}

std::shared_ptr<TextMeasurer> TextMeasurer::current() {
    std::lock_guard<std::mutex> lock(measurerMutex());
    std::shared_ptr<TextMeasurer>& installed = installedMeasurer();
    return installed ? installed : pango();
}

Rect TextMeasurer::caretRect(std::string_view text, const Font& font, double width,
                             TextAlignment alignment, std::size_t index) {
    return TextEngine::caretRect(text, font, width, LineBreakMode::WordWrap, alignment, index);
}

std::vector<Rect> TextMeasurer::rangeRects(std::string_view text, const Font& font, double width,
                                           TextAlignment alignment, std::size_t start,
                                           std::size_t end, LineBreakMode mode) {
    return TextEngine::rangeRects(text, font, width, mode, alignment, start, end);
}

TextMeasurer::LayoutWork TextMeasurer::layoutWork() {
    return LayoutWork{gLayoutPasses.load(std::memory_order_relaxed),
                      gLayoutBytes.load(std::memory_order_relaxed)};
}

void TextMeasurer::setDrawsToInstalledMeasurer(bool on) { drawsToInstalled() = on; }

bool TextMeasurer::drawsToInstalledMeasurer() { return drawsToInstalled().load(); }

void TextMeasurer::setCurrent(std::shared_ptr<TextMeasurer> measurer) {
    std::lock_guard<std::mutex> lock(measurerMutex());
    installedMeasurer() = std::move(measurer);
}

}  // namespace platform::graphics
