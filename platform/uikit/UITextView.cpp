#include "platform/uikit/UITextView.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/TextUnits.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/detail/Caret.h"

namespace platform::ui {

UITextView::UITextView() = default;
UITextView::UITextView(const Rect& frame) : UIScrollView(frame) {}

UITextView::~UITextView() {
    if (isFirstResponder()) UIKeyboard::textInputResignedFirstResponder();
}

void UITextView::setText(std::string text) {
    text_ = std::move(text);
    selection_ = NSRange{utf16Length(text_), 0};
    updateContentSize();
    if (isFirstResponder()) detail::restartCaretBlink();
    scrollCaretToVisible();
    setNeedsDisplay();
}

void UITextView::setFont(UIFont f) {
    font_ = std::move(f);
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::boundsSizeDidChange(const Size& oldSize) {
    UIScrollView::boundsSizeDidChange(oldSize);
    if (oldSize.width != bounds().size.width) updateContentSize();
}

void UITextView::updateContentSize() {
    // As drawn: word-wrapped with the real fonts in the width inside the inset, with the empty
    // line after a final line break counted and at least one line.
    const double width = std::max(0.0, bounds().size.width - 16);
    auto measurer = graphics::TextMeasurer::pango();
    double height = measurer->lineHeight(font_);
    if (!text_.empty()) {
        const Size text = measurer->measure(text_, font_, Size{width, graphics::kUnlimited},
                                            LineBreakMode::WordWrap);
        const Rect end =
            graphics::TextMeasurer::caretRect(text_, font_, width, alignment_, text_.size());
        height = std::max({height, text.height, end.maxY()});
    }
    setContentSize(Size{bounds().size.width, height + 16});
    // A shorter text leaves no offset past its end (unless a finger holds the content): the
    // content comes down to fill the view.
    if (!isDragging() && !isDecelerating()) {
        const Point offset = clampedOffset(contentOffset());
        if (!(offset == contentOffset())) setContentOffset(offset, false);
    }
}

void UITextView::scrollCaretToVisible() {
    if (!isFirstResponder() || !isScrollEnabled()) return;
    // The caret at the selection's end, its line with the inset above and below it; only the
    // vertical offset moves.
    const double width = std::max(0.0, bounds().size.width - 16);
    const std::size_t end = selection_.location + selection_.length;
    const Rect at = graphics::TextMeasurer::caretRect(text_, font_, width, alignment_,
                                                      utf16Prefix(text_, end).size());
    const Rect b = bounds();
    const Rect want(b.minX(), at.minY(), b.size.width, at.size.height + 16);
    // Already in view: nothing moves.
    if (want.minY() >= b.minY() && want.maxY() <= b.maxY()) return;
    scrollRectToVisible(want, false);
}

void UITextView::setSelectedRange(NSRange r) {
    std::size_t length = utf16Length(text_);
    r.location = std::min(r.location, length);
    r.length = std::min(r.length, length - r.location);
    selection_ = r;
    if (isFirstResponder()) detail::restartCaretBlink();
    scrollCaretToVisible();
    setNeedsDisplay();
    if (auto d = delegate()) d->textViewDidChangeSelection(*this);
}

void UITextView::setDelegate(std::weak_ptr<UITextViewDelegate> d) {
    delegate_ = d;
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(d));
}

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto self = sharedAs<UITextView>();
    if (!self) return false;
    if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!UIResponder::becomeFirstResponder()) return false;
    editing_ = true;
    detail::restartCaretBlink();
    setNeedsDisplay();
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(UITextViewTextDidBeginEditingNotification, this);
    if (isFirstResponder()) UIKeyboard::textInputBecameFirstResponder();
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto self = sharedAs<UITextView>();
    if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this)) return false;
    if (!UIResponder::resignFirstResponder()) return false;
    editing_ = false;
    setNeedsDisplay();
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(UITextViewTextDidEndEditingNotification, this);
    UIKeyboard::textInputResignedFirstResponder();
    return true;
}

bool UITextView::replaceRange(NSRange range, const std::string& text) {
    if (!editing_) return false;
    auto self = sharedAs<UITextView>();
    std::size_t length = utf16Length(text_);
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    if (auto d = delegate(); d && !d->textViewShouldChangeTextInRange(*this, range, text)) {
        return false;
    }
    text_ = utf16Replace(text_, range, text);
    selection_ = NSRange{std::min(range.location + utf16Length(text), utf16Length(text_)), 0};
    updateContentSize();
    detail::restartCaretBlink();
    scrollCaretToVisible();
    setNeedsDisplay();
    if (auto d = delegate()) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(UITextViewTextDidChangeNotification, this);
    return true;
}

bool UITextView::insertText(const std::string& text) { return replaceRange(selection_, text); }

bool UITextView::paste() {
    auto text = UIPasteboard::generalPasteboard().string();
    if (!text || text->empty()) return false;
    return insertText(*text);
}

bool UITextView::deleteBackward() {
    if (selection_.length > 0) return replaceRange(selection_, "");
    if (selection_.location == 0) return false;
    std::string before = utf16Prefix(text_, selection_.location);
    std::size_t i = before.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(before[i]) & 0xC0) == 0x80) --i;
    std::size_t units = utf16Length(std::string_view(before).substr(i));
    return replaceRange(NSRange{selection_.location - units, units}, "");
}

Size UITextView::sizeThatFits(const Size& size) const {
    double width = size.width > 0 ? size.width : bounds().size.width;
    auto measurer = graphics::TextMeasurer::current();
    Size s = measurer->measure(text_.empty() ? " " : text_, font_,
                               Size{std::max(0.0, width - 16), graphics::kUnlimited},
                               LineBreakMode::WordWrap);
    return {width, s.height + 16};
}

void UITextView::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    auto self = sharedAs<UITextView>();
    UIScrollView::touchesEnded(touches, event);
    if (editable_ && !isFirstResponder()) becomeFirstResponder();
}

}  // namespace platform::ui
