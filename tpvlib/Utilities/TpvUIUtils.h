#pragma once
// TpvUIUtils: how the framework tells the user something without a dialog. Class of static
// functions over process-wide views, main thread only:
//   - the top banner (one at a time: a request while one shows, or while the session is marked
//     expired, is dropped, not queued), coloured by message type 0 success, 1 info, 2 warning,
//     3 error; the plain form keeps info banners 3 s and the others 2 s, the block form 1 s and
//     runs the caller's block once the banner is gone;
//   - a centred notice with the type's icon (shares the banner's label and showing flag);
//   - a one-button alert;
//   - the activity box: a dim rounded box with a spinner and an optional text over the app
//     window, blocking one owner view until it is closed; the box is made once and reused;
//   - a bare spinner inside a given view, and the transient "index/total" page pill.
//   - the pull-to-refresh and load-older decisions of lists and their inset animations;
//   - one-pixel lines, dashed lines, gradients and separator lines for drawing code (a null
//     context draws into the current one; each leaves the context's state as it found it);
//   - two text heights (measured height + 10, or 0) and the search bar background remover.
// Banners, notice and activity box go into the application delegate's window; the page pill
// into the application's first window. The views and their behaviour are shared with the
// shell's UIUtils (TpvFeedbackFacade); this class keeps its own instances and numbers.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <vector>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"
#include "tpvlib/Utilities/TpvFeedbackFacade.h"

namespace platform::graphics {
class GraphicsContext;
}
namespace platform::ui {
class UIScrollView;
class UISearchBar;
}  // namespace platform::ui

namespace tpvlib {

class TpvPullRefreshTableFooterView;
class TpvRefreshHeader;

class TpvUIUtils : public TpvFeedbackFacade<TpvUIUtils> {
  public:
    // ---- Top banner ----
    using TpvFeedbackFacade::showNotificationOnTopWithMsg;
    using TpvFeedbackFacade::showNotificationOnTopWithMsgAlternativeMsg;
    static void showNotificationOnTopWithMsg(const Message& msg, int msgType,
                                             bool belowNavigationBar,
                                             std::function<void()> animationEnded);
    static void showNotificationOnTopWithMsgAlternativeMsg(const Message& msg,
                                                           const Message& alternativeMsg,
                                                           int msgType, bool belowNavigationBar,
                                                           std::function<void()> animationEnded);

    // ---- Centred notice ----
    static void arrangeMessageViews();

    // ---- Alert ----
    static void alert(const Message& title, const Message& message);

    // ---- Pull to refresh (header) and load older (footer) ----
    // Called from every scroll event: true once, when the pull has just armed the header.
    static bool shouldLoadNewItems(platform::ui::UIScrollView& scrollView, TpvRefreshHeader& header,
                                   bool reloading);
    // The user let go far enough: the header loads and stays in view above the rows.
    static void animationForScrollViewDidEndDraggingHeader(platform::ui::UIScrollView* scrollView,
                                                           platform::ui::UIScrollView& tableView,
                                                           TpvRefreshHeader& header);
    static void dataSourceDidFinishLoadingNewData(platform::ui::UIScrollView& tableView,
                                                  TpvRefreshHeader& header);
    // True (and the footer loading) when the drag came within 490 points of the content's end
    // on a 4-inch device, 390 otherwise.
    static bool shouldLoadOlderItems(platform::ui::UIScrollView& scrollView, double tableViewHeight,
                                     TpvPullRefreshTableFooterView& footer, bool reloading);
    // The same decision with the caller's own distance from the content's end.
    static bool shouldLoadOlderItemsWithinLimit(platform::ui::UIScrollView& scrollView,
                                                double tableViewHeight,
                                                TpvPullRefreshTableFooterView& footer,
                                                bool reloading, double limit);
    static void animationForScrollViewDidEndDraggingFooter(platform::ui::UIScrollView* scrollView,
                                                           platform::ui::UIScrollView& tableView,
                                                           TpvPullRefreshTableFooterView& footer);
    static void dataSourceDidFinishLoadingOldData(platform::ui::UIScrollView& tableView,
                                                  TpvPullRefreshTableFooterView& footer);

    // ---- Drawing ----
    // A prepared gradient for drawGradient(gradient, rect).
    struct Gradient {
        std::vector<platform::ui::UIColor> colors;
        std::vector<double> locations;
    };
    static void draw1PxStroke(platform::graphics::GraphicsContext* context,
                              platform::ui::Point startPoint, platform::ui::Point endPoint,
                              const platform::ui::UIColor& color, platform::ui::Size shadowOffset,
                              const platform::ui::UIColor& shadowColor);
    static void draw1PxDashLine(platform::graphics::GraphicsContext* context,
                                platform::ui::Point startPoint, platform::ui::Point endPoint,
                                const platform::ui::UIColor& color, platform::ui::Size shadowOffset,
                                const platform::ui::UIColor& shadowColor, const double pattern[2]);
    static void drawGradient(const platform::ui::Rect& rect, const platform::ui::UIColor& fromColor,
                             const platform::ui::UIColor& toColor);
    static void drawGradient(const Gradient& gradient, const platform::ui::Rect& rect);
    // Position 0 top, 1 bottom, any other value y 0.
    static void drawLineAtPosition(int position, const platform::ui::Rect& rect,
                                   const platform::ui::UIColor& color);
    static void drawLineAtHeight(double y, const platform::ui::Rect& rect,
                                 const platform::ui::UIColor& color, double width);

    // ---- Text heights and the search bar ----
    static double reportTitleHeight(const Message& text);
    static double contentHeight(const Message& text, double width);
    static void clearSearchBarBackgroundColor(platform::ui::UISearchBar& searchBar);

    static std::shared_ptr<platform::ui::UIView> pageIndexContainer();
    static double displayDelay();

    // Forgets every view and flag (between tests).
    static void resetForTesting();

  private:
    friend class TpvFeedbackFacade<TpvUIUtils>;
    static TpvFeedbackViews& feedbackViews();
};

}  // namespace tpvlib
