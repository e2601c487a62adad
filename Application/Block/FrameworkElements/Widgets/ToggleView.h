#pragma once
// ToggleView: a two-way switch drawn with pictures: a knob sliding along a track between a
// left and a right end, with a left and a right side button when the view type is 0. The knob
// is dragged, flipped by a tap on the knob or the track, or sent to a side by a side button.
//
// Reports: the side buttons report at once (their slide still runs); a drag or tap reports
// when its 0.1 s slide completes, or at once when released exactly at an end. A drag that is
// cancelled leaves the knob where it was, and taps do nothing until it is settled again.
// The delegate is not owned. Main thread only.

#include <memory>

#include "platform/uikit/UIView.h"

namespace platform::ui {
class UIButton;
class UIControl;
class UIGestureRecognizer;
}  // namespace platform::ui

namespace application {

class ToggleBase;
class ToggleButton;
class ToggleViewDelegate;

class ToggleView : public platform::ui::UIView {
  public:
    static constexpr double kSlideDuration = 0.1;
    static constexpr double kSideButtonSize = 72;

    // Made with the knob at the left end and the left side chosen.
    static std::shared_ptr<ToggleView> create(const platform::ui::Rect& frame, int viewType,
                                              int baseType, int buttonType);
    ToggleView(const platform::ui::Rect& frame, int viewType);
    ~ToggleView() override;

    void onLeftButton();
    void onRightButton();
    // 0 left, 1 right; anything else does nothing.
    void setSelectedButton(int side);
    void handlePanGesture(platform::ui::UIGestureRecognizer& recognizer);
    void handleButtonTapGesture(platform::ui::UIGestureRecognizer& recognizer);
    void handleBaseTapGesture(platform::ui::UIGestureRecognizer& recognizer);
    void setTogglePosition(double t, bool ended);

    std::shared_ptr<ToggleViewDelegate> toggleDelegate() const { return toggleDelegate_.lock(); }
    void setToggleDelegate(std::weak_ptr<ToggleViewDelegate> d) { toggleDelegate_ = std::move(d); }
    int viewType() const { return viewType_; }
    void setViewType(int type) { viewType_ = type; }

    const std::shared_ptr<ToggleBase>& toggleBase() const { return toggleBase_; }
    const std::shared_ptr<ToggleButton>& toggleButton() const { return toggleButton_; }
    const std::shared_ptr<platform::ui::UIView>& baseView() const { return baseView_; }
    double leftEdge() const { return leftEdge_; }
    double rightEdge() const { return rightEdge_; }
    const std::shared_ptr<platform::ui::UIButton>& leftButton() const { return leftButton_; }
    const std::shared_ptr<platform::ui::UIButton>& rightButton() const { return rightButton_; }

  private:
    void build(int baseType, int buttonType);
    void moveKnobTo(double x);
    // Slides the knob to an end and reports that side once the slide has completed.
    void slideTo(bool right);
    void settleLeft();
    void settleRight();
    void handleTap(platform::ui::UIGestureRecognizer& recognizer);

    std::weak_ptr<ToggleViewDelegate> toggleDelegate_;
    int viewType_ = 0;
    std::shared_ptr<ToggleBase> toggleBase_;
    std::shared_ptr<ToggleButton> toggleButton_;
    std::shared_ptr<platform::ui::UIView> baseView_;
    double leftEdge_ = 0;
    double rightEdge_ = 0;
    std::shared_ptr<platform::ui::UIButton> leftButton_;
    std::shared_ptr<platform::ui::UIButton> rightButton_;
};

}  // namespace application
