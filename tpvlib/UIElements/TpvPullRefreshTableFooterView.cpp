#include "tpvlib/UIElements/TpvPullRefreshTableFooterView.h"

#include "platform/uikit/UIActivityIndicatorView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace tpvlib {

using platform::ui::Rect;
using platform::ui::UIColor;

TpvPullRefreshTableFooterView::TpvPullRefreshTableFooterView(const Rect& frame) : UIView(frame) {
    setAutoresizingMask(platform::ui::UIViewAutoresizingFlexibleWidth);
    statusLabel_ = TpvLabel::create(Rect(0, 10, 320, 20), UIColor::fromRGB8(130, 130, 140),
                                    UIColor::whiteColor(), TpvCommonUtils::boldFontWithSize(13));
    statusLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
    activityView_ = std::make_shared<platform::ui::UIActivityIndicatorView>(
        platform::ui::UIActivityIndicatorViewStyle::Gray);
    activityView_->setFrame(Rect(95, 10, 20, 20));
    setState(kNormal);
}

std::shared_ptr<TpvPullRefreshTableFooterView> TpvPullRefreshTableFooterView::create(
    const Rect& frame) {
    auto footer = std::make_shared<TpvPullRefreshTableFooterView>(frame);
    // Subviews can only join a view that is already owned.
    footer->addSubview(footer->statusLabel_);
    footer->addSubview(footer->activityView_);
    return footer;
}

void TpvPullRefreshTableFooterView::setState(int state) {
    switch (state) {
        case kNormal:
            statusLabel_->setText(TpvTextPool::textForKey("loadMoreTitle"));
            activityView_->stopAnimating();
            break;
        case kLoading:
            statusLabel_->setText(TpvTextPool::textForKey("loadingTitle"));
            activityView_->startAnimating();
            break;
        case kNoMoreResults:
            statusLabel_->setText(TpvTextPool::textForKey("loadNoResultTitle"));
            activityView_->stopAnimating();
            break;
        default:
            break;
    }
    Rect f = frame();
    f.size.width = 320;
    setFrame(f);
    Rect label = statusLabel_->frame();
    label.origin.x = 0;
    statusLabel_->setFrame(label);
    state_ = state;
}

}  // namespace tpvlib
