#pragma once
// UIScreen: the phone's screen. Its size is a setting: 320 x 480 points (3.5-inch) by default,
// 320 x 568 for a 4-inch phone; scale 2. The status bar takes the top 20 points of the
// application frame while it is shown.

#include <memory>

#include "platform/uikit/UIGeometry.h"

namespace platform::ui {

class UIScreen {
  public:
    static UIScreen& mainScreen();

    Rect bounds() const { return Rect(0, 0, size_.width, size_.height); }
    // The bounds less the status bar when it is shown.
    Rect applicationFrame() const;
    double scale() const { return scale_; }

    // Settings.
    void setSize(Size size) { size_ = size; }
    void setScale(double scale) { scale_ = scale; }
    static constexpr Size kSize35Inch{320, 480};
    static constexpr Size kSize4Inch{320, 568};

  private:
    Size size_ = kSize35Inch;
    double scale_ = 2.0;
};

}  // namespace platform::ui
