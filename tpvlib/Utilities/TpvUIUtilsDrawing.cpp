// TpvUIUtils: the list refresh decisions, the drawing helpers and the text heights. The shell's
// UIUtils hands its members of the same names to these.

#include <limits>

#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISearchBar.h"
#include "tpvlib/UIElements/TpvPullRefreshTableFooterView.h"
#include "tpvlib/UIElements/TpvRefreshHeader.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace tpvlib {

using namespace platform::ui;
using platform::graphics::GraphicsContext;

namespace {

// How far above the content the user must pull to arm the header.
constexpr double kPullDistance = 65;
// The loading header stays in view this high above the rows.
constexpr double kLoadingInset = 60;
constexpr double kOpenDuration = 0.2;
constexpr double kCloseDuration = 0.3;
constexpr double kUnlimited = std::numeric_limits<double>::max();

GraphicsContext* contextOr(GraphicsContext* context) {
    return context ? context : GraphicsContext::current();
}

double textHeight(const TpvUIUtils::Message& text, double fontSize, double width) {
    double h = TpvCommonUtils::sizeForText(text, TpvCommonUtils::fontWithSize(fontSize),
                                           {width, kUnlimited}, LineBreakMode::WordWrap)
                   .height;
    return h > 0 ? h + 10 : 0;
}

void animateInsetTop(UIScrollView& tableView, double top, double duration) {
    UIView::animateWithDuration(duration, [&tableView, top] {
        tableView.setContentInset({top, 0, 0, 0});
    });
}

}  // namespace

// ---- Pull to refresh ----

bool TpvUIUtils::shouldLoadNewItems(UIScrollView& scrollView, TpvRefreshHeader& header,
                                    bool reloading) {
    if (!scrollView.isDragging() || reloading) return false;
    double y = scrollView.contentOffset().y;
    if (header.refreshState() == TpvRefreshHeader::kArmed && y > -kPullDistance && y < 0) {
        header.setRefreshState(TpvRefreshHeader::kNormal);
        return false;
    }
    if (header.refreshState() == TpvRefreshHeader::kNormal && y < -kPullDistance) {
        header.setRefreshState(TpvRefreshHeader::kArmed);
        return true;
    }
    return false;
}

void TpvUIUtils::animationForScrollViewDidEndDraggingHeader(UIScrollView* /*scrollView*/,
                                                            UIScrollView& tableView,
                                                            TpvRefreshHeader& header) {
    header.setRefreshState(TpvRefreshHeader::kLoading);
    animateInsetTop(tableView, kLoadingInset, kOpenDuration);
}

void TpvUIUtils::dataSourceDidFinishLoadingNewData(UIScrollView& tableView,
                                                   TpvRefreshHeader& header) {
    // The header goes back above the rows: the space kept for it closes, and a list resting on
    // it (not held by the finger) moves up with it, as a list the answer did not reload would
    // otherwise keep the empty band where the header stood.
    UIView::animateWithDuration(kCloseDuration, [&tableView] {
        tableView.setContentInset({0, 0, 0, 0});
        if (!tableView.isDragging() && !tableView.isDecelerating())
            tableView.setContentOffset(tableView.clampedOffset(tableView.contentOffset()));
    });
    header.setRefreshState(TpvRefreshHeader::kNormal);
    header.refreshLastUpdatedDate();
}

// ---- Load older ----

bool TpvUIUtils::shouldLoadOlderItems(UIScrollView& scrollView, double tableViewHeight,
                                      TpvPullRefreshTableFooterView& footer, bool reloading) {
    double limit = TpvCommonUtils::screenHeightIs4Inch() ? 490 : 390;
    return shouldLoadOlderItemsWithinLimit(scrollView, tableViewHeight, footer, reloading, limit);
}

bool TpvUIUtils::shouldLoadOlderItemsWithinLimit(UIScrollView& scrollView, double tableViewHeight,
                                                 TpvPullRefreshTableFooterView& footer,
                                                 bool reloading, double limit) {
    using Footer = TpvPullRefreshTableFooterView;
    if (!scrollView.isDragging() || footer.state() != Footer::kNormal) return false;
    double y = scrollView.contentOffset().y;
    if (tableViewHeight - y > limit) return false;
    if (y > 0 && !reloading) {
        footer.setState(Footer::kLoading);
        return true;
    }
    return false;
}

