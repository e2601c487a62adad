#include "platform/uikit/UINavigationBar.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/detail/BarButton.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/Reset.h"

namespace platform::ui {

// The buttons a navigation bar makes for its items and its back button.
class UINavigationButton : public detail::BarButton {};

namespace detail {

void BarButton::setUp(BarButton& button, const std::shared_ptr<UIBarButtonItem>& item,
                      double height) {
    button.item_ = item;
    std::string title = item->displayTitle();
    if (!title.empty()) button.setTitle(title, UIControlStateNormal);
    if (item->image()) button.setImage(item->image(), UIControlStateNormal);
    button.setEnabled(item->isEnabled());
    button.setTag(item->tag());
    // A plain item has no bezel: a light shows where it is pressed.
    button.setShowsTouchWhenHighlighted(item->style() == UIBarButtonItemStyle::Plain);
    const UIStyle& style = UIStyle::current();
    if (item->tintColor() && style.tintColoursTitles()) button.setTintColor(item->tintColor());
    if (auto font = style.barButtonFont(item->style()); font && !title.empty()) {
        button.titleLabel()->setFont(*font);
    }
    std::weak_ptr<UIBarButtonItem> weakItem = item;
    button.addAction(
        [weakItem](UIControl&) {
            if (auto i = weakItem.lock()) i->performAction();
        },
        UIControlEventTouchUpInside);
    Size s = button.sizeThatFits({});
    double width = item->width() > 0 ? item->width() : std::max(s.width + 20, 30.0);
    button.setFrame(Rect(0, 0, width, height));
}

void BarButton::drawRect(const Rect& rect) {
    if (auto* gc = graphics::GraphicsContext::current()) {
        UIStyle::current().drawBarButton(*gc, *this, rect);
    }
}

}  // namespace detail

namespace {

constexpr double kMargin = 5;
constexpr double kButtonHeight = 30;

UITextAttributes g_appearance;
UIImagePtr g_appearanceBackground;
std::optional<UIColor> g_appearanceTint;

}  // namespace

namespace detail {
void resetAppearance() {
    g_appearance = {};
    g_appearanceBackground = nullptr;
    g_appearanceTint.reset();
}
}  // namespace detail

UINavigationBar::UINavigationBar()
    : UINavigationBar(Rect(0, 0, UIScreen::mainScreen().bounds().size.width, kHeight)) {}

UINavigationBar::UINavigationBar(const Rect& frame) : UIView(frame) {}

UINavigationBar::~UINavigationBar() {
    for (auto& item : items_) item->setChangeCallback(nullptr);
}

const UITextAttributes& UINavigationBar::appearanceTitleTextAttributes() { return g_appearance; }
void UINavigationBar::setAppearanceTitleTextAttributes(UITextAttributes attributes) {
    g_appearance = std::move(attributes);
}
UIImagePtr UINavigationBar::appearanceBackgroundImage() { return g_appearanceBackground; }
void UINavigationBar::setAppearanceBackgroundImage(UIImagePtr image) {
    g_appearanceBackground = std::move(image);
}
std::optional<UIColor> UINavigationBar::appearanceTintColor() { return g_appearanceTint; }
void UINavigationBar::setAppearanceTintColor(std::optional<UIColor> color) {
    g_appearanceTint = std::move(color);
}

std::shared_ptr<UINavigationItem> UINavigationBar::topItem() const {
    return items_.empty() ? nullptr : items_.back();
}

std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void UINavigationBar::watch(const std::shared_ptr<UINavigationItem>& item) {
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(weak_from_this().lock());
    item->setChangeCallback([weak] {
        if (auto bar = std::static_pointer_cast<UINavigationBar>(weak.lock())) bar->rebuild();
    });
}

void UINavigationBar::pushNavigationItem(const std::shared_ptr<UINavigationItem>& item, bool) {
    if (!item) return;
    items_.push_back(item);
    watch(item);
    rebuild();
}

std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool) {
    if (items_.empty()) return nullptr;
    auto item = items_.back();
    items_.pop_back();
    item->setChangeCallback(nullptr);
    rebuild();
    return item;
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool) {
    for (auto& item : items_) item->setChangeCallback(nullptr);
    items_ = std::move(items);
    for (auto& item : items_) watch(item);
    rebuild();
}

UIImagePtr UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics) const {
    return background_ ? background_ : g_appearanceBackground;
}

void UINavigationBar::setBackgroundImage(UIImagePtr image, UIBarMetrics) {
    background_ = std::move(image);
}

void UINavigationBar::setTitleTextAttributes(std::optional<UITextAttributes> a) {
    attributes_ = std::move(a);
    rebuild();
}

