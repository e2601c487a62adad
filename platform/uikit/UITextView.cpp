#include "platform/uikit/UITextView.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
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

std::size_t UITextView::bytesBefore(std::size_t position) const {
    if (placeInText_.first != position) placeInText_ = {position, utf16ByteOffset(text_, position)};
    return placeInText_.second;
}

void UITextView::setText(std::string text) {
    text_ = std::move(text);
    selection_ = NSRange{utf16Length(text_), 0};
    placeInText_ = {selection_.location, text_.size()};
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

void UITextView::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::boundsSizeDidChange(const Size& oldSize) {
    UIScrollView::boundsSizeDidChange(oldSize);
    if (oldSize.width != bounds().size.width) {
        updateContentSize();
    } else if (oldSize.height != bounds().size.height) {
        layOutShownText();  // more or less of the text shows
        // Grown taller (a box that grows with its text), the view leaves no offset past the
        // text's end either: the text comes down to fill it, its first line not left above the
        // top edge where the caret's scrolling had put it.
        if (bounds().size.height > oldSize.height && !isDragging() && !isDecelerating()) {
            const Point offset = clampedOffset(contentOffset());
            if (!(offset == contentOffset())) setContentOffset(offset, false);
        }
    }
}

void UITextView::contentOffsetDidChange() {
    UIScrollView::contentOffsetDidChange();
    layOutShownText();
}

void UITextView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    // Lines drawn before they were laid out here turned out taller or shorter than guessed.
    if (shownTextResized_) {
        shownTextResized_ = false;
        layOutShownText();
    }
}

void UITextView::wrap() const {
    // As drawn: word-wrapped with the real fonts in the width inside the inset.
    wrapped_.set(text_, font_, std::max(0.0, bounds().size.width - 16), alignment_);
}

void UITextView::layOutShownText() {
    if (placingText_) return;
    placingText_ = true;
    wrap();
    // The rows of the text in view, and a view's height above and below them, so that a little
    // scrolling finds its lines laid out. Text above that turns out taller or shorter than its
    // estimate moves the offset with it, so what shows stays where it is.
    const Rect b = bounds();
    const double top = b.minY() - 8, bottom = b.maxY() - 8;
    const double margin = std::max(b.size.height, 1.0);
    const double keep = std::max(0.0, top);
    const double now = wrapped_.layOut(top - margin, bottom + margin, keep);
    setContentSize(Size{b.size.width, wrapped_.height() + 16});
    if (now != keep && !isDecelerating()) {
        setContentOffset(Point{b.minX(), b.minY() + (now - keep)}, false);
    }
    placingText_ = false;
}

void UITextView::updateContentSize() {
    // The empty line after a final line break counts, and there is at least one line.
    wrap();
    layOutShownText();
    setContentSize(Size{bounds().size.width, wrapped_.height() + 16});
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
    // vertical offset moves. The text above it is laid out first, as far as the view reaches,
    // so that where the caret stands is where it will be drawn.
    wrap();
    const std::size_t end = selection_.location + selection_.length;
    const std::size_t index = bytesBefore(end);
    wrapped_.layOutBefore(index, bounds().size.height);
    const Rect at = wrapped_.caretRect(index);
    setContentSize(Size{bounds().size.width, wrapped_.height() + 16});
    const Rect b = bounds();
    const Rect want(b.minX(), at.minY(), b.size.width, at.size.height + 16);
    // Already in view: nothing moves.
    if (want.minY() >= b.minY() && want.maxY() <= b.maxY()) return;
    scrollRectToVisible(want, false);
}

Rect UITextView::caretRectForPosition(std::size_t position) const {
    wrap();
    return wrapped_.caretRect(bytesBefore(position)).offsetBy(8, 8);
}

std::vector<Rect> UITextView::selectionRectsForRange(NSRange range) const {
    wrap();
    const std::size_t start = bytesBefore(range.location);
    const std::size_t end =
        start + utf16ByteOffset(std::string_view(text_).substr(start), range.length);
    const Rect b = bounds();
    std::vector<Rect> rects = wrapped_.rangeRects(start, end, b.minY() - 8, b.maxY() - 8);
    for (Rect& r : rects) r = r.offsetBy(8, 8);
    return rects;
}

std::size_t UITextView::characterIndexAtPoint(Point point) const {
    if (text_.empty()) return 0;
    wrap();
    const std::size_t byte = wrapped_.indexAt(Point{point.x - 8, point.y - 8});
    return utf16Length(std::string_view(text_).substr(0, std::min(byte, text_.size())));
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
    // The range was kept within the text, so the insertion point after the new text is too.
    const std::size_t from = bytesBefore(range.location);
    const std::size_t to =
        from + utf16ByteOffset(std::string_view(text_).substr(from), range.length);
    text_.replace(from, to - from, text);
    selection_ = NSRange{range.location + utf16Length(text), 0};
    placeInText_ = {selection_.location, from + text.size()};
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
    const std::string_view before =
        std::string_view(text_).substr(0, bytesBefore(selection_.location));
    // The whole character before the caret as a reader sees it (an emoji sequence, a letter
    // with its accents), never half of it.
    const std::size_t i = strings::previousGraphemeStart(before, before.size());
    std::size_t units = utf16Length(before.substr(i));
    return replaceRange(NSRange{selection_.location - units, units}, "");
}

Size UITextView::sizeThatFits(const Size& size) const {
    double width = size.width > 0 ? size.width : bounds().size.width;
    auto measurer = graphics::TextMeasurer::current();
    if (measurer != graphics::TextMeasurer::pango()) {
        Size s = measurer->measure(text_.empty() ? " " : text_, font_,
                                   Size{std::max(0.0, width - 16), graphics::kUnlimited},
                                   LineBreakMode::WordWrap);
        return {width, s.height + 16};
    }
    // As the view lays its text out (a long text partly by estimate).
    if (width == bounds().size.width) {
        wrap();
        return {width, wrapped_.height() + 16};
    }
    graphics::WrappedText other;
    other.set(text_, font_, std::max(0.0, width - 16), alignment_);
    return {width, other.height() + 16};
}

void UITextView::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    auto self = sharedAs<UITextView>();
    UIScrollView::touchesEnded(touches, event);
    if (editable_ && !isFirstResponder()) becomeFirstResponder();
}

}  // namespace platform::ui
