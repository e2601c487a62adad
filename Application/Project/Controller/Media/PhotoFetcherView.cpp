/*
 * Shows a strip with one button that is either an "add photo" placeholder or the chosen photo.
 * create stores the target and the action, and build lays out the button and leaves it in the
 * placeholder state. applySelectedPhoto switches between the two states, and a tap runs the stored
 * action while the target is alive. Both states set the same button properties, so a property
 * changed in one has to be reset in the other.
 */
#include "Application/Project/Controller/Media/PhotoFetcherView.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace {

constexpr double kDimmed = 0.7;
// Centred button content moves by half the difference between opposite insets: in UIKit terms the
// title goes (10 + 100) / 2 = 55 points down and 77 / 2 = 38.5 to the left.
constexpr EdgeInsets kAddPhotoTitleInsets{10, -77, -100, 0};

// Black that fades from 0.2 at one end to nothing in the middle and back to 0.2, so the colours
// darken the edges and leave the centre clear.
std::vector<UIColor> vignetteColors() {
    std::vector<UIColor> colors;
    for (double alpha : {0.2, 0.15, 0.1, 0.05, 0.01, 0.0, 0.01, 0.05, 0.1, 0.15, 0.2})
        colors.push_back(UIColor(0, 0, 0, alpha));
    return colors;
}

}  // namespace

PhotoFetcherView::PhotoFetcherView(const Rect& frame) : UIView(frame) {}

PhotoFetcherView::~PhotoFetcherView() { shadowPath.reset(); }

std::shared_ptr<PhotoFetcherView> PhotoFetcherView::create(const Rect& frame,
                                                           std::weak_ptr<const void> target,
                                                           std::function<void()> action,
                                                           bool userInteractionEnabled) {
    auto strip = std::make_shared<PhotoFetcherView>(frame);
    strip->target = std::move(target);
    strip->photoManagementAction = std::move(action);
    // Comes last because build takes a weak reference to the strip, which must already be owned by
    // a shared_ptr.
    strip->build(userInteractionEnabled);
    return strip;
}

// The left inset differs by one point for one language setting; the other three are fixed.
EdgeInsets PhotoFetcherView::imageEdgeInsets() {
    return EdgeInsets{-160, TpvCommonUtils::currentLanguage() == 2 ? 66.0 : 65.0, -118, -10};
}

void PhotoFetcherView::initShadowPath(const Rect& rect) { shadowPath = rect; }

void PhotoFetcherView::build(bool userInteractionEnabled) {
    const double W = frame().size.width;
    setBackgroundColor(UIColor::pattern(imageNamed("background.png")));

    photoButton = UIButton::buttonWithType(UIButtonType::Custom);
    photoButton->setUserInteractionEnabled(userInteractionEnabled);
    photoButton->setFrame(Rect((W - kButtonSide) / 2, 10, kButtonSide, kButtonSide));
    photoButton->layer().setBorderWidth(1.0);
    photoButton->layer().setBorderColor(UIColor::whiteColor());
    // Taken after the button's frame is set, because the shadow follows the button's bounds.
    // applySelectedPhoto uses the stored rectangle later.
    initShadowPath(photoButton->bounds());

    // Inset by one point on each side so that the vignettes don't cover the one-point border.
    const Rect inner(1, 1, kButtonSide - 2, kButtonSide - 2);
    verticalVignette = std::make_shared<VignetteLayer>();
    verticalVignette->setFrame(inner);
    verticalVignette->colors = vignetteColors();
    horizontalVignette = std::make_shared<VignetteLayer>();
    horizontalVignette->setFrame(inner);
    horizontalVignette->colors = vignetteColors();
    // From the middle of the left edge to the middle of the right edge, so this layer shades the
    // sides. The other layer keeps its default direction.
    horizontalVignette->startPoint = Point(0, 0.5);
    horizontalVignette->endPoint = Point(1, 0.5);
    photoButton->layer().addSublayer(verticalVignette);
    photoButton->layer().addSublayer(horizontalVignette);

    photoButton->titleLabel()->setFont(TpvCommonUtils::boldFontWithSize(25));
    photoButton->setTitleColor(UIColor::fromRGB8(126, 126, 126), UIControlStateNormal);
    photoButton->setTitleColor(UIColor::fromRGB8(60, 60, 60), UIControlStateHighlighted);
    showAddPhoto();
    // Held weakly because the strip owns the button that keeps this handler; a strong reference
    // would form a cycle.
    std::weak_ptr<PhotoFetcherView> weak = sharedAs<PhotoFetcherView>();
    photoButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->addOrRemovePhoto();
        },
        UIControlEventTouchUpInside);
    addSubview(photoButton);
}

// Also undoes what applySelectedPhoto did. The shadow colour is not reset, as a shadow of opacity
// 0 can't be seen.
void PhotoFetcherView::showAddPhoto() {
    photoButton->setImage(imageNamed("addPhoto.png"), UIControlStateNormal);
    photoButton->setImageEdgeInsets(imageEdgeInsets());
    photoButton->setTitle(tpvlib::TpvTextPool::textForKey("addPhotoTitle"), UIControlStateNormal);
    photoButton->setTitleEdgeInsets(kAddPhotoTitleInsets);
    photoButton->setAlpha(kDimmed);
    photoButton->layer().setMasksToBounds(true);
    photoButton->layer().setShadowOffset(Size(0, 0));
    photoButton->layer().setShadowOpacity(0);
    photoButton->layer().setShadowPath(std::nullopt);
}

// A null photo means the photo was removed and brings the placeholder back. It needs the button,
// so build must have run.
void PhotoFetcherView::applySelectedPhoto(const UIImagePtr& photo) {
    if (!photo) {
        showAddPhoto();
        return;
    }
    photoButton->setImage(photo, UIControlStateNormal);
    // The placeholder's insets would push the photo out of place, so both are cleared.
    photoButton->setImageEdgeInsets(EdgeInsets{});
    photoButton->setTitleEdgeInsets(EdgeInsets{});
    photoButton->setTitle(std::nullopt, UIControlStateNormal);
    photoButton->setAlpha(1.0);
    photoButton->layer().setShadowColor(UIColor::white(1.0 / 3.0));
    photoButton->layer().setShadowOffset(Size(5, 5));
    photoButton->layer().setShadowOpacity(0.8);
    photoButton->layer().setShadowPath(shadowPath);
    // The shadow falls outside the button's bounds, and masking would cut it off.
    photoButton->layer().setMasksToBounds(false);
}

// target is used just as a sign of life: once its owner has gone, a tap does nothing, which keeps
// the action from running on behalf of a destroyed object.
void PhotoFetcherView::addOrRemovePhoto() {
    if (target.expired() || !photoManagementAction) return;
    photoManagementAction();
}

}  // namespace application
