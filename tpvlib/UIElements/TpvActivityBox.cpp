#include "tpvlib/UIElements/TpvActivityBox.h"

#include <cmath>
#include <vector>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace tpvlib {
namespace {

using namespace platform::ui;

constexpr const char* kLoadingKey = "LOADING_NOTIFY_LOCAL_KEY";

bool nonEmpty(const TpvActivityBox::Message& m) { return m && !m->empty(); }

AffineTransform rotationFor(const TpvActivityBox::LandscapeTurns& turns) {
    switch (UIApplication::sharedApplication().statusBarOrientation()) {
        case UIInterfaceOrientation::PortraitUpsideDown:
            return AffineTransform::rotation(M_PI);
        case UIInterfaceOrientation::LandscapeLeft:
            return AffineTransform::rotation(turns.left);
        case UIInterfaceOrientation::LandscapeRight:
            return AffineTransform::rotation(turns.right);
        default:
            return AffineTransform::identity();
    }
}

}  // namespace

void TpvActivityBox::show(const std::shared_ptr<UIView>& owner, const Message& text) {
    setOwner(owner);
    draw(text);
}

void TpvActivityBox::setOwner(const std::shared_ptr<UIView>& owner) {
    owner_ = owner;
    if (owner) owner->setUserInteractionEnabled(false);
}

void TpvActivityBox::draw(const Message& text) {
    auto delegate = UIApplication::sharedApplication().delegate();
    std::shared_ptr<UIWindow> window = delegate ? delegate->window() : nullptr;
    if (!box_) {
        Point centre = window ? window->center() : Point{0, 0};
        box_ = UIView::create(Rect(centre.x - 60, centre.y - 60, 120, 120));
        box_->layer().setCornerRadius(6);
        box_->setBackgroundColor(UIColor::black().withAlpha(0.6));
    }
    Size box = box_->bounds().size;
    if (!spinner_) {
        spinner_ =
            std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
        Rect f = spinner_->frame();
        f.origin = Point{box.width / 2 - 18, box.height / 2 - (nonEmpty(text) ? 30 : 20)};
        spinner_->setFrame(f);
    }
    if (nonEmpty(text)) {
        if (!label_) {
            label_ = UILabel::create(Rect(0, 0, 100, 40));
            label_->setTextAlignment(TextAlignment::Center);
            label_->setBackgroundColor(UIColor::clear());
            label_->setFont(TpvCommonUtils::boldFontWithSize(13));
            label_->setTextColor(UIColor::whiteColor());
            label_->setNumberOfLines(2);
            label_->setLineBreakMode(LineBreakMode::WordWrap);
        }
        label_->setText(*text);
        // Centred in the space below the spinner.
        Rect spin = spinner_->frame();
        double below = box.height - spin.origin.y - spin.size.height;
        Size size = TpvCommonUtils::sizeForText(text, label_->font(), {box.width - 10, below},
                                                LineBreakMode::WordWrap);
        label_->setFrame(Rect((box.width - size.width) / 2,
                              spin.origin.y + spin.size.height + (below - size.height) / 2,
                              size.width, size.height));
    }
    // What a close still fading left in the box goes now: the box shows this show's own.
    for (const auto& left : std::vector<std::shared_ptr<UIView>>(box_->subviews())) {
        if (left != spinner_ && left != label_) {
            if (auto spinning = std::dynamic_pointer_cast<UIActivityIndicatorView>(left))
                spinning->stopAnimating();
            left->removeFromSuperview();
        }
    }
    spinner_->startAnimating();
    box_->addSubview(spinner_);
    if (nonEmpty(text)) box_->addSubview(label_);
    box_->setAlpha(0);
    box_->setTransform(rotationFor(turns_));
    if (window) {
        window->addSubview(box_);
        window->bringSubviewToFront(box_);
    }
    UIView::beginAnimations("showBusyBeeAnimation");
    UIView::setAnimationDuration(0.5);
    box_->setAlpha(1);
    UIView::commitAnimations();
    TpvCommonUtils::saveBoolValueToLocal(true, kLoadingKey);
}

void TpvActivityBox::closeIfOwnedBy(const platform::ui::UIView* owner) {
    if (owner && owner_.get() == owner) close();
}

void TpvActivityBox::close() {
    // The box fades out as one: its spinner keeps turning and its text stays until the fade
    // has ended, so no empty grey square is left over the screen meanwhile. The box forgets
    // them at once (the next show makes its own), and they leave it once it is transparent.
    std::shared_ptr<UIActivityIndicatorView> leavingSpinner;
    std::shared_ptr<UILabel> leavingLabel = label_;
    label_.reset();
    if (spinner_) {
        if (spinner_->isAnimating()) {
            leavingSpinner = spinner_;
            spinner_.reset();
        }
        if (owner_) {
            owner_->setUserInteractionEnabled(true);
            owner_.reset();
        }
        if (box_) {
            box_->setAlpha(1);
            auto box = box_;
            UIView::animateWithDuration(
                0.5, [box] { box->setAlpha(0); },
                [leavingSpinner, leavingLabel](bool) {
                    if (leavingSpinner) {
                        leavingSpinner->stopAnimating();
                        leavingSpinner->removeFromSuperview();
                    }
                    if (leavingLabel) {
                        leavingLabel->setText("");
                        leavingLabel->removeFromSuperview();
                    }
                });
            leavingLabel.reset();
        }
    }
    if (leavingLabel) {
        leavingLabel->setText("");
        leavingLabel->removeFromSuperview();
    }
    TpvCommonUtils::saveBoolValueToLocal(false, kLoadingKey);
}

bool TpvActivityBox::isAnimating() const { return spinner_ && spinner_->isAnimating(); }

void TpvActivityBox::followOrientation() {
    if (!isAnimating() || !box_) return;
    auto box = box_;
    AffineTransform turn = rotationFor(turns_);
    UIView::animateWithDuration(0.2, [box, turn] { box->setTransform(turn); });
}

}  // namespace tpvlib
