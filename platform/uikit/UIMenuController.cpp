/*
 * Keeps the shared pasteboard and the shared edit menu, and works out where the menu stands, what
 * it covers and how it is painted. The menu's geometry is not stored: layout() derives it afresh
 * from the items, the target rectangle and the view, and the frame queries, hit tests and drawing
 * all start from that result, so they agree as long as the state is unchanged. Presses go by the
 * visible flag and the item list alone. Pasteboard text passes through an optional external store,
 * which overrides the strings held here when they are read.
 */
#include "platform/uikit/UIMenuController.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Reset.h"
#include "platform/uikit/detail/TextEditMenu.h"

namespace platform::ui {

UIPasteboard& UIPasteboard::generalPasteboard() {
    static UIPasteboard board;
    return board;
}

// Installing a store writes nothing to it; strings held earlier are checked against it on the next
// read.
void UIPasteboard::setTextStore(TextStore store) { store_ = std::move(store); }

std::optional<std::string> UIPasteboard::string() const {
    const auto& all = strings();
    return all.empty() ? std::nullopt : std::optional<std::string>(all.front());
}

void UIPasteboard::setString(std::string s) { setStrings({std::move(s)}); }

// The returned reference is to the member list, which a later call may clear or replace, so copy
// it to keep a value.
const std::vector<std::string>& UIPasteboard::strings() const {
    if (store_.read) {
        // Another program may have copied since: the store's text is the one that counts.
        auto text = store_.read();
        if (!text) {
            // The list is replaced only when its first string differs from the store's text. After
            // setStrings({"a", "b"}) the store holds "a"; while it still does, "b" survives, but
            // once it reads "c" the list becomes {"c"}.
            strings_.clear();
        } else if (strings_.empty() || strings_.front() != *text) {
            strings_ = {*text};
        }
    }
    return strings_;
}

void UIPasteboard::setStrings(std::vector<std::string> s) {
    strings_ = std::move(s);
    if (store_.write)
        store_.write(strings_.empty() ? std::nullopt
                                      : std::optional<std::string>(strings_.front()));
}

void UIPasteboard::clear() {
    strings_.clear();
    image_.reset();
    url_.reset();
    if (store_.write) store_.write(std::nullopt);
}

UIMenuController& UIMenuController::sharedMenuController() {
    static UIMenuController menu;
    return menu;
}

// With duplicate titles the first item wins.
bool UIMenuController::pressItem(const std::string& title) {
    if (!visible_) return false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].title == title) return pressItemAtIndex(static_cast<int>(i));
    }
    return false;
}

bool UIMenuController::pressItemAtIndex(int index) {
    if (!visible_ || index < 0 || index >= static_cast<int>(items_.size())) return false;
    // Hidden before the action runs, so an action that shows the menu again is not undone
    // afterwards. The action is run from a copy because it may replace items_, which would destroy
    // the function while it executes.
    visible_ = false;
    // The action may set up and show the menu again.
    auto action = items_[std::size_t(index)].action;
    if (action) action();
    return true;
}

namespace {

const graphics::Font& titleFont() {
    static const graphics::Font font = graphics::Font::systemFont(14);
    return font;
}
constexpr double kItemPadding = 12;
constexpr double kSeparator = 1;
constexpr double kCornerRadius = 7;
constexpr double kArrowHalfWidth = 9;
constexpr double kScreenMargin = 4;

}  // namespace

// An empty result means nothing is on screen, even if visible_ is still true, as when the weakly
// held view has gone. Otherwise the rectangles in items match items_ index for index, which
// callers rely on.
UIMenuController::Layout UIMenuController::layout() const {
    Layout l;
    auto view = view_.lock();
    if (!visible_ || items_.empty() || !view) return l;
    auto window = view->window();
    if (!window || window->isHidden()) return l;
    // The null destination gives window coordinates; adding the window's origin then turns them
    // into screen coordinates.
    const Rect inWindow = view->convertRectToView(target_, nullptr);
    const Rect target(inWindow.origin.x + window->frame().origin.x,
                      inWindow.origin.y + window->frame().origin.y, inWindow.size.width,
                      inWindow.size.height);
    const Rect screen = UIScreen::mainScreen().bounds();
    auto measurer = graphics::TextMeasurer::pango();
    std::vector<double> widths;
    double total = 0;
    for (const auto& item : items_) {
        double w =
            std::ceil(measurer->measureLine(item.title, titleFont()).width) + 2 * kItemPadding;
        widths.push_back(w);
        total += w;
    }
    // The early return for an empty list keeps this unsigned subtraction from wrapping.
    total += kSeparator * double(items_.size() - 1);
    // Centred on the target, then kept inside the margins. On a screen 320 wide, a 100-point bar
    // for a target centred at 20 would start at -30 and is moved to 4. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires; a bar too wide for
    // the screen starts at the left margin.
    double x =
        std::clamp(target.midX() - total / 2, screen.minX() + kScreenMargin,
                   std::max(screen.minX() + kScreenMargin, screen.maxX() - kScreenMargin - total));
    // Above the target when the bar and its arrow fit below the status bar, otherwise below.
    const double top =
        screen.minY() + UIApplication::sharedApplication().statusBarFrame().size.height;
    // With a 20-point status bar, a target starting at 60 gives y = 60 - 9 - 36 = 15, less than
    // 22, so the bar goes below. If that target ends at 100, the bar starts at 109 and the arrow
    // tip touches 100.
    double y = target.minY() - kArrowHeight - kBarHeight;
    if (y < top + 2) {
        l.below = true;
        y = std::min(target.maxY(), screen.maxY() - kBarHeight - kArrowHeight) + kArrowHeight;
    }
    l.bar = Rect(x, y, total, kBarHeight);
    double itemX = x;
    for (double w : widths) {
        l.items.push_back(Rect(itemX, y, w, kBarHeight));
        itemX += w + kSeparator;
    }
    // The tip follows the target's centre but stays clear of the rounded corners, so the arrow's
    // base meets the straight part of the edge. For a bar from 4 to 104 the tip stays between 20
    // and 88.
    const double tipX = std::clamp(
        target.midX(), x + kCornerRadius + kArrowHalfWidth,
        std::max(x + kCornerRadius + kArrowHalfWidth, x + total - kCornerRadius - kArrowHalfWidth));
    l.arrowTip =
        l.below ? Point{tipX, y - kArrowHeight} : Point{tipX, y + kBarHeight + kArrowHeight};
    return l;
}

