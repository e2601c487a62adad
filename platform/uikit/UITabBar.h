#pragma once
// UITabBar: a row of tab items of equal width; tapping one selects it and tells the delegate.

#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {

class UIControl;
class UITabBar;
class UITabBarItem;

class UITabBarDelegate {
  public:
    virtual ~UITabBarDelegate() = default;
    virtual void tabBarDidSelectItem(UITabBar&, UITabBarItem&) {}
};

class UITabBar : public UIView {
  public:
    static constexpr double kHeight = 49;

    UITabBar();
    explicit UITabBar(const Rect& frame);
    ~UITabBar() override;

    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items, bool animated = false);
    std::shared_ptr<UITabBarItem> selectedItem() const { return selected_; }
    void setSelectedItem(std::shared_ptr<UITabBarItem> item);
    std::shared_ptr<UITabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITabBarDelegate> d) { delegate_ = std::move(d); }
    const std::optional<UIColor>& selectedImageTintColor() const { return selectedTint_; }
    void setSelectedImageTintColor(std::optional<UIColor> c) { selectedTint_ = std::move(c); }
    const UIImagePtr& backgroundImage() const { return background_; }
    void setBackgroundImage(UIImagePtr image) { background_ = std::move(image); }
    const UIImagePtr& selectionIndicatorImage() const { return indicator_; }
    void setSelectionIndicatorImage(UIImagePtr image) { indicator_ = std::move(image); }

    // The button shown for an item.
    std::shared_ptr<UIControl> buttonForItem(const UITabBarItem* item) const;

    void layoutSubviews() override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;

  private:
    void rebuild();
    void tapped(const std::shared_ptr<UITabBarItem>& item);

    std::vector<std::shared_ptr<UITabBarItem>> items_;
    std::vector<std::shared_ptr<UIControl>> buttons_;
    std::shared_ptr<UITabBarItem> selected_;
    std::weak_ptr<UITabBarDelegate> delegate_;
    std::optional<UIColor> selectedTint_;
    UIImagePtr background_;
    UIImagePtr indicator_;
};

}  // namespace platform::ui
