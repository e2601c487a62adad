// The text inputs' edit menu and the selection it makes. A text view keeps its selection
// itself; a text field has no selection of its own, so the one made here is kept beside it
// for as long as its text is unchanged.

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/TextUnits.h"
#include "platform/uikit/UIDesktopKeys.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/FieldLine.h"
#include "platform/uikit/detail/TextEditMenu.h"

namespace platform::ui::detail {

namespace {

enum class Action { Select, SelectAll, Cut, Copy, Paste };

std::string titleOf(Action action) {
    const bool chinese = Device::readsSimplifiedChinese();
    switch (action) {
        case Action::Select:
            return chinese ? "选择" : "Select";
        case Action::SelectAll:
            return chinese ? "全选" : "Select All";
        case Action::Cut:
            return chinese ? "剪切" : "Cut";
        case Action::Copy:
            return chinese ? "拷贝" : "Copy";
        case Action::Paste:
            return chinese ? "粘贴" : "Paste";
    }
    return {};
}

// A text field's selection, valid while the field still holds the text it was made in.
struct FieldSelection {
    std::weak_ptr<UITextField> field;
    std::string text;
    NSRange range;
};

// The text view the menu last selected in.
std::weak_ptr<UITextView>& selectedTextView() {
    static auto* view = new std::weak_ptr<UITextView>();
    return *view;
}

FieldSelection& fieldSelection() {
    static FieldSelection* selection = new FieldSelection();
    return *selection;
}

std::shared_ptr<UITextField> selectedField() {
    auto& s = fieldSelection();
    auto field = s.field.lock();
    if (!field || field->text() != s.text || s.range.length == 0) return nullptr;
    return field;
}

std::string textOf(const UIView& input) {
    if (auto f = dynamic_cast<const UITextField*>(&input)) return f->text();
    if (auto v = dynamic_cast<const UITextView*>(&input)) return v->text();
    return {};
}

NSRange selectionOf(const UIView& input) {
    if (auto v = dynamic_cast<const UITextView*>(&input)) return v->selectedRange();
    if (auto f = selectedField(); f && f.get() == &input) return fieldSelection().range;
    return NSRange{utf16Length(textOf(input)), 0};
}

void select(const std::shared_ptr<UIView>& input, NSRange range) {
    if (auto v = std::dynamic_pointer_cast<UITextView>(input)) {
        v->setSelectedRange(range);
        selectedTextView() = v;
        return;
    }
    if (auto f = std::dynamic_pointer_cast<UITextField>(input)) {
        fieldSelection() = FieldSelection{f, f->text(), range};
    }
}

// A word iterator over `units` (which must outlive it), by the language's word boundaries
// (Chinese words by dictionary); null when ICU cannot make one.
std::unique_ptr<icu::BreakIterator> wordsOver(const icu::UnicodeString& units) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale("zh"), status));
    if (U_FAILURE(status) || !words) return nullptr;
    words->setText(units);
    return words;
}

// Words are looked for in a stretch of the text around the place asked about (a word longer
// than it is cut at its edges), so that a tap on a long text does not read all of it.
constexpr std::size_t kWordReach = 256;

struct Stretch {
    icu::UnicodeString units;
    std::size_t from = 0;  // its first unit in the text
};

Stretch stretchAround(const std::string& text, std::size_t index) {
    const std::size_t length = utf16Length(text);
    Stretch s;
    s.from = index > kWordReach ? index - kWordReach : 0;
    const std::size_t to = std::min(length, index + kWordReach);
    s.units = icu::UnicodeString::fromUTF8(utf16Substring(text, NSRange{s.from, to - s.from}));
    return s;
}

// The word at or just before the insertion point, by the language's word boundaries (Chinese
// words by dictionary); the next word when none comes before it; empty for text of no words.
NSRange wordAt(const std::string& text, std::size_t caret) {
    const Stretch stretch = stretchAround(text, caret);
    auto words = wordsOver(stretch.units);
    if (!words) return NSRange{0, 0};
    caret -= stretch.from;
    NSRange before{0, 0}, after{0, 0};
    for (int32_t start = words->first(), end = words->next(); end != icu::BreakIterator::DONE;
         start = end, end = words->next()) {
        if (words->getRuleStatus() == UBRK_WORD_NONE) continue;
        const auto s = static_cast<std::size_t>(start), e = static_cast<std::size_t>(end);
        if (s < caret && caret <= e) return NSRange{stretch.from + s, e - s};
        if (e <= caret) before = NSRange{stretch.from + s, e - s};
        if (s >= caret && after.length == 0) after = NSRange{stretch.from + s, e - s};
    }
    return before.length ? before : after;
}

