#include "Application/Block/FrameworkElements/Widgets/ToggleView.h"

#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/ToggleBase.h"
#include "Application/Block/FrameworkElements/Widgets/ToggleButton.h"
#include "Application/Block/FrameworkElements/Widgets/ToggleViewDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"

using namespace platform::ui;

namespace application {

ToggleView::ToggleView(const Rect& frame, int viewType) : UIView(frame), viewType_(viewType) {
    setBackgroundColor(UIColor::clear());
}

ToggleView::~ToggleView() = default;

std::shared_ptr<ToggleView> ToggleView::create(const Rect& frame, int viewType, int baseType,
                                               int buttonType) {
    auto toggle = std::make_shared<ToggleView>(frame, viewType);
    toggle->build(baseType, buttonType);
    return toggle;
}

void ToggleView::build(int baseType, int buttonType) {
    auto background = std::make_shared<UIImageView>(imageNamed("background.png"));
    background->setAccessibilityIdentifier("background.png");
    background->sizeToFit();
    addSubview(background);

    const Size size = bounds().size;
    toggleBase_ = std::make_shared<ToggleBase>(imageNamed("toggle_base.png"), baseType);
    toggleBase_->sizeToFit();
    toggleBase_->setCenter(Point{size.width / 2, size.height / 2});
    toggleBase_->setUserInteractionEnabled(true);
    toggleButton_ = std::make_shared<ToggleButton>(imageNamed("toggle_button.png"), buttonType);
    toggleButton_->sizeToFit();
    toggleButton_->setUserInteractionEnabled(true);

    const Rect track = toggleBase_->frame();
    const double knobWidth = toggleButton_->frame().size.width;
    baseView_ = UIView::create(Rect(track.origin.x + knobWidth / 2, track.origin.y,
                                    track.size.width - knobWidth, track.size.height));
    baseView_->setUserInteractionEnabled(false);
    addSubview(baseView_);
    leftEdge_ = track.origin.x + knobWidth / 2;
    rightEdge_ = track.origin.x + track.size.width - knobWidth / 2;
    toggleButton_->setCenter(Point{leftEdge_, size.height / 2});

    std::weak_ptr<ToggleView> weak = std::static_pointer_cast<ToggleView>(shared_from_this());
    if (viewType_ == 0) {
        auto makeSide = [&](const char* on, const char* off, double centreX, bool left) {
            auto button = UIButton::buttonWithType(UIButtonType::Custom);
            button->setFrame(Rect(0, 0, kSideButtonSize, kSideButtonSize));
            button->setImage(imageNamed(on), UIControlStateNormal);
            button->setImage(imageNamed(off), UIControlStateSelected);
            button->addTarget(
                weak,
                [weak, left](UIControl&) {
                    auto self = weak.lock();
                    if (!self) return;
                    if (left) {
                        self->onLeftButton();
                    } else {
                        self->onRightButton();
                    }
                },
                UIControlEventTouchUpInside);
            button->setCenter(Point{centreX, track.midY()});
            addSubview(button);
            return button;
        };
        leftButton_ = makeSide("left_button_on.png", "left_button_off.png",
                               leftEdge_ - kSideButtonSize, true);
        rightButton_ = makeSide("right_button_on.png", "right_button_off.png",
                                rightEdge_ + kSideButtonSize, false);
        leftButton_->setSelected(true);
        rightButton_->setSelected(false);
    }

    addSubview(toggleBase_);
    addSubview(toggleButton_);
    toggleButton_->addGestureRecognizer(
        std::make_shared<UIPanGestureRecognizer>(weak, [weak](UIGestureRecognizer& r) {
            if (auto self = weak.lock()) self->handlePanGesture(r);
        }));
    toggleButton_->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(weak, [weak](UIGestureRecognizer& r) {
            if (auto self = weak.lock()) self->handleButtonTapGesture(r);
        }));
    toggleBase_->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(weak, [weak](UIGestureRecognizer& r) {
            if (auto self = weak.lock()) self->handleBaseTapGesture(r);
        }));
}

void ToggleView::moveKnobTo(double x) {
    toggleButton_->setCenter(Point{x, toggleButton_->center().y});
}

