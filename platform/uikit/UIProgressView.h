#pragma once
// UIProgressView: a bar filled to progress (0 to 1).

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {

enum class UIProgressViewStyle { Default = 0, Bar = 1 };

class UIProgressView : public UIView {
  public:
    explicit UIProgressView(UIProgressViewStyle style = UIProgressViewStyle::Default);

    UIProgressViewStyle progressViewStyle() const { return style_; }
    void setProgressViewStyle(UIProgressViewStyle s) { style_ = s; }
    double progress() const { return progress_; }
    void setProgress(double p, bool animated = false);
    const std::optional<UIColor>& progressTintColor() const { return progressTint_; }
    void setProgressTintColor(std::optional<UIColor> c) { progressTint_ = std::move(c); }
    const std::optional<UIColor>& trackTintColor() const { return trackTint_; }
    void setTrackTintColor(std::optional<UIColor> c) { trackTint_ = std::move(c); }
    const UIImagePtr& progressImage() const { return progressImage_; }
    void setProgressImage(UIImagePtr i) { progressImage_ = std::move(i); }
    const UIImagePtr& trackImage() const { return trackImage_; }
    void setTrackImage(UIImagePtr i) { trackImage_ = std::move(i); }

    Size sizeThatFits(const Size& size) const override { return {size.width, 9}; }
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;

  private:
    UIProgressViewStyle style_;
    double progress_ = 0;
    std::optional<UIColor> progressTint_;
    std::optional<UIColor> trackTint_;
    UIImagePtr progressImage_;
    UIImagePtr trackImage_;
};

}  // namespace platform::ui