Rect UIMenuController::menuFrame() const { return layout().bar; }

Rect UIMenuController::itemFrame(const std::string& title) const {
    Layout l = layout();
    for (std::size_t i = 0; i < l.items.size(); ++i) {
        if (items_[i].title == title) return l.items[i];
    }
    return Rect();
}

int UIMenuController::itemIndexAt(Point p) const {
    Layout l = layout();
    for (std::size_t i = 0; i < l.items.size(); ++i) {
        // The separator after an item counts as the item's.
        Rect r = l.items[i];
        r.size.width += kSeparator;
        if (r.contains(p)) return static_cast<int>(i);
    }
    return -1;
}

// Tests one rectangle, the bar extended by the arrow's height on the arrow's side, so points level
// with the arrow but beside it count as covered too.
bool UIMenuController::covers(Point p) const {
    Layout l = layout();
    if (l.items.empty()) return false;
    Rect all = l.bar;
    if (l.below) {
        all.origin.y -= kArrowHeight;
    }
    all.size.height += kArrowHeight;
    return all.contains(p);
}

void UIMenuController::draw(graphics::GraphicsContext& gc) const {
    Layout l = layout();
    if (l.items.empty()) return;
    const graphics::Color fill(0.1, 0.1, 0.1, 0.92);
    gc.saveState();
    gc.setFillColor(fill);
    gc.beginPath();
    gc.addRoundedRect(l.bar, kCornerRadius);
    gc.fillPath();
    // The arrow, from the bar's edge to the tip over the target.
    const double edge = l.below ? l.bar.minY() : l.bar.maxY();
    gc.beginPath();
    gc.moveTo(l.arrowTip.x - kArrowHalfWidth, edge);
    gc.addLineTo(l.arrowTip.x, l.arrowTip.y);
    gc.addLineTo(l.arrowTip.x + kArrowHalfWidth, edge);
    gc.closePath();
    gc.fillPath();
    // Hairlines between the items.
    gc.setFillColor(graphics::Color(1, 1, 1, 0.35));
    // Written as i + 1 < size so that no hairline follows the last item.
    for (std::size_t i = 0; i + 1 < l.items.size(); ++i) {
        gc.fillRect(Rect(l.items[i].maxX(), l.bar.minY(), kSeparator, l.bar.size.height));
    }
    auto measurer = graphics::TextMeasurer::pango();
    const double lineHeight = measurer->lineHeight(titleFont());
    gc.setFillColor(graphics::Color::whiteColor());
    for (std::size_t i = 0; i < l.items.size(); ++i) {
        const Rect r = l.items[i];
        // Uses the same font that layout() measured with, so a title fits its item with the
        // padding split evenly by the centring.
        gc.drawText(items_[i].title,
                    Rect(r.minX(), r.midY() - lineHeight / 2, r.size.width, lineHeight),
                    titleFont(), graphics::LineBreakMode::Clip, graphics::TextAlignment::Center);
    }
    gc.restoreState();
}

void UIMenuController::reset() {
    items_.clear();
    target_ = Rect();
    view_.reset();
    visible_ = false;
}

namespace detail {
// Clearing the pasteboard also writes an empty value to an installed store; the store itself stays
// installed.
void resetMenuAndPasteboard() {
    resetTextEditMenu();
    UIMenuController::sharedMenuController().reset();
    UIPasteboard::generalPasteboard().clear();
}
}  // namespace detail

}  // namespace platform::ui
