#include "platform/uikit/UITextField.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/TextUnits.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/detail/Caret.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/FieldLine.h"
#include "platform/uikit/detail/TextEditMenu.h"

namespace platform::ui {

namespace {
// A field holds one line: line breaks typed or pasted into it become spaces, as the phone's do
// ("\r\n" is one break, as are the line and paragraph separators).
std::string oneLine(const std::string& text) {
    if (text.find_first_of("\r\n\xE2") == std::string::npos) return text;
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            line += ' ';
        } else if (c == '\xE2' && text.compare(i, 3, "\xE2\x80\xA8") == 0) {
            line += ' ';
            i += 2;
        } else if (c == '\xE2' && text.compare(i, 3, "\xE2\x80\xA9") == 0) {
            line += ' ';
            i += 2;
        } else {
            line += c;
        }
    }
    return line;
}

// Units taken by the last character as a reader sees it: a whole emoji sequence (a family of
// joined members, a flag's pair, a skin tone), a letter with its accents.
std::size_t lastCharacterUnits(const std::string& text) {
    if (text.empty()) return 0;
    const std::size_t i = strings::previousGraphemeStart(text, text.size());
    return utf16Length(std::string_view(text).substr(i));
}
}  // namespace

UITextField::UITextField() = default;
UITextField::UITextField(const Rect& frame) : UIControl(frame) {}

UITextField::~UITextField() {
    if (isFirstResponder()) UIKeyboard::textInputResignedFirstResponder();
}

std::shared_ptr<UITextField> UITextField::create(const Rect& frame) {
    return std::make_shared<UITextField>(frame);
}

void UITextField::setText(std::string text) {
    text_ = std::move(text);
    if (isFirstResponder()) detail::restartCaretBlink();
    setNeedsDisplay();
}

void UITextField::setLeftView(std::shared_ptr<UIView> v) {
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(v);
    if (leftView_) addSubview(leftView_);
    layoutSubviews();
}

void UITextField::setRightView(std::shared_ptr<UIView> v) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(v);
    if (rightView_) addSubview(rightView_);
    layoutSubviews();
}

bool UITextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto self = sharedAs<UITextField>();
    if (!self) return false;
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (!UIResponder::becomeFirstResponder()) return false;
    editing_ = true;
    detail::restartCaretBlink();
    if (clearsOnBegin_) text_.clear();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidBeginEditingNotification, this);
    if (isFirstResponder()) UIKeyboard::textInputBecameFirstResponder();
    layoutSubviews();
    return true;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto self = sharedAs<UITextField>();
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
    if (!UIResponder::resignFirstResponder()) return false;
    editing_ = false;
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidEndEditingNotification, this);
    UIKeyboard::textInputResignedFirstResponder();
    layoutSubviews();
    return true;
}

void UITextField::changed() {
    detail::restartCaretBlink();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, this);
}

bool UITextField::replaceRange(NSRange range, const std::string& text) {
    if (!editing_) return false;
    auto self = sharedAs<UITextField>();
    std::size_t length = utf16Length(text_);
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    const std::string line = oneLine(text);
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharactersInRange(*this, range, line)) {
        return false;
    }
    text_ = utf16Replace(text_, range, line);
    changed();
    return true;
}

bool UITextField::insertText(const std::string& text) {
    // Over a selection the text takes its place; otherwise it goes at the end.
    const auto selection = detail::textFieldSelection(*this);
    if (!replaceRange(selection.value_or(NSRange{utf16Length(text_), 0}), text)) return false;
    if (selection) detail::endTextEditSelection();
    return true;
}

bool UITextField::paste() {
    auto text = UIPasteboard::generalPasteboard().string();
    if (!text || text->empty()) return false;
    return insertText(*text);
}

bool UITextField::deleteBackward() {
    if (const auto selection = detail::textFieldSelection(*this)) {
        if (!replaceRange(*selection, "")) return false;
        detail::endTextEditSelection();
        return true;
    }
    if (text_.empty()) return false;
    std::size_t units = lastCharacterUnits(text_);
    return replaceRange(NSRange{utf16Length(text_) - units, units}, "");
}

void UITextField::pressReturnKey() {
    if (!editing_) return;
    auto self = sharedAs<UITextField>();
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return;
    bool resigns = actionCount(UIControlEventEditingDidEndOnExit) > 0;
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    if (resigns) resignFirstResponder();
}

bool UITextField::pressClearButton() {
    auto self = sharedAs<UITextField>();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
    text_.clear();
    changed();
    return true;
}

