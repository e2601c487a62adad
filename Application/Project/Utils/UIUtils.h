#pragma once
// UIUtils: the application shell's own short-feedback and layout helpers, a class of static
// functions over process-wide views (main thread only). It has the framework's TpvUIUtils'
// shape (the same TpvFeedbackFacade) but its own views, state and numbers, and both are in use:
//   - top banner (grey gradients for success and info, dark for warning and error; info stays
//     3 s, the others 2 s; a request while one shows is dropped) and the centred notice, which
//     share one label and one showing flag;
//   - a one-button alert;
//   - the blocking loading bar that slides up from the window's bottom edge;
//   - the activity box, the plain spinner and the "index/total" page tip;
//   - arming and finishing a list's pull-to-refresh header and load-more footer;
//   - text heights, the keyboard toolbar, one-pixel lines and gradients for custom drawing, and
//     one-value frame adjusters.
// Banner, notice, bar and box go into the application delegate's window; the page tip and the
// toolbar's width use the application's first window.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"
#include "tpvlib/UIElements/TpvRefreshHeader.h"
#include "tpvlib/Utilities/TpvFeedbackFacade.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace platform::graphics {
class GraphicsContext;
}
namespace platform::ui {
class UIBarButtonItem;
class UIImageView;
class UILabel;
class UIScrollView;
class UISearchBar;
class UITableView;
class UIToolbar;
class UIView;
}  // namespace platform::ui
namespace tpvlib {
class TpvPullRefreshTableFooterView;
}  // namespace tpvlib

namespace application {

class UIUtils : public tpvlib::TpvFeedbackFacade<UIUtils> {
  public:
    using UIColor = platform::ui::UIColor;
    using Rect = platform::ui::Rect;
    using Point = platform::ui::Point;
    using Size = platform::ui::Size;

    // What the utilities need of a list's pull-to-refresh header.
    using RefreshHeader = tpvlib::TpvRefreshHeader;
    // A prepared gradient for drawGradient(gradient, rect).
    using Gradient = tpvlib::TpvUIUtils::Gradient;

    // ---- Notice ----
    // Shows the error description AppManager keeps, when it has one, instead of the text.
    static void showNotificationWithMsg(const Message& msg, int msgType);
    static void arrangeMessageViews() {}

    // ---- Alert ----
    static void alert(const Message& title, const Message& message);

    // ---- Loading bar ----
    static void showAsyncLoadingView(const Message& text,
                                     const std::shared_ptr<platform::ui::UIView>& toBeBlockedView);
    static void closeAsyncLoadingView();
    static void clearAsyncLoadingViews();
    // The mask's flip-and-slide steps; nothing in this class starts them.
    static void reverseFacebook();
    static void showSecondLeftToRightOperaFacebooks();
    static void showSecondRightToLeftOperaFacebooks();
    static void addXMoveAnimationForOperaFacebookImageView(double x);
    static void showMoveOperaFacebooksToMediaPosition() {}

    // ---- Pull to refresh and load more ----
    static bool shouldLoadNewItems(platform::ui::UIScrollView& scrollView, RefreshHeader& header,
                                   bool reloading);
    static void animationForScrollViewDidEndDraggingHeader(platform::ui::UIScrollView* scrollView,
                                                           platform::ui::UIScrollView& tableView,
                                                           RefreshHeader& header);
    static void dataSourceDidFinishLoadingNewData(platform::ui::UIScrollView& tableView,
                                                  RefreshHeader& header);
    static bool shouldLoadOlderItems(platform::ui::UIScrollView& scrollView, double tableViewHeight,
                                     tpvlib::TpvPullRefreshTableFooterView& footer, bool reloading);
    static void animationForScrollViewDidEndDraggingFooter(
        platform::ui::UIScrollView* scrollView, platform::ui::UIScrollView& tableView,
        tpvlib::TpvPullRefreshTableFooterView& footer);
    static void dataSourceDidFinishLoadingOldData(platform::ui::UIScrollView& tableView,
                                                  tpvlib::TpvPullRefreshTableFooterView& footer);

    // ---- Text heights: measured height + 10, or 0 ----
    static double reportTitleHeight(const Message& text);
    static double contentHeight(const Message& text, double width);

    // ---- Input ----
    // Nothing when both actions are missing.
    static std::shared_ptr<platform::ui::UIToolbar> createKeyboardToolbarWithTarget(
        std::weak_ptr<const void> target, std::function<void()> nextItemAction,
        std::function<void()> hideKeyboardAction);
    static void clearSearchBarBackgroundColor(platform::ui::UISearchBar& searchBar);

    // ---- Drawing (the framework's helpers; a null context draws into the current one) ----
    static void draw1PxStroke(platform::graphics::GraphicsContext* context, Point startPoint,
                              Point endPoint, const UIColor& color, Size shadowOffset,
                              const UIColor& shadowColor);
    static void draw1PxDashLine(platform::graphics::GraphicsContext* context, Point startPoint,
                                Point endPoint, const UIColor& color, Size shadowOffset,
                                const UIColor& shadowColor, const double pattern[2]);
    static void drawGradient(const Rect& rect, const UIColor& fromColor, const UIColor& toColor);
    static void drawGradient(const Gradient& gradient, const Rect& rect);
    static void drawLineAtPosition(int position, const Rect& rect, const UIColor& color);
    static void drawLineAtHeight(double y, const Rect& rect, const UIColor& color, double width);

    // ---- Frame adjusters ----
    static void adjustFrameForViewNewHeight(platform::ui::UIView* view, double height);
    static void adjustFrameForViewNewWidth(platform::ui::UIView* view, double width);
    static void adjustFrameForViewNewX(platform::ui::UIView* view, double x);
    static void adjustFrameForViewNewY(platform::ui::UIView* view, double y);

    // The module's own views, for tests and screens that adjust them.
    static std::shared_ptr<platform::ui::UIView> loadingBar();
    static std::shared_ptr<platform::ui::UILabel> loadingLabel();
    static std::shared_ptr<platform::ui::UIImageView> maskView();
    static std::shared_ptr<platform::ui::UIView> pageTip();
    static double displayTime();

    static void resetForTesting();

  private:
    friend class tpvlib::TpvFeedbackFacade<UIUtils>;
    static tpvlib::TpvFeedbackViews& feedbackViews();
};

}  // namespace application
