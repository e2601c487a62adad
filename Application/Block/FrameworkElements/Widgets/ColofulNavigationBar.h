#pragma once
// ColofulNavigationBar: a navigation bar painted with one picture stretched over the whole
// bar. Without a picture the bar draws nothing of its own.

#include <optional>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"

namespace application {

class ColofulNavigationBar : public platform::ui::UINavigationBar {
  public:
    using UINavigationBar::UINavigationBar;

    // Kept for callers; the bar's look comes from its picture alone.
    const std::optional<platform::ui::UIColor>& barColor() const { return barColor_; }
    void setBarColor(std::optional<platform::ui::UIColor> color) { barColor_ = std::move(color); }
    const platform::ui::UIImagePtr& barImage() const { return barImage_; }
    void setBarImage(platform::ui::UIImagePtr image) { barImage_ = std::move(image); }

    // Keeps the picture and asks for a redraw.
    void changeBarImage(platform::ui::UIImagePtr image);
    void drawRect(const platform::ui::Rect& rect) override;

  private:
    std::optional<platform::ui::UIColor> barColor_;
    platform::ui::UIImagePtr barImage_;
};

}  // namespace application