UITextAttributes UINavigationBar::effectiveTitleTextAttributes() const {
    UITextAttributes base;
    base.font = UIFont::boldSystemFont(20);
    base.textColor = UIColor::whiteColor();
    base = base.mergedWith(g_appearance);
    if (attributes_) base = base.mergedWith(*attributes_);
    return base;
}

std::shared_ptr<UIView> UINavigationBar::viewForItem(const std::shared_ptr<UIBarButtonItem>& item) {
    std::weak_ptr<UIView> weakBar = std::static_pointer_cast<UIView>(weak_from_this().lock());
    item->setChangeCallback([weakBar] {
        if (auto bar = std::static_pointer_cast<UINavigationBar>(weakBar.lock())) bar->rebuild();
    });
    if (item->customView()) return item->customView();
    auto button = std::make_shared<UINavigationButton>();
    detail::BarButton::setUp(*button, item, kButtonHeight);
    return button;
}

void UINavigationBar::rebuild() {
    for (auto& v : managed_) v->removeFromSuperview();
    managed_.clear();
    leftViews_.clear();
    rightViews_.clear();
    titleView_.reset();
    backButton_.reset();
    auto top = topItem();
    if (!top) return;
    if (!top->leftBarButtonItems().empty()) {
        for (auto& item : top->leftBarButtonItems()) leftViews_.push_back(viewForItem(item));
    } else if (auto back = backItem(); back && !top->hidesBackButton()) {
        std::string title =
            back->title().empty() ? Device::localized("Back", "返回") : back->title();
        if (auto b = back->backBarButtonItem(); b && !b->title().empty()) title = b->title();
        auto button = std::make_shared<UINavigationButton>();
        button->setBack(true);
        button->setTitle(title, UIControlStateNormal);
        if (auto font = UIStyle::current().barButtonFont(UIBarButtonItemStyle::Bordered)) {
            button->titleLabel()->setFont(*font);
        }
        std::weak_ptr<UIView> weakBar = std::static_pointer_cast<UIView>(weak_from_this().lock());
        button->addAction(
            [weakBar](UIControl&) {
                auto bar = std::static_pointer_cast<UINavigationBar>(weakBar.lock());
                if (bar && bar->backAction_) {
                    auto action = bar->backAction_;
                    action();
                }
            },
            UIControlEventTouchUpInside);
        Size s = button->sizeThatFits({});
        button->setFrame(Rect(0, 0, std::max(s.width + 20, 50.0), kButtonHeight));
        backButton_ = button;
        leftViews_.push_back(button);
    }
    for (auto& item : top->rightBarButtonItems()) rightViews_.push_back(viewForItem(item));
    if (top->titleView()) {
        titleView_ = top->titleView();
    } else {
        auto label = std::make_shared<UILabel>();
        auto attrs = effectiveTitleTextAttributes();
        if (attrs.font) label->setFont(*attrs.font);
        if (attrs.textColor) label->setTextColor(*attrs.textColor);
        label->setShadowColor(attrs.textShadowColor);
        if (attrs.textShadowOffset) label->setShadowOffset(*attrs.textShadowOffset);
        label->setTextAlignment(TextAlignment::Center);
        label->setText(top->title());
        titleView_ = label;
    }
    for (auto& v : leftViews_) managed_.push_back(v);
    for (auto& v : rightViews_) managed_.push_back(v);
    managed_.push_back(titleView_);
    for (auto& v : managed_) addSubview(v);
    layoutSubviews();
}

void UINavigationBar::layoutSubviews() {
    Rect b = bounds();
    double left = kMargin;
    for (auto& v : leftViews_) {
        Rect f = v->frame();
        v->setFrame(Rect(left, (b.size.height - f.size.height) / 2, f.size.width, f.size.height));
        left += f.size.width + kMargin;
    }
    double right = b.size.width - kMargin;
    for (auto& v : rightViews_) {
        Rect f = v->frame();
        right -= f.size.width;
        v->setFrame(Rect(right, (b.size.height - f.size.height) / 2, f.size.width, f.size.height));
        right -= kMargin;
    }
    if (titleView_) {
        Size s = titleView_->frame().size;
        if (auto label = std::dynamic_pointer_cast<UILabel>(titleView_)) {
            s = label->sizeThatFits({});
        }
        double w = std::min(s.width, std::max(0.0, right - left));
        double x = (b.size.width - w) / 2;
        x = std::clamp(x, left, std::max(left, right - w));
        titleView_->setFrame(Rect(x, (b.size.height - s.height) / 2, w, s.height));
    }
}

Size UINavigationBar::sizeThatFits(const Size&) const {
    return {UIScreen::mainScreen().bounds().size.width, kHeight};
}

}  // namespace platform::ui
