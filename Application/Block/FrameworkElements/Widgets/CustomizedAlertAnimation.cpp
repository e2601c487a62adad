#include "Application/Block/FrameworkElements/Widgets/CustomizedAlertAnimation.h"

#include "Application/Block/FrameworkElements/Widgets/CustomizedAlertAnimationDelegate.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"

using namespace platform::ui;
using platform::Value;

namespace application {

std::shared_ptr<CustomizedAlertAnimation>
CustomizedAlertAnimation::customizedAlertAnimationWithUIview(const std::shared_ptr<UIView>& view) {
    auto animation = std::make_shared<CustomizedAlertAnimation>();
    animation->view_ = view;
    return animation;
}

AffineTransform CustomizedAlertAnimation::transformForOrientation() {
    switch (UIApplication::sharedApplication().statusBarOrientation()) {
        case UIInterfaceOrientation::PortraitUpsideDown:
            return AffineTransform::rotation(-M_PI);
        case UIInterfaceOrientation::LandscapeRight:
            return AffineTransform::rotation(M_PI_2);
        case UIInterfaceOrientation::LandscapeLeft:
            return AffineTransform::rotation(4.712389);
        default:
            return AffineTransform::identity();
    }
}

void CustomizedAlertAnimation::showAlertAnimation() {
    auto v = view();
    if (!v) return;
    auto bounce = CAKeyframeAnimation::animationWithKeyPath("transform");
    bounce->values = {Value(1.2), Value(1.05), Value(1.0)};
    bounce->keyTimes = {0, 0.5, 1};
    bounce->setDuration(kDuration);
    bounce->setFillMode(kCAFillModeForwards);
    bounce->setRemovedOnCompletion(false);
    v->layer().addAnimation(bounce, kShowKey);
}

void CustomizedAlertAnimation::dismissAlertAnimation(int type) {
    auto v = view();
    if (v) {
        std::weak_ptr<UIView> weak = v;
        UIView::animateWithDuration(kDuration, [weak] {
            if (auto w = weak.lock()) w->setAlpha(0);
        });
        auto bounce = CAKeyframeAnimation::animationWithKeyPath("transform.scale");
        bounce->values = {Value(1.0), Value(1.1), Value(0.5), Value(0.0)};
        bounce->keyTimes = {0, 1.0 / 3, 2.0 / 3, 1};
        bounce->setDuration(kDuration);
        bounce->setRemovedOnCompletion(false);
        bounce->setDelegate(shared_from_this());
        v->layer().addAnimation(bounce, kBounceKey);
    }
    // The popup is told right away: it lets itself go while the card is still shrinking.
    dismissAlertAnimationDidStoped(type);
}

void CustomizedAlertAnimation::dismissAlertAnimationDidStoped(int type) {
    if (auto d = delegate()) d->dismissCustomizedAlertAnimationIsOverWithUIView(view().get(), type);
}

void CustomizedAlertAnimation::firstBouncesDidStop() {
    auto v = view();
    if (!v) return;
    std::weak_ptr<UIView> weak = v;
    auto self = shared_from_this();
    UIView::animateWithDuration(
        kSettleStep,
        [weak] {
            if (auto w = weak.lock()) w->setTransform(transformForOrientation().scaled(0.9, 0.9));
        },
        [self](bool) { self->secondBouncesDidStop(); });
}

void CustomizedAlertAnimation::secondBouncesDidStop() {
    auto v = view();
    if (!v) return;
    std::weak_ptr<UIView> weak = v;
    UIView::animateWithDuration(kSettleStep, [weak] {
        if (auto w = weak.lock()) w->setTransform(transformForOrientation());
    });
    if (auto d = delegate()) d->showCustomizedAlertAnimationIsOverWithUIView(*v);
}

void CustomizedAlertAnimation::animationDidStop(CAAnimation&, bool finished) {
    if (!finished) return;
    if (auto v = view()) v->removeFromSuperview();
}

}  // namespace application
