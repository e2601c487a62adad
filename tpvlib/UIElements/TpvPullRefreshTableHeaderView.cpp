#include "tpvlib/UIElements/TpvPullRefreshTableHeaderView.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace tpvlib {

using namespace platform::ui;

namespace {

const UIColor kTextColor = UIColor::fromRGB8(87, 108, 137);
constexpr double kFlipDuration = 0.18;

// A downward arrow; turned over while the header is armed.
class ArrowView : public UIView {
  public:
    using UIView::UIView;
    void drawRect(const Rect&) override {
        auto* c = platform::graphics::GraphicsContext::current();
        if (!c) return;
        Rect b = bounds();
        double mid = b.origin.x + b.size.width / 2;
        double top = b.origin.y, bottom = b.origin.y + b.size.height;
        c->saveState();
        c->setStrokeColor(kTextColor);
        c->setFillColor(kTextColor);
        c->setLineWidth(3);
        c->beginPath();
        c->moveTo(mid, top + 4);
        c->addLineTo(mid, bottom - 12);
        c->strokePath();
        c->beginPath();
        c->moveTo(mid - 9, bottom - 14);
        c->addLineTo(mid + 9, bottom - 14);
        c->addLineTo(mid, bottom - 2);
        c->closePath();
        c->fillPath();
        c->restoreState();
    }
};

}  // namespace

TpvPullRefreshTableHeaderView::TpvPullRefreshTableHeaderView(const Rect& frame) : UIView(frame) {
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    double w = frame.size.width, h = frame.size.height;
    lastUpdatedLabel_ = TpvLabel::create(Rect(0, h - 30, w, 20), kTextColor, UIColor::white(0.9),
                                         TpvCommonUtils::fontWithSize(12));
    lastUpdatedLabel_->setTextAlignment(TextAlignment::Center);
    lastUpdatedLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    statusLabel_ = TpvLabel::create(Rect(0, h - 48, w, 20), kTextColor, UIColor::white(0.9),
                                    TpvCommonUtils::boldFontWithSize(13));
    statusLabel_->setTextAlignment(TextAlignment::Center);
    statusLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    arrowView_ = std::make_shared<ArrowView>(Rect(25, h - 60, 30, 50));
    arrowView_->setBackgroundColor(UIColor::clear());
    activityView_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    activityView_->setFrame(Rect(25, h - 38, 20, 20));
}

std::shared_ptr<TpvPullRefreshTableHeaderView> TpvPullRefreshTableHeaderView::create(
    const Rect& frame) {
    auto header = std::make_shared<TpvPullRefreshTableHeaderView>(frame);
    // Subviews can only join a view that is already owned.
    header->addSubview(header->lastUpdatedLabel_);
    header->addSubview(header->statusLabel_);
    header->addSubview(header->arrowView_);
    header->addSubview(header->activityView_);
    header->setState(kNormal);
    return header;
}

void TpvPullRefreshTableHeaderView::setState(int state) {
    switch (state) {
        case kArmed:
            statusLabel_->setText(TpvTextPool::textForKey("releaseToRefreshTitle"));
            UIView::animateWithDuration(kFlipDuration, [arrow = arrowView_] {
                arrow->setTransform(AffineTransform::rotation(M_PI));
            });
            break;
        case kNormal:
            statusLabel_->setText(TpvTextPool::textForKey("pullDownToRefreshTitle"));
            activityView_->stopAnimating();
            arrowView_->setHidden(false);
            if (state_ == kArmed) {
                UIView::animateWithDuration(kFlipDuration, [arrow = arrowView_] {
                    arrow->setTransform(AffineTransform::identity());
                });
            } else {
                arrowView_->setTransform(AffineTransform::identity());
            }
            break;
        case kLoading:
            statusLabel_->setText(TpvTextPool::textForKey("loadingTitle"));
            activityView_->startAnimating();
            arrowView_->setHidden(true);
            break;
        default:
            return;
    }
    state_ = state;
}

void TpvPullRefreshTableHeaderView::setCurrentDate() {
    platform::Date now = TpvCommonUtils::convertDateTimeFromUnixTS(platform::Clock::now());
    lastUpdatedLabel_->setText(TpvTextPool::textForKey("lastUpdatedTitle") + " " +
                               TpvCommonUtils::datetimeWithFormat("yyyy-MM-dd HH:mm", now));
}

}  // namespace tpvlib
