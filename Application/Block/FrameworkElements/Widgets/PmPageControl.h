#pragma once
// PmPageControl: a page control whose dots are the app's pictures: one for the current page
// (setImagePageStateHighlighted) and one for the others (setImagePageStateNormal). Dots that are
// picture views show the picture at its own size; plain dot views are filled with it as a
// pattern. Until a picture is set the dots keep the system's look.

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIPageControl.h"

namespace application {

class PmPageControl : public platform::ui::UIPageControl {
  public:
    using UIPageControl::UIPageControl;

    void setImagePageStateNormal(platform::ui::UIImagePtr image);
    void setImagePageStateHighlighted(platform::ui::UIImagePtr image);
    const platform::ui::UIImagePtr& imagePageStateNormal() const { return normal_; }
    const platform::ui::UIImagePtr& imagePageStateHighlighted() const { return highlighted_; }

    void setCurrentPage(int page);
    // 7 points a page plus 20, at the control's own height.
    platform::ui::Size sizeForNumberOfPages(int pages) const;
    platform::ui::Size sizeThatFits(const platform::ui::Size& size) const override;

    void updateDots();
    // The system lays the dots out again (and repaints them its way); the pictures go back on.
    void layoutSubviews() override;

  protected:
    void endTrackingWithTouch(platform::ui::UITouch& touch,
                              const platform::ui::UIEvent& event) override;

  private:
    platform::ui::UIImagePtr normal_;
    platform::ui::UIImagePtr highlighted_;
};

}  // namespace application