// The word that holds the character at `index` (UTF-16 units); off a word (a space, a mark),
// the word at or before that point as wordAt finds it.
NSRange wordHolding(const std::string& text, std::size_t index) {
    const Stretch stretch = stretchAround(text, index);
    auto words = wordsOver(stretch.units);
    if (!words) return NSRange{0, 0};
    const std::size_t at = index - stretch.from;
    for (int32_t start = words->first(), end = words->next(); end != icu::BreakIterator::DONE;
         start = end, end = words->next()) {
        const auto s = static_cast<std::size_t>(start), e = static_cast<std::size_t>(end);
        if (at < s || at >= e) continue;
        if (words->getRuleStatus() == UBRK_WORD_NONE) break;
        return NSRange{stretch.from + s, e - s};
    }
    return wordAt(text, index);
}

bool editable(const UIView& input) {
    if (auto f = dynamic_cast<const UITextField*>(&input)) return f->isEnabled();
    if (auto v = dynamic_cast<const UITextView*>(&input)) return v->isEditable();
    return false;
}

bool secure(const UIView& input) {
    auto f = dynamic_cast<const UITextField*>(&input);
    return f && f->isSecureTextEntry();
}

bool pasteboardHasText() {
    auto text = UIPasteboard::generalPasteboard().string();
    return text && !text->empty();
}

// The selection's rectangle in the input's coordinates, for the menu to point at: a text
// field's part of its line; a text view's insertion point or press.
Rect selectionRect(const UIView& input, NSRange range, Point press);

void perform(const std::shared_ptr<UIView>& input, Action action, Point press);

void show(const std::shared_ptr<UIView>& input, Point press) {
    const std::string text = textOf(*input);
    const NSRange selection = selectionOf(*input);
    const bool canEdit = editable(*input);
    std::vector<Action> actions;
    if (selection.length > 0) {
        if (canEdit && !secure(*input)) actions.push_back(Action::Cut);
        if (!secure(*input)) actions.push_back(Action::Copy);
    } else if (!text.empty() && !secure(*input)) {
        actions.push_back(Action::Select);
        actions.push_back(Action::SelectAll);
    }
    if (canEdit && pasteboardHasText()) actions.push_back(Action::Paste);
    auto& menu = UIMenuController::sharedMenuController();
    if (actions.empty()) {
        menu.setMenuVisible(false);
        return;
    }
    std::vector<UIMenuItem> items;
    std::weak_ptr<UIView> weak = input;
    for (Action action : actions) {
        items.push_back(UIMenuItem{titleOf(action), [weak, action, press] {
                                       if (auto in = weak.lock()) perform(in, action, press);
                                   }});
    }
    menu.setMenuItems(std::move(items));
    menu.setTargetRect(selectionRect(*input, selection, press), input);
    menu.setMenuVisible(true);
}

void perform(const std::shared_ptr<UIView>& input, Action action, Point press) {
    const std::string text = textOf(*input);
    const NSRange selection = selectionOf(*input);
    auto field = std::dynamic_pointer_cast<UITextField>(input);
    auto view = std::dynamic_pointer_cast<UITextView>(input);
    switch (action) {
        case Action::Select: {
            NSRange word = wordAt(text, selection.location);
            if (word.length == 0) return;
            select(input, word);
            show(input, press);
            return;
        }
        case Action::SelectAll:
            select(input, NSRange{0, utf16Length(text)});
            show(input, press);
            return;
        case Action::Copy:
            UIPasteboard::generalPasteboard().setString(utf16Substring(text, selection));
            return;
        case Action::Cut: {
            const std::string cut = utf16Substring(text, selection);
            bool changed = field ? field->replaceRange(selection, "")
                                 : (view && view->replaceRange(selection, ""));
            if (!changed) return;
            UIPasteboard::generalPasteboard().setString(cut);
            // The field's selection is gone with its text (it must not come back should the
            // field come to hold that text again, pasted back).
            if (field) endTextEditSelection();
            return;
        }
        case Action::Paste: {
            auto pasted = UIPasteboard::generalPasteboard().string();
            if (!pasted || pasted->empty()) return;
            if (field) {
                if (selection.length > 0) {
                    field->replaceRange(selection, *pasted);
                } else {
                    field->paste();
                }
            } else if (view) {
                view->paste();
            }
            return;
        }
    }
}