bool UITextField::shows(UITextFieldViewMode mode) const {
    switch (mode) {
        case UITextFieldViewMode::Always:
            return true;
        case UITextFieldViewMode::WhileEditing:
            return editing_;
        case UITextFieldViewMode::UnlessEditing:
            return !editing_;
        default:
            return false;
    }
}

Rect UITextField::leftViewRectForBounds(const Rect& bounds) const {
    if (!leftView_) return Rect();
    Size s = leftView_->frame().size;
    return Rect(bounds.minX(), bounds.midY() - s.height / 2, s.width, s.height);
}

Rect UITextField::rightViewRectForBounds(const Rect& bounds) const {
    if (!rightView_) return Rect();
    Size s = rightView_->frame().size;
    return Rect(bounds.maxX() - s.width, bounds.midY() - s.height / 2, s.width, s.height);
}

namespace detail {

namespace {
bool modeShows(UITextFieldViewMode mode, bool editing) {
    switch (mode) {
        case UITextFieldViewMode::Always:
            return true;
        case UITextFieldViewMode::WhileEditing:
            return editing;
        case UITextFieldViewMode::UnlessEditing:
            return !editing;
        default:
            return false;
    }
}
}  // namespace

bool textFieldShowsClearButton(const UITextField& field) {
    return !field.text().empty() && modeShows(field.clearButtonMode(), field.isEditing());
}

Rect textFieldClearButtonRect(const UITextField& field, const Rect& bounds) {
    double right = bounds.maxX() - (field.borderStyle() == UITextBorderStyle::None ? 0 : 6);
    if (field.rightView() && modeShows(field.rightViewMode(), field.isEditing())) {
        right = field.rightViewRectForBounds(bounds).minX();
    }
    double side = std::min(19.0, bounds.size.height);
    return Rect(right - side, bounds.midY() - side / 2, side, side);
}

std::string lineBreaksAsSpaces(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

namespace {

// Texts up to this size are measured whole; longer ones only as far as they show.
constexpr std::size_t kMeasuredWhole = 1024;

double lineWidth(std::string_view text, const graphics::Font& font) {
    if (text.empty()) return 0;
    return graphics::TextMeasurer::pango()->measureLine(lineBreaksAsSpaces(text), font).width;
}

// The start of the character that holds byte n, as a reader sees it: a part of a long text is
// never cut inside an emoji sequence or between a letter and its accents.
std::size_t characterStart(std::string_view text, std::size_t n) {
    return strings::graphemeStart(text, n);
}

}  // namespace

FieldLine fieldLine(const UITextField& field) {
    const Rect b = field.bounds();
    const bool empty = field.text().empty();
    const Rect r =
        empty ? field.placeholderRectForBounds(b)
              : (field.isEditing() ? field.editingRectForBounds(b) : field.textRectForBounds(b));
    const graphics::Font& font = field.font();
    const double lineHeight = graphics::TextMeasurer::pango()->lineHeight(font);
    FieldLine l;
    l.line = Rect(r.minX(), r.midY() - lineHeight / 2, r.size.width, lineHeight);
    // A secure field shows one dot per character: the dots are all alike, so only as many as
    // reach across the line (and then some) are made and laid out, never one per character of
    // a long text. `hidden` counts the bytes of the dots left out at the start.
    std::string displayed;
    std::size_t hidden = 0;
    if (!empty && field.isSecureTextEntry()) {
        const std::size_t characters = utf16Length(field.text());
        const double dot = std::max(1.0, lineWidth(kSecureDot, font));
        const auto reach = static_cast<std::size_t>(r.size.width / dot) + 2;
        const std::size_t made = std::min(characters, std::max<std::size_t>(reach, 1024));
        displayed.reserve(made * kSecureDot.size());
        for (std::size_t i = 0; i < made; ++i) displayed += kSecureDot;
        hidden = (characters - made) * kSecureDot.size();
    } else {
        displayed = empty ? field.placeholder() : field.displayedText();
    }
    const std::string_view all(displayed);
    // As many characters as the line holds of the narrowest, and then some; up to four bytes
    // each. Doubled until the part is wider than the line, so that narrow or no-width
    // characters still fill it.
    const double perLine = r.size.width / std::max(0.1, font.pointSize() * 0.15) + 2;
    const auto first = static_cast<std::size_t>(perLine * 4 + 64);
    std::size_t end = all.size();
    double width = 0;
    if (all.size() > kMeasuredWhole) {
        for (std::size_t n = first;; n *= 2) {
            end = n >= all.size() ? all.size() : characterStart(all, n);
            width = lineWidth(all.substr(0, end), font);
            if (width > r.size.width || end == all.size()) break;
        }
    } else {
        width = lineWidth(all, font);
    }
    l.whole = end == all.size() && hidden == 0;
    l.shown = lineBreaksAsSpaces(all.substr(0, end));
    l.width = width;
    if (field.isEditing() && !empty && width > r.size.width) {
        // The end shows, where the caret is.
        l.endShown = true;
        if (!l.whole) {
            std::size_t start = 0;
            for (std::size_t n = first;; n *= 2) {
                start = n >= all.size() ? 0 : characterStart(all, all.size() - n);
                width = lineWidth(all.substr(start), font);
                if (width > r.size.width || start == 0) break;
            }
            l.from = hidden + start;
            l.whole = start == 0 && hidden == 0;
            l.shown = lineBreaksAsSpaces(all.substr(start));
            l.width = width;
        }
        l.x = r.maxX() - l.width;
    } else if (l.whole && field.textAlignment() == TextAlignment::Center) {
        l.x = r.midX() - l.width / 2;
    } else if (l.whole && field.textAlignment() == TextAlignment::Right) {
        l.x = r.maxX() - l.width;
    } else {
        l.x = r.minX();
    }
    return l;
}

double fieldLineX(const FieldLine& line, const graphics::Font& font, std::size_t index) {
    if (index <= line.from) return line.x;
    const std::size_t k = std::min(index - line.from, line.shown.size());
    return line.x + lineWidth(std::string_view(line.shown).substr(0, k), font);
}

}  // namespace detail

Rect UITextField::textRectForBounds(const Rect& bounds) const {
    double left = bounds.minX(), right = bounds.maxX();
    if (leftView_ && shows(leftMode_)) left = leftViewRectForBounds(bounds).maxX();
    if (rightView_ && shows(rightMode_)) right = rightViewRectForBounds(bounds).minX();
    double pad = borderStyle_ == UITextBorderStyle::None ? 0 : 7;
    double end = right - pad;
    if (detail::textFieldShowsClearButton(*this)) {
        // The text area ends left of the clear button, with room for the caret that stands
        // just past the text's end, so neither runs under the button.
        end = std::min(end, detail::textFieldClearButtonRect(*this, bounds).minX() -
                                (detail::kCaretWidth + 2));
    }
    double lineHeight = graphics::TextMeasurer::current()->lineHeight(font_);
    double h = std::min(lineHeight, bounds.size.height);
    return Rect(left + pad, bounds.midY() - h / 2, std::max(0.0, end - left - pad), h);
}

void UITextField::layoutSubviews() {
    Rect b = bounds();
    if (leftView_) {
        leftView_->setHidden(!shows(leftMode_));
        leftView_->setFrame(leftViewRectForBounds(b));
    }
    if (rightView_) {
        rightView_->setHidden(!shows(rightMode_));
        rightView_->setFrame(rightViewRectForBounds(b));
    }
}

Size UITextField::sizeThatFits(const Size&) const {
    double lineHeight = graphics::TextMeasurer::current()->lineHeight(font_);
    double pad = borderStyle_ == UITextBorderStyle::RoundedRect ? 12 : 0;
    return {bounds().size.width, lineHeight + pad};
}

std::string UITextField::displayedText() const {
    if (text_.empty()) return placeholder_;
    if (!traits_.secureTextEntry) return text_;
    const std::size_t n = utf16Length(text_);
    std::string dots;
    dots.reserve(n * detail::kSecureDot.size());
    for (std::size_t i = 0; i < n; ++i) dots += detail::kSecureDot;
    return dots;
}

void UITextField::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    auto self = sharedAs<UITextField>();
    bool inside = !touches.empty() && bounds().contains(touches.front()->locationInView(this));
    // The clear button takes a touch a little around the drawn circle.
    bool onClear = inside && isEnabled() && detail::textFieldShowsClearButton(*this) &&
                   detail::textFieldClearButtonRect(*this, bounds())
                       .insetBy(-8, -8)
                       .contains(touches.front()->locationInView(this));
    UIControl::touchesEnded(touches, event);
    if (onClear) {
        pressClearButton();
        if (!isFirstResponder()) becomeFirstResponder();
        return;
    }
    if (inside && isEnabled() && !isFirstResponder()) becomeFirstResponder();
}

}  // namespace platform::ui
