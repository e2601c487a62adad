#include "platform/uikit/UITabBar.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UITabBarItem.h"

namespace platform::ui {

namespace {

// The tab bar showing a tab's part (the part's button's bar), if any.
const UITabBar* barOf(const UIView& part) {
    auto button = part.superview();
    if (!button) return nullptr;
    return dynamic_cast<const UITabBar*>(button->superview().get());
}

bool tabSelected(const UIView& part) {
    auto* button = dynamic_cast<const UIControl*>(part.superview().get());
    return button && button->isSelected();
}

}  // namespace

// A tab's title in the colour the face gives it, asked at each drawing.
class UITabBarTitle : public UILabel {
  public:
    void drawRect(const Rect& rect) override {
        if (auto* bar = barOf(*this))
            setTextColor(UIStyle::current().tabBarTitleColour(*bar, tabSelected(*this)));
        UILabel::drawRect(rect);
    }
};

// A tab's picture, drawn as the face shows tab pictures.
class UITabBarPicture : public UIImageView {
  public:
    std::weak_ptr<UITabBarItem> item;
    void drawRect(const Rect& rect) override {
        auto* gc = graphics::GraphicsContext::current();
        auto* bar = barOf(*this);
        auto shown = item.lock();
        if (!gc || !bar || !shown || !image()) {
            UIImageView::drawRect(rect);
            return;
        }
        UIStyle::current().drawTabBarPicture(*gc, *bar, *shown, *image(), imageRect(),
                                             tabSelected(*this));
    }
};

// One tab: the item's image over its title, and its badge.
class UITabBarButton : public UIControl {
  public:
    UITabBarButton() {
        imageView = std::make_shared<UITabBarPicture>();
        label = std::make_shared<UITabBarTitle>();
        label->setFont(UIFont::boldSystemFont(10));
        label->setTextAlignment(TextAlignment::Center);
        badge = std::make_shared<UILabel>();
        badge->setFont(UIFont::boldSystemFont(13));
        badge->setTextAlignment(TextAlignment::Center);
        // The platform's badge: white text on a red pill.
        badge->setTextColor(UIColor::whiteColor());
        badge->setBackgroundColor(UIColor(0.86, 0.08, 0.08));
        badge->layer().setCornerRadius(10);
    }
    void attach() {
        addSubview(imageView);
        addSubview(label);
        addSubview(badge);
    }
    void show(const std::shared_ptr<UITabBarItem>& shown, const UITabBar& bar, bool selected) {
        const UITabBarItem& item = *shown;
        auto image = selected && item.selectedImage() ? item.selectedImage() : item.image();
        imageView->item = shown;
        imageView->setImage(image);
        label->setText(item.title());
        label->setTextColor(UIStyle::current().tabBarTitleColour(bar, selected));
        badge->setText(item.badgeValue().value_or(""));
        badge->setHidden(!item.badgeValue());
        setSelected(selected);
        setEnabled(item.isEnabled());
        layoutSubviews();
    }
    void layoutSubviews() override {
        Rect b = bounds();
        Size is = imageView->image() ? imageView->image()->size() : Size{30, 30};
        imageView->setFrame(Rect((b.size.width - is.width) / 2, 2, is.width, is.height));
        label->setFrame(Rect(0, b.size.height - 14, b.size.width, 12));
        Size bs = badge->sizeThatFits({});
        double bw = std::max(bs.width + 10, 20.0);
        badge->setFrame(Rect(b.size.width / 2 + 8, 0, bw, 20));
    }
    std::shared_ptr<UITabBarPicture> imageView;
    std::shared_ptr<UITabBarTitle> label;
    std::shared_ptr<UILabel> badge;
};

UITabBar::UITabBar() : UITabBar(Rect(0, 0, UIScreen::mainScreen().bounds().size.width, kHeight)) {}

UITabBar::UITabBar(const Rect& frame) : UIView(frame) {}

UITabBar::~UITabBar() {
    for (auto& item : items_) item->setChangeCallback(nullptr);
}

void UITabBar::setItems(std::vector<std::shared_ptr<UITabBarItem>> items, bool) {
    for (auto& item : items_) item->setChangeCallback(nullptr);
    items_ = std::move(items);
    if (selected_ && std::find(items_.begin(), items_.end(), selected_) == items_.end()) {
        selected_.reset();
    }
    rebuild();
}

void UITabBar::setSelectedItem(std::shared_ptr<UITabBarItem> item) {
    selected_ = std::move(item);
    rebuild();
}

std::shared_ptr<UIControl> UITabBar::buttonForItem(const UITabBarItem* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == item) return buttons_[i];
    }
    return nullptr;
}

void UITabBar::tapped(const std::shared_ptr<UITabBarItem>& item) {
    if (!item->isEnabled()) return;
    setSelectedItem(item);
    if (auto d = delegate()) d->tabBarDidSelectItem(*this, *item);
}

void UITabBar::rebuild() {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    std::weak_ptr<UIView> weakBar = std::static_pointer_cast<UIView>(weak_from_this().lock());
    for (auto& item : items_) {
        item->setChangeCallback([weakBar] {
            if (auto bar = std::static_pointer_cast<UITabBar>(weakBar.lock())) bar->rebuild();
        });
        auto button = std::make_shared<UITabBarButton>();
        button->attach();
        button->setTag(item->tag());
        std::weak_ptr<UITabBarItem> weakItem = item;
        button->addAction(
            [weakBar, weakItem](UIControl&) {
                auto bar = std::static_pointer_cast<UITabBar>(weakBar.lock());
                auto i = weakItem.lock();
                if (bar && i) bar->tapped(i);
            },
            UIControlEventTouchUpInside);
        buttons_.push_back(button);
        addSubview(button);
        button->show(item, *this, item == selected_);
    }
    layoutSubviews();
}

void UITabBar::layoutSubviews() {
    if (buttons_.empty()) return;
    Rect b = bounds();
    double w = b.size.width / double(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setFrame(Rect(w * double(i), 0, w, b.size.height));
        buttons_[i]->layoutSubviews();
    }
}

}  // namespace platform::ui
