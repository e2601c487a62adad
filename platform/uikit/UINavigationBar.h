#pragma once
// UINavigationBar: the bar at the top of a navigation controller. It shows the top item's
// title (or title view), its left and right bar button items, and, when the top item has an
// item below it and shows no left item, a back button titled after that item (or its back
// bar button item). The bar rebuilds these views whenever its items change.
//
// A change of the top item asked for with animation (a push or a pop of the navigation
// controller on screen) moves as the phone moves it, over a screen transition's time: the old
// title and items fade out, the title sliding towards the back button's place on a push (away
// to the right on a pop), while the new ones fade in, the title coming from the right on a push
// (from the back button's place on a pop). Only the drawing moves: the views the bar shows
// (titleViewShown, backButton, leftViews, rightViews) are the new ones at once, and the old
// ones take no touches while they go. Without animation the bar changes at once.
//
// Title text attributes: the bar's own, laid over the app-wide appearance, laid over the
// default (bold system font 20, white).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITextAttributes.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {

class UIBarButtonItem;
class UIButton;
class UINavigationItem;

enum class UIBarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };
enum class UIBarMetrics { Default = 0, LandscapePhone = 1 };

class UINavigationBar : public UIView {
  public:
    static constexpr double kHeight = 44;

    UINavigationBar();
    explicit UINavigationBar(const Rect& frame);
    ~UINavigationBar() override;

    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
    std::shared_ptr<UINavigationItem> topItem() const;
    std::shared_ptr<UINavigationItem> backItem() const;
    void pushNavigationItem(const std::shared_ptr<UINavigationItem>& item, bool animated = false);
    std::shared_ptr<UINavigationItem> popNavigationItemAnimated(bool animated = false);
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated = false);

    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle s) { barStyle_ = s; }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }
    const std::optional<UIColor>& barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<UIColor> c) { barTint_ = std::move(c); }
    UIImagePtr backgroundImageForBarMetrics(UIBarMetrics metrics) const;
    void setBackgroundImage(UIImagePtr image, UIBarMetrics metrics = UIBarMetrics::Default);
    const UIImagePtr& shadowImage() const { return shadowImage_; }
    void setShadowImage(UIImagePtr image) { shadowImage_ = std::move(image); }
    const std::optional<UITextAttributes>& titleTextAttributes() const { return attributes_; }
    void setTitleTextAttributes(std::optional<UITextAttributes> a);
    // The attributes the title is drawn with.
    UITextAttributes effectiveTitleTextAttributes() const;

    // App-wide appearance of every navigation bar.
    static const UITextAttributes& appearanceTitleTextAttributes();
    static void setAppearanceTitleTextAttributes(UITextAttributes attributes);
    static UIImagePtr appearanceBackgroundImage();
    static void setAppearanceBackgroundImage(UIImagePtr image);
    static std::optional<UIColor> appearanceTintColor();
    static void setAppearanceTintColor(std::optional<UIColor> color);
    // A drawing that takes the place of the platform's own for every navigation bar, as an
    // app-wide category does on the phone; a background picture, when the bar has one, still
    // lies over it (the phone shows that picture in a view of its own). None restores the
    // platform's drawing.
    using Drawing = std::function<void(UINavigationBar& bar, const Rect& rect)>;
    static void setDrawing(Drawing drawing);

    // The views the bar shows now.
    std::shared_ptr<UIView> titleViewShown() const { return titleView_; }
    std::shared_ptr<UIButton> backButton() const { return backButton_; }
    const std::vector<std::shared_ptr<UIView>>& leftViews() const { return leftViews_; }
    const std::vector<std::shared_ptr<UIView>>& rightViews() const { return rightViews_; }

    // What the back button does (the navigation controller pops).
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

    void layoutSubviews() override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;
    Size sizeThatFits(const Size& size) const override;

  private:
    void rebuild();
    std::shared_ptr<UIView> viewForItem(const std::shared_ptr<UIBarButtonItem>& item);
    void watch(const std::shared_ptr<UINavigationItem>& item);
    // The items change from `before` (the top item then): moves with animation when asked
    // and shown, at once otherwise.
    void itemsChanged(const std::shared_ptr<UINavigationItem>& before, bool animated,
                      bool push);
    // The shown views start to go; the views made next come in until the motion ends.
    void beginMotion(bool push);
    void endMotion();
    // Adds the coming-in motion (at the point the bar's motion has reached) to the views shown.
    void moveShownViewsIn();
    void stopMotionOf(UIView& view);

    std::vector<std::shared_ptr<UINavigationItem>> items_;
    UIBarStyle barStyle_ = UIBarStyle::Default;
    bool translucent_ = false;
    std::optional<UIColor> barTint_;
    UIImagePtr background_;
    UIImagePtr shadowImage_;
    std::optional<UITextAttributes> attributes_;
    std::shared_ptr<UIView> titleView_;
    std::shared_ptr<UIButton> backButton_;
    std::vector<std::shared_ptr<UIView>> leftViews_;
    std::vector<std::shared_ptr<UIView>> rightViews_;
    std::vector<std::shared_ptr<UIView>> managed_;
    std::function<void()> backAction_;
    struct Motion;
    std::shared_ptr<Motion> motion_;
};

}  // namespace platform::ui
