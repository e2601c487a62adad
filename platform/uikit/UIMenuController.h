#pragma once
// UIMenuController: the edit menu (cut, copy, paste, select and the screen's own items) shown
// over a rectangle of a view, drawn as the phone draws it: a dark rounded bar of white titles
// side by side, above the rectangle with its arrow pointing down at it, or below it pointing
// up when there is no room above. It stands over every window and the keyboard. A tap on an
// item runs the item's action and closes the menu; a touch anywhere else closes it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIGeometry.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace platform::ui {

class UIView;

struct UIMenuItem {
    std::string title;
    std::function<void()> action;
};

class UIMenuController {
  public:
    static UIMenuController& sharedMenuController();

    // The bar's height and its arrow's, in points.
    static constexpr double kBarHeight = 36;
    static constexpr double kArrowHeight = 9;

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

    // Where the shown menu stands, in screen points: the bar (without its arrow) and each
    // item's part of it. Empty while the menu does not show.
    Rect menuFrame() const;
    Rect itemFrame(const std::string& title) const;
    // The item under a point of the screen, or -1.
    int itemIndexAt(Point screenPoint) const;
    // Whether the shown menu (arrow included) covers the point of the screen.
    bool covers(Point screenPoint) const;
    bool pressItemAtIndex(int index);
    // Draws the shown menu into a picture of the whole screen.
    void draw(graphics::GraphicsContext& gc) const;

  private:
    struct Layout {
        Rect bar;
        std::vector<Rect> items;
        Point arrowTip;
        bool below = false;
    };
    // Empty when the menu does not show (hidden, no items, or its view off screen).
    Layout layout() const;

    std::vector<UIMenuItem> items_;
    Rect target_;
    std::weak_ptr<UIView> view_;
    bool visible_ = false;
};

}  // namespace platform::ui
