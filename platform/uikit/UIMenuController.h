#pragma once
// UIMenuController: the edit menu (copy, paste, and the screen's own items) shown over a
// rectangle of a view. Nothing is drawn; the test driver presses items by title.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIGeometry.h"

namespace platform::ui {

class UIView;

struct UIMenuItem {
    std::string title;
    std::function<void()> action;
};

class UIMenuController {
  public:
    static UIMenuController& sharedMenuController();

    const std::vector<UIMenuItem>& menuItems() const { return items_; }
    void setMenuItems(std::vector<UIMenuItem> items) { items_ = std::move(items); }
    void setTargetRect(const Rect& rect, const std::shared_ptr<UIView>& view) {
        target_ = rect;
        view_ = view;
    }
    Rect targetRect() const { return target_; }
    std::shared_ptr<UIView> targetView() const { return view_.lock(); }
    bool isMenuVisible() const { return visible_; }
    void setMenuVisible(bool visible, bool /*animated*/ = false) { visible_ = visible; }
    // A tap on the item with that title while the menu shows; false when there is none.
    bool pressItem(const std::string& title);
    void reset();

  private:
    std::vector<UIMenuItem> items_;
    Rect target_;
    std::weak_ptr<UIView> view_;
    bool visible_ = false;
};

}  // namespace platform::ui
