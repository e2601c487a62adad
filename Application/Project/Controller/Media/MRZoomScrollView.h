#pragma once
// MRZoomScrollView: a self-contained zooming scroll view for one picture: its picture view is
// two and a half times the application frame, starts zoomed out to fit the width, and a double
// tap zooms in by half again around the tapped point. It is its own delegate. Main thread only;
// create with create().

#include <memory>

#include "platform/uikit/UIScrollView.h"

namespace platform::ui {
class UIImageView;
class UITapGestureRecognizer;
}  // namespace platform::ui

namespace application {

class MRZoomScrollView : public platform::ui::UIScrollView,
                         public platform::ui::UIScrollViewDelegate {
  public:
    static constexpr double kPictureFactor = 2.5;
    static constexpr double kDoubleTapFactor = 1.5;

    explicit MRZoomScrollView(const platform::ui::Rect& frame);
    // initWithFrame:
    static std::shared_ptr<MRZoomScrollView> create(const platform::ui::Rect& frame);

    void initImageView();
    void handleDoubleTap(platform::ui::UITapGestureRecognizer& recognizer);
    platform::ui::Rect zoomRectForScale(double scale, platform::ui::Point center) const;

    std::shared_ptr<platform::ui::UIView> viewForZoomingInScrollView(
        platform::ui::UIScrollView&) override;
    void scrollViewDidEndZooming(platform::ui::UIScrollView& scrollView, platform::ui::UIView* view,
                                 double scale) override;

    const std::shared_ptr<platform::ui::UIImageView>& imageView() const { return imageView_; }
    void setImageView(std::shared_ptr<platform::ui::UIImageView> view);

  private:
    std::shared_ptr<platform::ui::UIImageView> imageView_;
};

}  // namespace application
