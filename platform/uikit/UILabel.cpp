#include "platform/uikit/UILabel.h"

#include <algorithm>

#include "platform/graphics/TextMeasurer.h"

namespace platform::ui {

namespace {
LineBreakMode multiLineMode(LineBreakMode m) {
    // Head and middle truncation shorten only the last line of wrapped text.
    if (m == LineBreakMode::HeadTruncation || m == LineBreakMode::MiddleTruncation) {
        return LineBreakMode::TailTruncation;
    }
    return m;
}
}  // namespace

UILabel::UILabel() { setUserInteractionEnabled(false); }

UILabel::UILabel(const Rect& frame) : UIView(frame) { setUserInteractionEnabled(false); }

std::shared_ptr<UILabel> UILabel::create(const Rect& frame) {
    return std::make_shared<UILabel>(frame);
}

void UILabel::setText(std::string text) {
    text_ = std::move(text);
    runs_.clear();
    setNeedsDisplay();
}

void UILabel::setAttributedText(std::string text, std::vector<TextRun> runs) {
    text_ = std::move(text);
    runs_ = std::move(runs);
    setNeedsDisplay();
}

UIColor UILabel::colorAtIndex(std::size_t index) const {
    for (auto& run : runs_) {
        if (run.color && index >= run.range.location &&
            index < run.range.location + run.range.length) {
            return *run.color;
        }
    }
    return textColor_;
}

void UILabel::setFont(UIFont font) {
    font_ = std::move(font);
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int n) {
    lines_ = std::max(0, n);
    setNeedsDisplay();
}

void UILabel::setLineBreakMode(LineBreakMode m) {
    lineBreak_ = m;
    setNeedsDisplay();
}

Size UILabel::sizeThatFits(const Size& size) const {
    if (text_.empty()) return {0, 0};
    auto measurer = graphics::TextMeasurer::current();
    if (lines_ == 1) return measurer->measureLine(text_, font_);
    double width = size.width > 0 ? size.width : graphics::kUnlimited;
    double height = graphics::kUnlimited;
    if (lines_ > 0) height = measurer->lineHeight(font_) * lines_;
    return measurer->measure(text_, font_, Size{width, height}, multiLineMode(lineBreak_));
}

Rect UILabel::textRectForBounds(const Rect& bounds, int numberOfLines) const {
    if (text_.empty()) return Rect(bounds.origin.x, bounds.midY(), 0, 0);
    auto measurer = graphics::TextMeasurer::current();
    double height =
        numberOfLines > 0 ? measurer->lineHeight(font_) * numberOfLines : graphics::kUnlimited;
    height = std::min(height, bounds.size.height);
    LineBreakMode mode = numberOfLines == 1 ? lineBreak_ : multiLineMode(lineBreak_);
    Size s = measurer->measure(text_, font_, Size{bounds.size.width, std::max(height, 0.0)}, mode);
    s.width = std::min(s.width, bounds.size.width);
    double x = bounds.origin.x;
    if (alignment_ == TextAlignment::Center) x += (bounds.size.width - s.width) / 2;
    if (alignment_ == TextAlignment::Right) x += bounds.size.width - s.width;
    return Rect(x, bounds.midY() - s.height / 2, s.width, s.height);
}

}  // namespace platform::ui
