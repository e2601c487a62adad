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

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"

namespace platform::graphics {

namespace {

// Widths beyond this are treated as unlimited (Pango units are ints of 1/1024 point).
constexpr double kWidestLayout = 1.0e6;

struct FontEntry {
    PangoFontDescription* description = nullptr;
    double ascent = 0;      // points
    double lineHeight = 0;  // points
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

    const FontEntry& font(const Font& font) {
        std::string key = font.name();
        key += '\0';
        key += std::to_string(font.pointSize());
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

    // Laid-out texts of recent drawings, most recent first: a screen drawn again (a list moved
    // by a row, a window refreshed) finds the texts it showed before already shaped, and only
    // what changed is laid out anew. The layouts come from this engine's context, so they do
    // not depend on the surface they are drawn on.
    struct Drawn {
        PangoLayout* layout = nullptr;
        int lines = 0;
        double width = 0;
    };
    const Drawn* findDrawn(const std::string& key) {
        auto it = drawnIndex_.find(key);
        if (it == drawnIndex_.end()) return nullptr;
        drawn_.splice(drawn_.begin(), drawn_, it->second);
        return &it->second->second;
    }
    const Drawn& keepDrawn(std::string key, Drawn laid) {
        drawn_.emplace_front(std::move(key), laid);
        drawnIndex_[drawn_.front().first] = drawn_.begin();
        while (drawn_.size() > kDrawnKept) {
            g_object_unref(drawn_.back().second.layout);
            drawnIndex_.erase(drawn_.back().first);
            drawn_.pop_back();
        }
        return drawn_.front().second;
    }

    // Sizes measured lately: a list reloaded asks the height of every row again, and most of
    // its texts have not changed. Forgotten all at once when full.
    const Size* findMeasured(const std::string& key) const {
        auto it = measured_.find(key);
        return it == measured_.end() ? nullptr : &it->second;
    }
    void keepMeasured(std::string key, Size size) {
        if (measured_.size() >= kMeasuredKept) measured_.clear();
        measured_.emplace(std::move(key), size);
    }

  private:
    static constexpr std::size_t kMeasuredKept = 8192;
    std::unordered_map<std::string, Size> measured_;
    // Enough for a few screens full of labels.
    static constexpr std::size_t kDrawnKept = 512;
    std::list<std::pair<std::string, Drawn>> drawn_;
    std::unordered_map<std::string, std::list<std::pair<std::string, Drawn>>::iterator>
        drawnIndex_;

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

// Keeps punctuation with its neighbour: no line starts with a closing mark and none ends with
// an opening one, so a wrapped "。" takes the character before it onto the next line. Pango's
// word wrapping mostly knows this already, but character wrapping (and word wrapping that falls
// back to it) breaks anywhere. Null when the text needs nothing held together.
PangoAttrList* punctuationHolds(const char* text) {
    PangoAttrList* holds = nullptr;
    guint spanStart = 0, spanEnd = 0;
    auto flush = [&] {
        if (spanEnd <= spanStart) return;
        if (!holds) holds = pango_attr_list_new();
        PangoAttribute* hold = pango_attr_allow_breaks_new(FALSE);
        hold->start_index = spanStart;
        hold->end_index = spanEnd;
        pango_attr_list_insert(holds, hold);
    };
    const char* previous = nullptr;
    gunichar previousChar = 0;
    for (const char* p = text; *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (previous && previousChar != '\n' && c != '\n' &&
            (mayNotStartLine(c) || mayNotEndLine(previousChar))) {
            auto start = static_cast<guint>(previous - text);
            auto end = static_cast<guint>(g_utf8_next_char(p) - text);
            if (start >= spanEnd) {
                flush();
                spanStart = start;
            }
            spanEnd = end;
        }
        previous = p;
        previousChar = c;
    }
    flush();
    return holds;
}

// True when a line of the layout is wider than `width` points.
bool overflows(PangoLayout* layout, double width) {
    int count = pango_layout_get_line_count(layout);
    for (int i = 0; i < count; ++i) {
        PangoRectangle logical;
        pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, i), nullptr,
                                      &logical);
        if (logical.width > width * PANGO_SCALE + 1) return true;
    }
    return false;
}

// Sets the layout up for the text within `constraint` and answers how many lines are kept and
// how wide the widest of them is (in points, unrounded).
Laid layOut(PangoLayout* layout, std::string_view text, const FontEntry& entry, Size constraint,
            LineBreakMode mode, TextAlignment alignment) {
    // Pango needs valid UTF-8; invalid bytes are shown as replacement characters, never a crash.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    // Breaking inside a word, Pango would add a hyphen the text does not hold: the phone draws
    // only the text's own characters, in every wrapping mode.
    PangoAttrList* plain = pango_attr_list_new();
    pango_attr_list_insert(plain, pango_attr_insert_hyphens_new(FALSE));
    PangoAttrList* holds = punctuationHolds(valid);
    if (holds) pango_attr_list_insert(holds, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, holds ? holds : plain);
    g_free(valid);
    pango_layout_set_font_description(layout, entry.description);
    bool limitedWidth = constraint.width < kWidestLayout;
    double width = std::max(0.0, constraint.width);
    pango_layout_set_width(layout, limitedWidth ? static_cast<int>(width * PANGO_SCALE) : -1);
    int maxLines = INT_MAX;
    if (constraint.height < kWidestLayout) {
        maxLines =
            std::max(1, static_cast<int>(std::floor(constraint.height / entry.lineHeight + 1e-9)));
    }
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_height(layout, -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    switch (mode) {
        case LineBreakMode::WordWrap:
        case LineBreakMode::Clip:
            break;
        case LineBreakMode::CharWrap:
            pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
            break;
        case LineBreakMode::TailTruncation:
            // Without a height limit every line fits, so there is nothing to shorten.
            if (limitedWidth && maxLines != INT_MAX) {
                pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
                pango_layout_set_height(layout, -maxLines);
            }
            break;
        case LineBreakMode::HeadTruncation:
        case LineBreakMode::MiddleTruncation:
            if (limitedWidth) {
                pango_layout_set_ellipsize(layout, mode == LineBreakMode::HeadTruncation
                                                       ? PANGO_ELLIPSIZE_START
                                                       : PANGO_ELLIPSIZE_MIDDLE);
                pango_layout_set_height(layout, -1);
            }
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
        // Held punctuation may leave a run no break fits in: then the text wraps as it would
        // without the holds rather than running out of its box.
        if (limitedWidth && overflows(layout, width)) pango_layout_set_attributes(layout, plain);
        pango_attr_list_unref(holds);
    }
    pango_attr_list_unref(plain);

    Laid laid;
    if (text.empty()) return laid;
    int count = pango_layout_get_line_count(layout);
    laid.lines = std::min(count, maxLines);
    for (int i = 0; i < laid.lines; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        laid.width = std::max(laid.width, logical.width / double(PANGO_SCALE));
    }
    if (limitedWidth) laid.width = std::min(laid.width, width);
    return laid;
}

// Colours runs of the text (byte ranges) in the layout; runs listed first win.
void applyColorRuns(PangoLayout* layout, std::string_view text,
                    const std::vector<TextColorRun>& colorRuns) {
    // Byte offsets only hold while the text went into the layout unchanged (valid UTF-8).
    if (colorRuns.empty() ||
        static_cast<std::size_t>(std::strlen(pango_layout_get_text(layout))) != text.size())
        return;
    // Added to what the layout holds already (the punctuation kept with its neighbours).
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

Size sizeOf(const Laid& laid, const FontEntry& entry) {
    if (laid.lines == 0) return {0, 0};
    // Rounded up to whole points, but without turning 19.000001 into 20.
    auto up = [](double v) { return std::ceil(v - 1e-6); };
    return {up(laid.width), up(laid.lines * entry.lineHeight)};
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
    Laid laid = layOut(e.sharedLayout(), text, entry, constraint, mode, TextAlignment::Left);
    Size size = sizeOf(laid, entry);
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
    // Everything the layout depends on: the text, the font, the box, the breaking, the
    // alignment and the colour runs.
    std::string key(text);
    key += '\0';
    key += font.name();
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "\x1f%.17g\x1f%.17g\x1f%.17g\x1f%d\x1f%d",
                  font.pointSize(), r.size.width, r.size.height, static_cast<int>(mode),
                  static_cast<int>(alignment));
    key += numbers;
    for (const TextColorRun& run : colorRuns) {
        std::snprintf(numbers, sizeof numbers, "\x1e%zu\x1f%zu\x1f%.17g\x1f%.17g\x1f%.17g\x1f%.17g",
                      run.start, run.length, run.color.red(), run.color.green(),
                      run.color.blue(), run.color.alpha());
        key += numbers;
    }
    const Engine::Drawn* drawn = e.findDrawn(key);
    if (!drawn) {
        PangoLayout* layout = pango_layout_new(e.context());
        Laid made = layOut(layout, text, entry, r.size, mode, alignment);
        applyColorRuns(layout, text, colorRuns);
        drawn = &e.keepDrawn(std::move(key), Engine::Drawn{layout, made.lines, made.width});
    }
    PangoLayout* layout = drawn->layout;
    Laid laid{drawn->lines, drawn->width};
    // Lines are placed one line height apart from the top, matching the measured height even
    // when a line falls back to a face with other metrics.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 0; i < laid.lines; ++i) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        double x = r.origin.x + logical.x / double(PANGO_SCALE);
        double y = r.origin.y + i * entry.lineHeight + entry.ascent;
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout_line(cr, line);
        if (!pango_layout_iter_next_line(iter)) break;
    }
    pango_layout_iter_free(iter);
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
    PangoLayout* layout = pango_layout_new(e.context());
    Laid laid = layOut(layout, text, entry, Size{width, kUnlimited}, mode, alignment);
    // Byte offsets only hold while the text went into the layout unchanged (valid UTF-8).
    if (static_cast<std::size_t>(std::strlen(pango_layout_get_text(layout))) == text.size()) {
        for (int i = 0; i < laid.lines; ++i) {
            PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
            const auto lineStart = static_cast<std::size_t>(line->start_index);
            const std::size_t lineEnd = lineStart + static_cast<std::size_t>(line->length);
            const std::size_t from = std::max(start, lineStart), to = std::min(end, lineEnd);
            if (from >= to) continue;
            int* ranges = nullptr;
            int count = 0;
            pango_layout_line_get_x_ranges(line, static_cast<int>(from), static_cast<int>(to),
                                           &ranges, &count);
            for (int k = 0; k < count; ++k) {
                const double x0 = ranges[2 * k] / double(PANGO_SCALE);
                const double x1 = ranges[2 * k + 1] / double(PANGO_SCALE);
                if (x1 > x0) rects.emplace_back(x0, i * entry.lineHeight, x1 - x0, entry.lineHeight);
            }
            g_free(ranges);
        }
    }
    g_object_unref(layout);
    return rects;
}

Rect TextEngine::caretRect(std::string_view text, const Font& font, double width,
                          LineBreakMode mode, TextAlignment alignment, std::size_t index) {
    if (font.pointSize() <= 0) return Rect();
    Engine& e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const FontEntry& entry = e.font(font);
    PangoLayout* layout = pango_layout_new(e.context());
    layOut(layout, text, entry, Size{width, kUnlimited}, mode, alignment);
    // Byte offsets only hold while the text went into the layout unchanged (valid UTF-8);
    // otherwise the insertion point is taken to be at the end.
    const auto laidBytes = static_cast<std::size_t>(std::strlen(pango_layout_get_text(layout)));
    if (laidBytes != text.size()) index = laidBytes;
    index = std::min(index, laidBytes);
    // The line the insertion point is on: at a wrap it starts the next line, as typing there
    // continues it; after a final line break it is on the empty line below.
    int lineIndex = 0;
    int xInLine = 0;
    pango_layout_index_to_line_x(layout, static_cast<int>(index), FALSE, &lineIndex, &xInLine);
    lineIndex = std::max(0, std::min(lineIndex, pango_layout_get_line_count(layout) - 1));
    // The line's own left edge, as draw() places it, plus the offset within it.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 0; i < lineIndex; ++i) {
        if (!pango_layout_iter_next_line(iter)) break;
    }
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    const double x = (logical.x + xInLine) / double(PANGO_SCALE);
    return Rect(x, lineIndex * entry.lineHeight, 0, entry.lineHeight);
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
                                           std::size_t end) {
    return TextEngine::rangeRects(text, font, width, LineBreakMode::WordWrap, alignment, start,
                                  end);
}

void TextMeasurer::setDrawsToInstalledMeasurer(bool on) { drawsToInstalled() = on; }

bool TextMeasurer::drawsToInstalledMeasurer() { return drawsToInstalled().load(); }

void TextMeasurer::setCurrent(std::shared_ptr<TextMeasurer> measurer) {
    std::lock_guard<std::mutex> lock(measurerMutex());
    installedMeasurer() = std::move(measurer);
}

}  // namespace platform::graphics
