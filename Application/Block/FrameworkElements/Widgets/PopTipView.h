#pragma once
// PopTipView: a small rounded balloon with a one-line message and an arrow that points at a
// view. It stands above its target when the container has room there, below it otherwise, and
// is kept inside the container's width. A tap on the balloon dismisses it and tells the
// delegate (popTipViewWasDismissedByUser); dismissAnimated() from code tells nobody.
//
// It comes in either sliding a few points towards its target or popping up from its centre,
// fading in both ways; it fades out when dismissed and leaves its container once faded.
// Like the phone's edit menu it does not follow its target: when the target moves in the
// container (a list scrolls or moves under it), the tip goes at once, with no fade, and tells
// the delegate (popTipViewTargetMoved), so no picture shows it pointing at something else.
//
// Main thread only; create with create() (the constructor alone makes a tip without its balloon
// and message).

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIControl.h"

namespace platform::ui {
class UILabel;
}

namespace application {

class PopTipView;

class PopTipViewDelegate {
  public:
    virtual ~PopTipViewDelegate() = default;
    virtual void popTipViewWasDismissedByUser(PopTipView& popTipView) = 0;
    // The tip went away because its target moved in its container (the list under it
    // scrolled or moved); nobody tapped it.
    virtual void popTipViewTargetMoved(PopTipView& /*popTipView*/) {}
};

class PopTipView : public platform::ui::UIControl {
  public:
    enum class AnimationStyle { Slide, Pop };

    static constexpr double kFontSize = 15;
    static constexpr double kCornerRadius = 8;
    static constexpr double kPointerSize = 8;
    static constexpr double kHorizontalPadding = 12;
    static constexpr double kVerticalPadding = 6;
    static constexpr double kSideMargin = 2;
    static constexpr double kAnimationDuration = 0.2;

    static std::shared_ptr<PopTipView> create(const std::string& message);
    explicit PopTipView(std::string message);

    const std::string& message() const { return message_; }
    // The balloon's fill and the message's colour.
    void setTipColor(platform::ui::UIColor color);
    const platform::ui::UIColor& tipColor() const { return tipColor_; }
    void setTextColor(platform::ui::UIColor color);
    AnimationStyle animationStyle = AnimationStyle::Slide;
    std::weak_ptr<PopTipViewDelegate> delegate;

    // Places the balloon in the container, pointing at the target (which must be in the
    // container's tree), and shows it.
    void presentPointingAtView(const std::shared_ptr<platform::ui::UIView>& target,
                               const std::shared_ptr<platform::ui::UIView>& container,
                               bool animated);
    void dismissAnimated(bool animated);

    // Whether the arrow points down (the balloon stands above its target).
    bool pointsDown() const { return pointsDown_; }
    // Where the arrow's tip is, in the balloon's coordinates.
    double pointerX() const { return pointerX_; }
    const std::shared_ptr<platform::ui::UILabel>& messageLabel() const { return label_; }

    std::string displayedText() const override { return message_; }
    // Fills the balloon and its arrow (drawn by the view behind the message).
    void drawBalloon();

  private:
    void tapped();
    // Whether the target still stands where the tip was presented at it.
    bool targetInPlace() const;
    // Fades out every presented tip whose target moved (checked as each run-loop turn ends).
    static void dismissMovedTips();

    std::weak_ptr<platform::ui::UIView> target_;
    std::weak_ptr<platform::ui::UIView> container_;
    platform::ui::Rect targetAt_;

    std::string message_;
    platform::ui::UIColor tipColor_;
    std::shared_ptr<platform::ui::UIView> balloon_;
    std::shared_ptr<platform::ui::UILabel> label_;
    bool pointsDown_ = true;
    double pointerX_ = 0;
    bool dismissing_ = false;
};

}  // namespace application
