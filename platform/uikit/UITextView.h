#pragma once
// UITextView: scrollable, multi-line editable text. Tapping it (or becomeFirstResponder)
// starts editing when it is editable; typing goes through textViewShouldChangeTextInRange,
// and each accepted change calls textViewDidChange and posts
// UITextViewTextDidChangeNotification. Setting text from code asks nobody. The placeholder
// shows while the text is empty (the app's placeholder text view).
// The content is the text inset by 8 points on every side: its content size grows and shrinks
// with the text, so that a long text can be scrolled through, and an offset left past the end
// of a shortened text, or of a view grown taller, comes back within it. While the view is first
// responder and can scroll, each change of its text or selection scrolls it the least needed (not
// animated) for the caret's line and the inset above and below it to be seen. The text is laid out
// as graphics::WrappedText lays it out: only as far as it shows (the lines in view and the
// caret's), the content size counting the rest by an estimate until it shows, so a text of a
// megabyte is pasted, typed into and drawn as quickly as a short one.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/WrappedText.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextInputTraits.h"

namespace platform::ui {

class UITextView;

inline constexpr const char* UITextViewTextDidBeginEditingNotification =
    "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* UITextViewTextDidChangeNotification =
    "UITextViewTextDidChangeNotification";
inline constexpr const char* UITextViewTextDidEndEditingNotification =
    "UITextViewTextDidEndEditingNotification";

enum UIDataDetectorTypes : unsigned {
    UIDataDetectorTypeNone = 0,
    UIDataDetectorTypePhoneNumber = 1 << 0,
    UIDataDetectorTypeLink = 1 << 1,
    UIDataDetectorTypeAddress = 1 << 2,
    UIDataDetectorTypeCalendarEvent = 1 << 3,
    UIDataDetectorTypeAll = 0xFFFFFFFF,
};

class UITextViewDelegate : public UIScrollViewDelegate {
  public:
    virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
    virtual void textViewDidBeginEditing(UITextView&) {}
    virtual bool textViewShouldEndEditing(UITextView&) { return true; }
    virtual void textViewDidEndEditing(UITextView&) {}
    virtual bool textViewShouldChangeTextInRange(UITextView&, NSRange /*range*/,
                                                 const std::string& /*text*/) {
        return true;
    }
    virtual void textViewDidChange(UITextView&) {}
    virtual void textViewDidChangeSelection(UITextView&) {}
};

class UITextView : public UIScrollView {
  public:
    UITextView();
    explicit UITextView(const Rect& frame);
    ~UITextView() override;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
    const UIFont& font() const { return font_; }
    void setFont(UIFont f);
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(UIColor c) { textColor_ = std::move(c); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return editable_; }
    void setEditable(bool e) { editable_ = e; }
    unsigned dataDetectorTypes() const { return detectors_; }
    void setDataDetectorTypes(unsigned t) { detectors_ = t; }
    NSRange selectedRange() const { return selection_; }
    void setSelectedRange(NSRange r);
    UITextInputTraits& traits() { return traits_; }
    UIReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
    void setReturnKeyType(UIReturnKeyType t) { traits_.returnKeyType = t; }

    std::shared_ptr<UITextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITextViewDelegate> d);
    bool isEditing() const { return editing_; }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // What the keyboard does; each returns whether the text changed. Insertion happens at
    // the selection, which then sits after the inserted text.
    bool insertText(const std::string& text);
    bool deleteBackward();
    bool replaceRange(NSRange range, const std::string& text);
    // Paste (the edit action): the general pasteboard's text goes in as if typed; false when
    // there is none or nothing changed.
    bool paste();

    // Where the text stands, in the view's content coordinates (the text 8 points in), for the
    // edit menu. The insertion point before `position` (UTF-16 units): a zero-wide rectangle
    // one line tall.
    Rect caretRectForPosition(std::size_t position) const;
    // The rectangles of a range's text on the lines that show (one per line it reaches).
    std::vector<Rect> selectionRectsForRange(NSRange range) const;
    // The character drawn under a point (UTF-16 units): on the line under it, the last one that
    // starts at or left of it. 0 for an empty text.
    std::size_t characterIndexAtPoint(Point point) const;

    // The height the text needs at the view's width.
    Size sizeThatFits(const Size& size) const override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;
    void touchesEnded(const UITouchList& touches, const UIEvent& event) override;
    std::string displayedText() const override { return text_.empty() ? placeholder_ : text_; }

  protected:
    void boundsSizeDidChange(const Size& oldSize) override;
    void contentOffsetDidChange() override;
    void layoutSubviews() override;

  private:
    // The text handed to the layout at the width inside the inset.
    void wrap() const;
    // Where UTF-16 unit `position` starts in the text's bytes (the last answer is kept).
    std::size_t bytesBefore(std::size_t position) const;
    // The content size for the present text at the present width.
    void updateContentSize();
    // Lays out the text in and around the view, keeping what shows at its top in place.
    void layOutShownText();
    // Scrolls the caret's line into view while editing (see above).
    void scrollCaretToVisible();

    std::string text_;
    std::string placeholder_;
    UIFont font_ = UIFont::systemFont(12);
    UIColor textColor_ = UIColor::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    unsigned detectors_ = UIDataDetectorTypeNone;
    NSRange selection_;
    UITextInputTraits traits_;
    std::weak_ptr<UITextViewDelegate> delegate_;
    bool editing_ = false;
    mutable graphics::WrappedText wrapped_;
    bool placingText_ = false;
    bool shownTextResized_ = false;
    mutable std::pair<std::size_t, std::size_t> placeInText_{0, 0};
};

}  // namespace platform::ui
