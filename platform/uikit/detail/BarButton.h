#pragma once
// Internal to the view layer: the button a navigation bar or a toolbar makes for a bar button
// item (and a navigation bar's back button). It draws the item's style on the bar it stands
// on, in the device's style (UIStyle::drawBarButton). In the older face a plain item is its
// bare title (and glows while pressed), a bordered one stands on a bezel in the bar's colour, a
// done one on a blue bezel; the back button's bezel points left. The item's tint colours the
// bezel, or in a face that tints titles (system 7's) the title.

#include <memory>

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"

namespace platform::ui::detail {

class BarButton : public UIButton {
  public:
    // A button for the item: its title or image, enabled state, tag and action; its height is
    // `height` and its width the item's or one that fits the content.
    static void setUp(BarButton& button, const std::shared_ptr<UIBarButtonItem>& item,
                      double height);
    // The navigation bar's back button: bordered, pointing left.
    void setBack(bool back) { back_ = back; }
    bool isBack() const { return back_; }
    // The item it stands for (none for the back button).
    std::shared_ptr<UIBarButtonItem> item() const { return item_.lock(); }

    void drawRect(const Rect& rect) override;

  private:
    std::weak_ptr<UIBarButtonItem> item_;
    bool back_ = false;
};

}  // namespace platform::ui::detail