// A desktop edit key on the input: the menu's action, where the menu would offer it. Select
// All selects without the menu (the keyboard's user has no use for it); a menu left up from
// before goes, as it does once one of its items is chosen.
void performKey(const std::shared_ptr<UIView>& input, Action action) {
    const NSRange selection = selectionOf(*input);
    const bool canEdit = editable(*input);
    const bool hidden = secure(*input);
    bool offered = false;
    switch (action) {
        case Action::Select:
            break;
        case Action::SelectAll:
            offered = !textOf(*input).empty() && !hidden;
            break;
        case Action::Copy:
            offered = selection.length > 0 && !hidden;
            break;
        case Action::Cut:
            offered = selection.length > 0 && !hidden && canEdit;
            break;
        case Action::Paste:
            offered = canEdit && pasteboardHasText();
            break;
    }
    auto& menu = UIMenuController::sharedMenuController();
    if (menu.isMenuVisible()) menu.setMenuVisible(false);
    if (!offered) return;
    if (action == Action::SelectAll) {
        select(input, NSRange{0, utf16Length(textOf(*input))});
        return;
    }
    perform(input, action, Point{});
}

// Where the characters before `units` (UTF-16 units of the text) end on the field's line, as
// the field draws its text (dots stand for the characters of a secure field).
double fieldX(const UITextField& field, const FieldLine& line, std::size_t units) {
    const std::size_t index = field.isSecureTextEntry()
                                  ? std::min(units, utf16Length(field.text())) * 3  // "•"
                                  : utf16Prefix(field.text(), units).size();
    return fieldLineX(line, field.font(), index);
}

Rect fieldSelectionRect(const UITextField& field, NSRange range) {
    const FieldLine l = fieldLine(field);
    const double start = fieldX(field, l, range.location);
    const double end = fieldX(field, l, range.location + range.length);
    Rect r(start, l.line.minY(), end - start, l.line.size.height);
    // Only the part inside the text's area shows.
    const double left = std::max(r.minX(), l.line.minX());
    const double right = std::min(r.maxX(), l.line.maxX());
    return Rect(left, r.minY(), std::max(0.0, right - left), r.size.height);
}

Rect selectionRect(const UIView& input, NSRange range, Point press) {
    if (auto f = dynamic_cast<const UITextField*>(&input)) {
        if (range.length > 0) return fieldSelectionRect(*f, range);
        const Rect line = fieldLine(*f).line;
        return Rect(press.x, line.minY(), 1, line.size.height);
    }
    if (auto v = dynamic_cast<const UITextView*>(&input); v && range.length > 0) {
        // Over the selection's first line that shows, as the text view draws it.
        const auto pieces = v->selectionRectsForRange(range);
        if (!pieces.empty()) return pieces.front();
    }
    return Rect(press.x, press.y - 10, 1, 20);
}

// The character drawn under a point of the input (its coordinates), in UTF-16 units: on the
// line under the point, the last character that starts at or left of it (the line's last one
// past its end). None for an empty text.
std::optional<std::size_t> characterAt(const UIView& input, Point p) {
    const std::string text = textOf(input);
    if (text.empty()) return std::nullopt;
    if (auto f = dynamic_cast<const UITextField*>(&input)) {
        // Among the characters the line shows: the last whose start is not past the point (the
        // places grow along the text, so halving finds it).
        const FieldLine l = fieldLine(*f);
        const std::size_t first = utf16Length(std::string_view(text).substr(0, l.from));
        const std::size_t count = utf16Length(l.shown);
        if (count == 0) return first;
        auto measurer = graphics::TextMeasurer::pango();
        const double x = p.x - l.x;
        std::size_t lo = 0, hi = count - 1;
        while (lo < hi) {
            const std::size_t mid = (lo + hi + 1) / 2;
            if (measurer->measureLine(utf16Prefix(l.shown, mid), f->font()).width <= x) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        return first + lo;
    }
    auto v = dynamic_cast<const UITextView*>(&input);
    if (!v) return std::nullopt;
    return std::min(v->characterIndexAtPoint(p), utf16Length(text) - 1);
}

}  // namespace

std::shared_ptr<UIView> textInputOf(const std::shared_ptr<UIView>& view) {
    for (auto v = view; v; v = v->superview()) {
        if (dynamic_cast<UITextField*>(v.get()) || dynamic_cast<UITextView*>(v.get())) return v;
    }
    return nullptr;
}

bool showTextEditMenu(const std::shared_ptr<UIView>& input, Point at) {
    if (!input || (!editable(*input) && !dynamic_cast<UITextView*>(input.get()))) return false;
    // An editable input takes the keyboard, so that what is pasted goes into it.
    if (editable(*input) && !input->isFirstResponder()) input->becomeFirstResponder();
    show(input, at);
    return UIMenuController::sharedMenuController().isMenuVisible();
}

