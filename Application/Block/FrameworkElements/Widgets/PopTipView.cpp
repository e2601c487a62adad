#include "Application/Block/FrameworkElements/Widgets/PopTipView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

namespace {

// The balloon behind the message, drawn by its tip view.
class Balloon : public platform::ui::UIView {
  public:
    explicit Balloon(PopTipView& tip) : tip_(tip) {
        setBackgroundColor(platform::ui::UIColor::clear());
        setUserInteractionEnabled(false);
    }
    void drawRect(const platform::ui::Rect&) override { tip_.drawBalloon(); }

  private:
    PopTipView& tip_;
};

// The tips shown and not yet dismissed, whose targets are watched.
std::vector<std::weak_ptr<PopTipView>>& presentedTips() {
    static auto* tips = new std::vector<std::weak_ptr<PopTipView>>();
    return *tips;
}

}  // namespace

using platform::graphics::Font;
using platform::ui::Rect;
using platform::ui::UIColor;
using platform::ui::UIView;

std::shared_ptr<PopTipView> PopTipView::create(const std::string& message) {
    auto tip = std::make_shared<PopTipView>(message);
    // A view takes subviews only once a shared pointer owns it, so the balloon and the message
    // go in here rather than in the constructor.
    tip->addSubview(tip->balloon_);
    tip->addSubview(tip->label_);
    std::weak_ptr<PopTipView> weak = tip;
    tip->addTarget(
        weak,
        [weak](platform::ui::UIControl&) {
            if (auto self = weak.lock()) self->tapped();
        },
        platform::ui::UIControlEventTouchUpInside);
    return tip;
}

PopTipView::PopTipView(std::string message)
    : UIControl(Rect()), message_(std::move(message)), tipColor_(UIColor::black()) {
    setBackgroundColor(UIColor::clear());
    balloon_ = std::make_shared<Balloon>(*this);
    label_ = platform::ui::UILabel::create();
    label_->setFont(Font::systemFont(kFontSize));
    label_->setTextColor(UIColor::whiteColor());
    label_->setBackgroundColor(UIColor::clear());
    label_->setTextAlignment(platform::graphics::TextAlignment::Center);
    label_->setText(message_);
}

void PopTipView::setTipColor(UIColor color) {
    tipColor_ = color;
    balloon_->setNeedsDisplay();
}

void PopTipView::setTextColor(UIColor color) { label_->setTextColor(color); }

void PopTipView::presentPointingAtView(const std::shared_ptr<UIView>& target,
                                       const std::shared_ptr<UIView>& container, bool animated) {
    if (!target || !container) return;
    const Rect t = target->convertRectToView(target->bounds(), container.get());
    const auto text = tpvlib::TpvCommonUtils::sizeForText(message_, Font::systemFont(kFontSize));
    const double bodyW = std::ceil(text.width) + 2 * kHorizontalPadding;
    const double bodyH = std::ceil(text.height) + 2 * kVerticalPadding;
    const double W = container->bounds().size.width;
    // Above the target when the balloon fits there, else below it.
    pointsDown_ = t.origin.y - bodyH - kPointerSize >= container->bounds().origin.y;
    const double tipX = t.origin.x + t.size.width / 2;
    double x = tipX - bodyW / 2;
    x = std::clamp(x, kSideMargin, std::max(kSideMargin, W - kSideMargin - bodyW));
    const double y = pointsDown_ ? t.origin.y - bodyH - kPointerSize : t.origin.y + t.size.height;
    const Rect frame(x, y, bodyW, bodyH + kPointerSize);
    pointerX_ =
        std::clamp(tipX - x, kCornerRadius + kPointerSize,
                   std::max(kCornerRadius + kPointerSize, bodyW - kCornerRadius - kPointerSize));
    label_->setFrame(Rect(kHorizontalPadding, (pointsDown_ ? 0 : kPointerSize) + kVerticalPadding,
                          std::ceil(text.width), std::ceil(text.height)));
    container->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
    target_ = target;
    container_ = container;
    targetAt_ = t;
    static bool watching = false;
    if (!watching) {
        watching = true;
        platform::RunLoop::main().addTurnEndHandler([] { dismissMovedTips(); });
    }
    presentedTips().push_back(std::static_pointer_cast<PopTipView>(shared_from_this()));
    balloon_->setFrame(Rect(0, 0, frame.size.width, frame.size.height));
    balloon_->setNeedsDisplay();
    if (!animated) {
        setFrame(frame);
        setAlpha(1);
        return;
    }
    // Slide: from a few points short of the target; pop: from the arrow's tip, growing.
    Rect start = frame;
    if (animationStyle == AnimationStyle::Slide) {
        start.origin.y += pointsDown_ ? -10 : 10;
    } else {
        start = Rect(frame.origin.x + pointerX_, pointsDown_ ? frame.maxY() : frame.origin.y, 0, 0);
    }
    setFrame(start);
    setAlpha(0);
    std::weak_ptr<PopTipView> weak = std::static_pointer_cast<PopTipView>(shared_from_this());
    UIView::animateWithDuration(kAnimationDuration, [weak, frame] {
        if (auto self = weak.lock()) {
            self->setFrame(frame);
            self->setAlpha(1);
        }
    });
}

