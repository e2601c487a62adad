#pragma once
// UITextField: one line of editable text. Tapping it (or becomeFirstResponder) starts
// editing, which brings the keyboard up; typing goes through the delegate's
// textFieldShouldChangeCharactersInRange with the range and the replacement text (UTF-16
// units), so a delegate can refuse or cap input. Line breaks typed or pasted become spaces
// before the delegate sees them, as the phone's field takes them. Setting text from code asks
// nobody (line breaks it sets are drawn as spaces). The field draws the part of its line that
// shows, laid out alone (see detail/FieldLine.h), however long the text.
//
// Order of calls: begin editing: shouldBegin, (first responder), didBegin, EditingDidBegin
// event, UITextFieldTextDidBeginEditingNotification, keyboard notifications. End: shouldEnd,
// didEnd, EditingDidEnd, ...DidEndEditingNotification, keyboard notifications. Each accepted
// change: EditingChanged, UITextFieldTextDidChangeNotification. Return key: shouldReturn,
// then EditingDidEndOnExit, and the field resigns when that event has actions.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITextInputTraits.h"

namespace platform::ui {

class UITextField;

inline constexpr const char* UITextFieldTextDidBeginEditingNotification =
    "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* UITextFieldTextDidChangeNotification =
    "UITextFieldTextDidChangeNotification";
inline constexpr const char* UITextFieldTextDidEndEditingNotification =
    "UITextFieldTextDidEndEditingNotification";

enum class UITextBorderStyle { None = 0, Line, Bezel, RoundedRect };
enum class UITextFieldViewMode { Never = 0, WhileEditing, UnlessEditing, Always };

class UITextFieldDelegate {
  public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
    virtual void textFieldDidBeginEditing(UITextField&) {}
    virtual bool textFieldShouldEndEditing(UITextField&) { return true; }
    virtual void textFieldDidEndEditing(UITextField&) {}
    virtual bool textFieldShouldChangeCharactersInRange(UITextField&, NSRange /*range*/,
                                                        const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField&) { return true; }
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
};

class UITextField : public UIControl {
  public:
    UITextField();
    explicit UITextField(const Rect& frame);
    ~UITextField() override;
    static std::shared_ptr<UITextField> create(const Rect& frame = {});

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
    const UIFont& font() const { return font_; }
    void setFont(UIFont f) { font_ = std::move(f); }
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(UIColor c) { textColor_ = std::move(c); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle s) { borderStyle_ = s; }
    const UIImagePtr& background() const { return background_; }
    void setBackground(UIImagePtr image) { background_ = std::move(image); }
    UITextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(UITextFieldViewMode m) { clearMode_ = m; }
    bool clearsOnBeginEditing() const { return clearsOnBegin_; }
    void setClearsOnBeginEditing(bool c) { clearsOnBegin_ = c; }
    bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
    void setAdjustsFontSizeToFitWidth(bool a) { adjustsFont_ = a; }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double s) { minimumFontSize_ = s; }
    const std::shared_ptr<UIView>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<UIView> v);
    UITextFieldViewMode leftViewMode() const { return leftMode_; }
    void setLeftViewMode(UITextFieldViewMode m) {
        leftMode_ = m;
        setNeedsLayout();
    }
    const std::shared_ptr<UIView>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<UIView> v);
    UITextFieldViewMode rightViewMode() const { return rightMode_; }
    void setRightViewMode(UITextFieldViewMode m) {
        rightMode_ = m;
        setNeedsLayout();
    }
    const std::shared_ptr<UIView>& inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<UIView> v) { inputView_ = std::move(v); }
    const std::shared_ptr<UIView>& inputAccessoryView() const { return accessoryView_; }
    void setInputAccessoryView(std::shared_ptr<UIView> v) { accessoryView_ = std::move(v); }

    UITextInputTraits& traits() { return traits_; }
    bool isSecureTextEntry() const { return traits_.secureTextEntry; }
    void setSecureTextEntry(bool s) { traits_.secureTextEntry = s; }
    UIKeyboardType keyboardType() const { return traits_.keyboardType; }
    void setKeyboardType(UIKeyboardType t) { traits_.keyboardType = t; }
    UIReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
    void setReturnKeyType(UIReturnKeyType t) { traits_.returnKeyType = t; }

    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITextFieldDelegate> d) { delegate_ = std::move(d); }
    bool isEditing() const { return editing_; }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // What the keyboard does. Each returns whether the text changed.
    bool insertText(const std::string& text);
    bool deleteBackward();
    bool replaceRange(NSRange range, const std::string& text);
    // Paste (the edit action): the general pasteboard's text goes in as if typed; false when
    // there is none or nothing changed.
    bool paste();
    // The return key.
    void pressReturnKey();
    // The clear button.
    bool pressClearButton();

    virtual Rect textRectForBounds(const Rect& bounds) const;
    virtual Rect editingRectForBounds(const Rect& bounds) const {
        return textRectForBounds(bounds);
    }
    virtual Rect placeholderRectForBounds(const Rect& bounds) const {
        return textRectForBounds(bounds);
    }
    virtual Rect leftViewRectForBounds(const Rect& bounds) const;
    virtual Rect rightViewRectForBounds(const Rect& bounds) const;

    void touchesEnded(const UITouchList& touches, const UIEvent& event) override;
    void layoutSubviews() override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;
    Size sizeThatFits(const Size& size) const override;
    // The text as shown (dots for secure entry), or the placeholder while empty.
    std::string displayedText() const override;

  private:
    bool shows(UITextFieldViewMode mode) const;
    void changed();

    std::string text_;
    std::string placeholder_;
    UIFont font_ = UIFont::systemFont(17);
    UIColor textColor_ = UIColor::black();
    TextAlignment alignment_ = TextAlignment::Left;
    UITextBorderStyle borderStyle_ = UITextBorderStyle::None;
    UIImagePtr background_;
    UITextFieldViewMode clearMode_ = UITextFieldViewMode::Never;
    bool clearsOnBegin_ = false;
    bool adjustsFont_ = false;
    double minimumFontSize_ = 0;
    std::shared_ptr<UIView> leftView_;
    UITextFieldViewMode leftMode_ = UITextFieldViewMode::Never;
    std::shared_ptr<UIView> rightView_;
    UITextFieldViewMode rightMode_ = UITextFieldViewMode::Never;
    std::shared_ptr<UIView> inputView_;
    std::shared_ptr<UIView> accessoryView_;
    UITextInputTraits traits_;
    std::weak_ptr<UITextFieldDelegate> delegate_;
    bool editing_ = false;
};

}  // namespace platform::ui
