#pragma once
// UIToolbar: a bar of bar button items laid out from the left; flexible spaces share the
// width that is left, fixed spaces take their width. Items become buttons (or their custom
// views) that run the item's action when tapped.

#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {

class UIBarButtonItem;

class UIToolbar : public UIView {
  public:
    static constexpr double kHeight = 44;

    UIToolbar();
    explicit UIToolbar(const Rect& frame);
    ~UIToolbar() override;

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle s) { barStyle_ = s; }
    // The colour of the bar itself where the face has bars of any colour (system 7's; there
    // the tint colours the items); none: the style's own.
    const std::optional<UIColor>& barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<UIColor> c) { barTint_ = std::move(c); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }
    void setBackgroundImage(UIImagePtr image) { background_ = std::move(image); }
    const UIImagePtr& backgroundImage() const { return background_; }

    // The view shown for an item (null for spaces).
    std::shared_ptr<UIView> viewForItem(const UIBarButtonItem* item) const;

    void layoutSubviews() override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;
    Size sizeThatFits(const Size& size) const override;

  private:
    void rebuild();

    std::vector<std::shared_ptr<UIBarButtonItem>> items_;
    std::vector<std::shared_ptr<UIView>> views_;  // parallel to items_, null for spaces
    UIBarStyle barStyle_ = UIBarStyle::Default;
    bool translucent_ = false;
    std::optional<UIColor> barTint_;
    UIImagePtr background_;
};

}  // namespace platform::ui