void PopTipView::dismissAnimated(bool animated) {
    if (dismissing_) return;
    dismissing_ = true;
    if (!animated) {
        removeFromSuperview();
        return;
    }
    std::weak_ptr<PopTipView> weak = std::static_pointer_cast<PopTipView>(shared_from_this());
    // The tip is kept alive by the animation until it has left its container.
    auto keep = std::static_pointer_cast<PopTipView>(shared_from_this());
    UIView::animateWithDuration(
        kAnimationDuration,
        [weak] {
            if (auto self = weak.lock()) self->setAlpha(0);
        },
        [keep](bool) { keep->removeFromSuperview(); });
}

bool PopTipView::targetInPlace() const {
    auto target = target_.lock();
    auto container = container_.lock();
    if (!target || !container || superview() != container) return false;
    // A target taken out of the container's tree has no place there any more.
    bool inside = false;
    for (auto v = target; v; v = v->superview()) {
        if (v == container) {
            inside = true;
            break;
        }
    }
    if (!inside) return false;
    const Rect now = target->convertRectToView(target->bounds(), container.get());
    const auto near = [](double a, double b) { return std::fabs(a - b) < 0.5; };
    return near(now.origin.x, targetAt_.origin.x) && near(now.origin.y, targetAt_.origin.y) &&
           near(now.size.width, targetAt_.size.width) &&
           near(now.size.height, targetAt_.size.height);
}

void PopTipView::dismissMovedTips() {
    auto& tips = presentedTips();
    std::vector<std::shared_ptr<PopTipView>> moved;
    tips.erase(std::remove_if(tips.begin(), tips.end(),
                              [&](const std::weak_ptr<PopTipView>& weak) {
                                  auto tip = weak.lock();
                                  // Gone already, or taken away by other means.
                                  if (!tip || tip->dismissing_ ||
                                      tip->superview() != tip->container_.lock())
                                      return true;
                                  if (tip->targetInPlace()) return false;
                                  moved.push_back(tip);
                                  return true;
                              }),
               tips.end());
    for (auto& tip : moved) {
        // At once: a tip fading where it stood would point at whatever moved under it.
        tip->dismissAnimated(false);
        if (auto d = tip->delegate.lock()) d->popTipViewTargetMoved(*tip);
    }
}

void PopTipView::tapped() {
    if (dismissing_) return;
    auto keep = std::static_pointer_cast<PopTipView>(shared_from_this());
    dismissAnimated(true);
    if (auto d = delegate.lock()) d->popTipViewWasDismissedByUser(*this);
}

void PopTipView::drawBalloon() {
    auto* context = platform::graphics::GraphicsContext::current();
    if (!context) return;
    const double W = balloon_->bounds().size.width;
    const double H = balloon_->bounds().size.height;
    if (W <= 0 || H <= kPointerSize) return;
    const Rect body(0, pointsDown_ ? 0 : kPointerSize, W, H - kPointerSize);
    context->saveState();
    context->setFillColor(tipColor_);
    context->beginPath();
    context->addRoundedRect(body, kCornerRadius);
    context->fillPath();
    context->beginPath();
    if (pointsDown_) {
        context->moveTo(pointerX_ - kPointerSize, body.maxY());
        context->addLineTo(pointerX_, H);
        context->addLineTo(pointerX_ + kPointerSize, body.maxY());
    } else {
        context->moveTo(pointerX_ - kPointerSize, kPointerSize);
        context->addLineTo(pointerX_, 0);
        context->addLineTo(pointerX_ + kPointerSize, kPointerSize);
    }
    context->closePath();
    context->fillPath();
    context->restoreState();
}

}  // namespace application