void ToggleView::settleLeft() {
    toggleBase_->selectedLeftToggleBase();
    toggleButton_->selectedLeftToggleButton();
    if (auto d = toggleDelegate()) d->selectLeftButton();
}

void ToggleView::settleRight() {
    toggleBase_->selectedRightToggleBase();
    toggleButton_->selectedRightToggleButton();
    if (auto d = toggleDelegate()) d->selectRightButton();
}

void ToggleView::onLeftButton() {
    std::weak_ptr<ToggleView> weak = std::static_pointer_cast<ToggleView>(shared_from_this());
    const double y = bounds().size.height / 2;
    UIView::animateWithDuration(kSlideDuration, [weak, y] {
        if (auto self = weak.lock()) self->toggleButton_->setCenter(Point{self->leftEdge_, y});
    });
    if (viewType_ == 0 && leftButton_ && rightButton_) {
        leftButton_->setSelected(true);
        rightButton_->setSelected(false);
    }
    settleLeft();
}

void ToggleView::onRightButton() {
    std::weak_ptr<ToggleView> weak = std::static_pointer_cast<ToggleView>(shared_from_this());
    const double y = bounds().size.height / 2;
    UIView::animateWithDuration(kSlideDuration, [weak, y] {
        if (auto self = weak.lock()) self->toggleButton_->setCenter(Point{self->rightEdge_, y});
    });
    if (viewType_ == 0 && leftButton_ && rightButton_) {
        leftButton_->setSelected(false);
        rightButton_->setSelected(true);
    }
    settleRight();
}

void ToggleView::setSelectedButton(int side) {
    if (side == 0) {
        onLeftButton();
    } else if (side == 1) {
        onRightButton();
    }
}

void ToggleView::slideTo(bool right) {
    std::weak_ptr<ToggleView> weak = std::static_pointer_cast<ToggleView>(shared_from_this());
    UIView::animateWithDuration(
        kSlideDuration,
        [weak, right] {
            if (auto self = weak.lock())
                self->moveKnobTo(right ? self->rightEdge_ : self->leftEdge_);
        },
        [weak, right](bool) {
            auto self = weak.lock();
            if (!self) return;
            if (right) {
                self->settleRight();
            } else {
                self->settleLeft();
            }
        });
}

void ToggleView::setTogglePosition(double t, bool ended) {
    if (!ended) {
        if (t == 0) {
            moveKnobTo(leftEdge_);
        } else if (t == 1) {
            moveKnobTo(rightEdge_);
        } else {
            Rect base = baseView_->frame();
            moveKnobTo(base.origin.x + t * base.size.width);
        }
        return;
    }
    if (t == 0) {
        moveKnobTo(leftEdge_);
        settleLeft();
    } else if (t == 1) {
        moveKnobTo(rightEdge_);
        settleRight();
    } else if (t > 0 && t < 0.5) {
        slideTo(false);
    } else if (t >= 0.5 && t < 1) {
        slideTo(true);
    }
}

void ToggleView::handlePanGesture(UIGestureRecognizer& recognizer) {
    const double width = baseView_->bounds().size.width;
    double t = recognizer.locationInView(baseView_.get()).x / width;
    switch (recognizer.state()) {
        case UIGestureRecognizerState::Began:
        case UIGestureRecognizerState::Changed:
            if (t > 0 && t < 1) setTogglePosition(t, false);
            break;
        case UIGestureRecognizerState::Ended:
            if (std::isnan(t)) return;
            if (t >= 1) t = 1;
            if (t <= 0) t = 0;
            setTogglePosition(t, true);
            break;
        default:
            break;
    }
}

void ToggleView::handleTap(UIGestureRecognizer& recognizer) {
    if (recognizer.state() != UIGestureRecognizerState::Ended) return;
    const double x = toggleButton_->center().x;
    if (x == rightEdge_) {
        slideTo(false);
    } else if (x == leftEdge_) {
        slideTo(true);
    }
}

void ToggleView::handleButtonTapGesture(UIGestureRecognizer& recognizer) { handleTap(recognizer); }

void ToggleView::handleBaseTapGesture(UIGestureRecognizer& recognizer) { handleTap(recognizer); }

}  // namespace application
