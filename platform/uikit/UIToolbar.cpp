/*
 * Turns a list of bar items into a row of views and places them from the left. New items, or a
 * change reported by one of them, go through the rebuild, which drops the old views, makes new
 * ones and lays them out at once; a later layout pass only moves what is there. The item list and
 * the view list pair up by index, so they must be filled in the same order and keep the same
 * length.
 */
#include "platform/uikit/UIToolbar.h"

#include <algorithm>

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/detail/BarButton.h"

namespace platform::ui {

// The buttons a toolbar makes for its items.
class UIToolbarButton : public detail::BarButton {};

namespace {
constexpr double kMargin = 6;
constexpr double kGap = 10;
}  // namespace

UIToolbar::UIToolbar()
    : UIToolbar(Rect(0, 0, UIScreen::mainScreen().bounds().size.width, kHeight)) {}

UIToolbar::UIToolbar(const Rect& frame) : UIView(frame) {}

UIToolbar::~UIToolbar() {
    // Items are shared and may outlive the bar, so they must not keep its callback.
    for (auto& item : items_) item->setChangeCallback(nullptr);
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    // An item left out of the new list must no longer rebuild this bar; those that stay get a
    // fresh callback in rebuild().
    for (auto& item : items_) item->setChangeCallback(nullptr);
    items_ = std::move(items);
    rebuild();
}

std::shared_ptr<UIView> UIToolbar::viewForItem(const UIBarButtonItem* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == item) return views_[i];
    }
    return nullptr;
}

void UIToolbar::rebuild() {
    for (auto& v : views_) {
        if (v) v->removeFromSuperview();
    }
    views_.clear();
    // The callback is kept by the item and the item by the bar, so a strong pointer here would
    // close a cycle and keep both alive.
    std::weak_ptr<UIView> weakBar = std::static_pointer_cast<UIView>(weak_from_this().lock());
    for (auto& item : items_) {
        item->setChangeCallback([weakBar] {
            if (auto bar = std::static_pointer_cast<UIToolbar>(weakBar.lock())) bar->rebuild();
        });
        if (item->isSpace()) {
            // The null entry keeps the later views at the index of their items.
            views_.push_back(nullptr);
            continue;
        }
        std::shared_ptr<UIView> view = item->customView();
        if (!view) {
            auto button = std::make_shared<UIToolbarButton>();
            detail::BarButton::setUp(*button, item, 30);
            view = button;
        }
        views_.push_back(view);
        addSubview(view);
    }
    layoutSubviews();
}

void UIToolbar::layoutSubviews() {
    Rect b = bounds();
    double fixed = 0;
    int flexible = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto& item = items_[i];
        if (item->systemItem() == UIBarButtonSystemItem::FlexibleSpace) {
            ++flexible;
        } else if (item->systemItem() == UIBarButtonSystemItem::FixedSpace) {
            fixed += item->width();
        } else if (views_[i]) {
            fixed += views_[i]->frame().size.width;
        }
    }
    double gaps = items_.empty() ? 0 : kGap * double(items_.size() - 1);
    // For a 320 wide bar with a 50 wide button, a flexible space and another such button: 320 - 12
    // - 100 - 20 leaves 188, and the second button starts at 264 and ends at 314, one margin from
    // the edge. An overfull bar gives flexible spaces no width and runs past its right edge.
    double free = std::max(0.0, b.size.width - 2 * kMargin - fixed - gaps);
    double flexWidth = flexible > 0 ? free / flexible : 0;
    double x = kMargin;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto& item = items_[i];
        if (item->systemItem() == UIBarButtonSystemItem::FlexibleSpace) {
            x += flexWidth + kGap;
            continue;
        }
        if (item->systemItem() == UIBarButtonSystemItem::FixedSpace) {
            x += item->width() + kGap;
            continue;
        }
        if (auto& v = views_[i]) {
            Rect f = v->frame();
            v->setFrame(Rect(x, (b.size.height - f.size.height) / 2, f.size.width, f.size.height));
            x += f.size.width + kGap;
        }
    }
}

Size UIToolbar::sizeThatFits(const Size&) const {
    return {UIScreen::mainScreen().bounds().size.width, kHeight};
}

}  // namespace platform::ui
