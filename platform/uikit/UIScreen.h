#pragma once
// UIScreen: the phone's screen. Its size and scale are the device profile's (a setting, see
// platform/services/Device.h): 320 x 568 points by default, 320 x 480 for a 3.5-inch phone.
// The status bar takes the top 20 points of the application frame while it is shown.

#include "platform/uikit/UIGeometry.h"

namespace platform::ui {

class UIScreen {
  public:
    static UIScreen& mainScreen();

    Rect bounds() const;
    // The bounds less the status bar when it is shown.
    Rect applicationFrame() const;
    double scale() const;
};

}  // namespace platform::ui