void TpvUIUtils::animationForScrollViewDidEndDraggingFooter(UIScrollView* /*scrollView*/,
                                                            UIScrollView& tableView,
                                                            TpvPullRefreshTableFooterView& footer) {
    footer.setState(TpvPullRefreshTableFooterView::kLoading);
    animateInsetTop(tableView, kLoadingInset, kOpenDuration);
}

void TpvUIUtils::dataSourceDidFinishLoadingOldData(UIScrollView& tableView,
                                                   TpvPullRefreshTableFooterView& footer) {
    animateInsetTop(tableView, 0, kCloseDuration);
    footer.setState(TpvPullRefreshTableFooterView::kNormal);
}

// ---- Drawing ----

void TpvUIUtils::draw1PxStroke(GraphicsContext* context, Point startPoint, Point endPoint,
                               const UIColor& color, Size shadowOffset,
                               const UIColor& shadowColor) {
    GraphicsContext* c = contextOr(context);
    if (!c) return;
    c->saveState();
    c->setLineCap(platform::graphics::LineCap::Square);
    c->setStrokeColor(color);
    c->setLineWidth(1);
    c->setShadow(shadowOffset, 2, shadowColor);
    // Half a point in, so a one-point line covers whole pixels.
    c->beginPath();
    c->moveTo(startPoint.x + 0.5, startPoint.y + 0.5);
    c->addLineTo(endPoint.x + 0.5, endPoint.y + 0.5);
    c->strokePath();
    c->restoreState();
}

void TpvUIUtils::draw1PxDashLine(GraphicsContext* context, Point startPoint, Point endPoint,
                                 const UIColor& color, Size shadowOffset,
                                 const UIColor& shadowColor, const double pattern[2]) {
    GraphicsContext* c = contextOr(context);
    if (!c) return;
    c->saveState();
    c->setStrokeColor(color);
    c->setLineDash(0, {pattern[0], pattern[1]});
    c->beginPath();
    c->moveTo(startPoint.x, startPoint.y);
    c->addLineTo(endPoint.x, endPoint.y);
    c->setLineWidth(1);
    c->setShadow(shadowOffset, 1, shadowColor);
    c->strokePath();
    c->restoreState();
}

void TpvUIUtils::drawGradient(const Rect& rect, const UIColor& fromColor, const UIColor& toColor) {
    GraphicsContext* c = GraphicsContext::current();
    if (!c) return;
    c->saveState();
    c->clipToRect(rect);
    drawGradient(Gradient{{fromColor, toColor}, {0, 1}}, rect);
    c->restoreState();
}

void TpvUIUtils::drawGradient(const Gradient& gradient, const Rect& rect) {
    GraphicsContext* c = GraphicsContext::current();
    if (!c) return;
    c->saveState();
    double midX = rect.origin.x + rect.size.width / 2;
    c->drawLinearGradient(gradient.colors, gradient.locations, Point{midX, rect.origin.y},
                          Point{midX, rect.origin.y + rect.size.height});
    c->restoreState();
}

void TpvUIUtils::drawLineAtPosition(int position, const Rect& rect, const UIColor& color) {
    double y = 0;
    if (position == 0) y = rect.origin.y + 0.5;
    if (position == 1) y = rect.origin.y + rect.size.height - 0.5;
    drawLineAtHeight(y, rect, color, 1.5);
}

void TpvUIUtils::drawLineAtHeight(double y, const Rect& rect, const UIColor& color, double width) {
    GraphicsContext* c = GraphicsContext::current();
    if (!c) return;
    c->saveState();
    c->setStrokeColor(color);
    c->setLineWidth(width);
    c->beginPath();
    c->moveTo(rect.origin.x, y);
    c->addLineTo(rect.origin.x + rect.size.width, y);
    c->strokePath();
    c->restoreState();
}

// ---- Text heights and the search bar ----

double TpvUIUtils::reportTitleHeight(const Message& text) { return textHeight(text, 17, 300); }

double TpvUIUtils::contentHeight(const Message& text, double width) {
    return textHeight(text, 15, width);
}

void TpvUIUtils::clearSearchBarBackgroundColor(UISearchBar& searchBar) {
    searchBar.setBackgroundColor(UIColor::clear());
    if (!searchBar.subviews().empty()) searchBar.subviews().front()->removeFromSuperview();
    auto remaining = searchBar.subviews();
    for (const auto& view : remaining) {
        if (view->className() == "UISearchBarBackground") {
            view->removeFromSuperview();
            break;
        }
    }
}

}  // namespace tpvlib