bool selectWordInTextInput(const std::shared_ptr<UIView>& input, Point at) {
    if (!input || (!editable(*input) && !dynamic_cast<UITextView*>(input.get()))) return false;
    // An editable input takes the keyboard first (what it does on beginning may change the
    // text), so that what is typed or pasted next replaces the word.
    if (editable(*input) && !input->isFirstResponder()) input->becomeFirstResponder();
    // A password shows no words: it offers the insertion point's menu, as a held finger does.
    const std::string text = textOf(*input);
    const auto character = secure(*input) ? std::nullopt : characterAt(*input, at);
    const NSRange word = character ? wordHolding(text, *character) : NSRange{0, 0};
    if (word.length == 0) return showTextEditMenu(input, at);
    select(input, word);
    show(input, at);
    return true;
}

void endTextEditSelection() {
    auto& s = fieldSelection();
    s = FieldSelection{};
    selectedTextView().reset();
    auto& menu = UIMenuController::sharedMenuController();
    if (menu.isMenuVisible()) menu.setMenuVisible(false);
}

namespace {

// A rectangle of the input's coordinates on the screen.
Rect onScreen(const UIView& input, const UIWindow& window, const Rect& r) {
    const Rect inWindow = input.convertRectToView(r, nullptr);
    return Rect(inWindow.origin.x + window.frame().origin.x,
                inWindow.origin.y + window.frame().origin.y, inWindow.size.width,
                inWindow.size.height);
}

// The selection's highlight: the input's tint (or the nearest one above it; the system's blue
// when there is none), seen through as the phone draws it.
graphics::Color selectionColor(const UIView& input) {
    constexpr double kSelectionAlpha = 0.2;
    const graphics::Color tint = inheritedTint(input).value_or(graphics::Color(0.0, 0.48, 1.0));
    return graphics::Color(tint.red(), tint.green(), tint.blue(), tint.alpha() * kSelectionAlpha);
}

// The text view whose selection shows: the one the keyboard types into, and one the menu
// selected in while it cannot take the keyboard.
std::shared_ptr<UITextView> selectingTextView() {
    std::shared_ptr<UITextView> view =
        std::dynamic_pointer_cast<UITextView>(UIResponder::currentFirstResponder());
    if (!view) view = selectedTextView().lock();
    if (!view || view->selectedRange().length == 0) return nullptr;
    return view;
}

void drawTextViewSelection(graphics::GraphicsContext& gc) {
    auto view = selectingTextView();
    if (!view) return;
    auto window = view->window();
    if (!window || window->isHidden() || view->isHidden()) return;
    // The text stands as the view draws it, in its content; only the lines in view are asked.
    const auto pieces = view->selectionRectsForRange(view->selectedRange());
    if (pieces.empty()) return;
    gc.saveState();
    gc.clipToRect(onScreen(*view, *window, view->bounds()));
    gc.setFillColor(selectionColor(*view));
    for (const Rect& piece : pieces) gc.fillRect(onScreen(*view, *window, piece));
    gc.restoreState();
}

}  // namespace

void drawTextEditSelection(graphics::GraphicsContext& gc) {
    drawTextViewSelection(gc);
    auto field = selectedField();
    if (!field) return;
    auto window = field->window();
    if (!window || window->isHidden() || field->isHidden()) return;
    const Rect inField = fieldSelectionRect(*field, fieldSelection().range);
    if (inField.isEmpty()) return;
    gc.saveState();
    gc.setFillColor(selectionColor(*field));
    gc.fillRect(onScreen(*field, *window, inField));
    gc.restoreState();
}

std::optional<NSRange> textFieldSelection(const UITextField& field) {
    auto selected = selectedField();
    if (!selected || selected.get() != &field) return std::nullopt;
    return fieldSelection().range;
}

void resetTextEditMenu() {
    fieldSelection() = FieldSelection{};
    selectedTextView().reset();
}

}  // namespace platform::ui::detail

namespace platform::ui {

bool UIDesktopKeys::pressWithControl(char key) {
    using detail::Action;
    std::shared_ptr<UIView> input =
        std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder());
    if (!input || !(dynamic_cast<UITextField*>(input.get()) ||
                    dynamic_cast<UITextView*>(input.get())))
        return false;
    Action action;
    switch (key) {
        case 'a':
        case 'A':
            action = Action::SelectAll;
            break;
        case 'c':
        case 'C':
            action = Action::Copy;
            break;
        case 'x':
        case 'X':
            action = Action::Cut;
            break;
        case 'v':
        case 'V':
            action = Action::Paste;
            break;
        default:
            return false;
    }
    detail::performKey(input, action);
    return true;
}

}  // namespace platform::ui
