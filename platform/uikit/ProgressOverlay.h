#pragma once
// ProgressOverlay: a spinner with a label in a dark rounded box, laid over a view while work
// runs. show() puts a new overlay on the view (fading in when animated); hideForView() takes
// the most recently shown overlay of that view away (fading out when animated, removed from
// the view when the fade ends). Several overlays may sit on one view; each hide removes one.
//
// Main thread, except setLabelText(): work running elsewhere may change the label, and the
// change is carried to the main queue.

#include <memory>
#include <string>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {

class UIActivityIndicatorView;
class UILabel;

class ProgressOverlay : public UIView {
  public:
    static constexpr double kFadeDuration = 0.3;

    explicit ProgressOverlay(const Rect& frame);
    ~ProgressOverlay() override;

    // A new overlay covering the view's bounds, on top of its subviews.
    static std::shared_ptr<ProgressOverlay> show(const std::shared_ptr<UIView>& view,
                                                 bool animated);
    // Hides the newest overlay of the view that is not already going; false when there is none.
    static bool hideForView(const std::shared_ptr<UIView>& view, bool animated);
    // The overlays on the view that are not hiding, oldest first.
    static std::vector<std::shared_ptr<ProgressOverlay>> overlaysForView(const UIView& view);

    void hide(bool animated);
    bool isHiding() const { return hiding_; }

    std::string labelText() const;
    void setLabelText(const std::string& text);
    UIFont labelFont() const;
    void setLabelFont(const UIFont& font);
    // Space between the box's edge and its content.
    double margin() const { return margin_; }
    void setMargin(double margin);

    void layoutSubviews() override;

  private:
    void build();

    std::shared_ptr<UIView> box_;
    std::shared_ptr<UIActivityIndicatorView> spinner_;
    std::shared_ptr<UILabel> label_;
    double margin_ = 20;
    bool hiding_ = false;
};

}  // namespace platform::ui
