#include "Application/Block/FrameworkElements/Widgets/RichTextView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/UITouch.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using platform::graphics::TextMeasurer;

namespace {

// The byte length of the UTF-8 sequence that starts with this byte (1 for stray bytes).
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

std::size_t nextBoundary(const std::string& text, std::size_t at) {
    return std::min(text.size(), at + sequenceLength(static_cast<unsigned char>(text[at])));
}

double widthOf(TextMeasurer& measurer, const std::string& text, std::size_t start, std::size_t end,
               const UIFont& font) {
    if (end <= start) return 0;
    return measurer.measureLine(std::string_view(text).substr(start, end - start), font).width;
}

}  // namespace

RichTextView::RichTextView(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clear());
}

UIFont RichTextView::font() const { return UIFont(fontName_, fontSize_); }

void RichTextView::setText(std::string text) {
    text_ = std::move(text);
    links_.clear();
    for (auto& address : tpvlib::TpvCommonUtils::webAddressesInText(text_))
        links_.push_back(RichTextLink{address.start, address.length, std::move(address.url)});
    pressed_.reset();
    setNeedsDisplay();
}

std::vector<RichTextView::Line> RichTextView::layoutLines(const std::string& text,
                                                          const UIFont& font, double width) {
    std::vector<Line> lines;
    if (text.empty()) return lines;
    auto measurer = TextMeasurer::current();
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t hardEnd = newline == std::string::npos ? text.size() : newline;
        // The longest run of whole characters from `start` that fits the width (at least one).
        std::size_t fit = start;
        while (fit < hardEnd) {
            const std::size_t next = nextBoundary(text, fit);
            if (fit > start && widthOf(*measurer, text, start, next, font) > width) break;
            fit = next;
        }
        std::size_t end = fit;
        if (fit < hardEnd) {
            // Break after the last space of the line, as word wrap does, unless the break falls
            // between wide (CJK) characters, which may be broken anywhere.
            const bool wideAtBreak = static_cast<unsigned char>(text[fit]) >= 0x80 ||
                                     static_cast<unsigned char>(text[fit - 1]) >= 0x80;
            const std::size_t space = text.rfind(' ', fit - 1);
            if (!wideAtBreak && space != std::string::npos && space >= start && space + 1 < fit)
                end = space + 1;
            lines.push_back(Line{start, end});
            start = end;
            continue;
        }
        lines.push_back(Line{start, hardEnd});
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    return lines;
}

double RichTextView::measureFrameHeightForText(const std::string& text, const std::string& fontName,
                                               double fontSize, double width, double topInset,
                                               double leftInset) {
    const UIFont font(fontName, fontSize);
    const auto lines = layoutLines(text, font, width - 2 * leftInset);
    const double lineHeight = TextMeasurer::current()->lineHeight(font);
    return topInset + std::ceil(lines.size() * lineHeight - 1e-6);
}

std::optional<RichTextLink> RichTextView::linkAtPoint(Point point) const {
    if (links_.empty() || point.y < 0 || point.x < 0) return std::nullopt;
    const UIFont f = font();
    auto measurer = TextMeasurer::current();
    const double lineHeight = measurer->lineHeight(f);
    if (lineHeight <= 0) return std::nullopt;
    const auto lines = layoutLines(text_, f, bounds().size.width);
    const auto row = static_cast<std::size_t>(std::floor(point.y / lineHeight));
    if (row >= lines.size()) return std::nullopt;
    const Line& line = lines[row];
    std::optional<std::size_t> index;
    for (std::size_t at = line.start; at < line.end;) {
        const std::size_t next = nextBoundary(text_, at);
        if (point.x < widthOf(*measurer, text_, line.start, next, f)) {
            index = at;
            break;
        }
        at = next;
    }
    if (!index) return std::nullopt;
    for (const auto& link : links_)
        if (*index >= link.start && *index < link.start + link.length) return link;
    return std::nullopt;
}

void RichTextView::drawRect(const Rect& /*rect*/) {
    auto* context = platform::graphics::GraphicsContext::current();
    if (!context || text_.empty()) return;
    const UIFont f = font();
    const double lineHeight = TextMeasurer::current()->lineHeight(f);
    const double width = bounds().size.width;
    double y = 0;
    for (const Line& line : layoutLines(text_, f, width)) {
        std::vector<platform::graphics::TextColorRun> runs;
        for (const auto& link : links_) {
            const std::size_t from = std::max(link.start, line.start);
            const std::size_t to = std::min(link.start + link.length, line.end);
            if (from >= to) continue;
            runs.push_back({from - line.start, to - from, linkColor_});
            if (pressed_ && pressed_->start == link.start) {
                const double x0 = widthOf(*TextMeasurer::current(), text_, line.start, from, f);
                const double x1 = widthOf(*TextMeasurer::current(), text_, line.start, to, f);
                context->setFillColor(highlightColor_);
                context->fillRect(Rect(x0, y, x1 - x0, lineHeight));
            }
        }
        context->setFillColor(textColor_);
        context->drawText(std::string_view(text_).substr(line.start, line.end - line.start),
                          Rect(0, y, width + lineHeight, lineHeight), f,
                          platform::graphics::LineBreakMode::Clip, TextAlignment::Left, runs);
        y += lineHeight;
    }
}

void RichTextView::touchesBegan(const UITouchList& touches, const UIEvent& event) {
    pressed_.reset();
    if (!touches.empty()) pressed_ = linkAtPoint(touches.front()->locationInView(this));
    if (!pressed_) {
        UIView::touchesBegan(touches, event);
        return;
    }
    setNeedsDisplay();
}

void RichTextView::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    if (!pressed_) {
        UIView::touchesEnded(touches, event);
        return;
    }
    const RichTextLink pressed = *pressed_;
    pressed_.reset();
    setNeedsDisplay();
    std::optional<RichTextLink> released;
    if (!touches.empty()) released = linkAtPoint(touches.front()->locationInView(this));
    if (!released || released->start != pressed.start) return;
    if (auto delegate = linkDelegate()) delegate->textViewLinkTapped(*this, pressed);
}

void RichTextView::touchesCancelled(const UITouchList& touches, const UIEvent& event) {
    if (pressed_) {
        pressed_.reset();
        setNeedsDisplay();
        return;
    }
    UIView::touchesCancelled(touches, event);
}

}  // namespace application
