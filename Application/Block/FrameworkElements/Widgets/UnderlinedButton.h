#pragma once
// UnderlinedButton: a button whose title is underlined in the title's own colour.

#include <memory>

#include "platform/uikit/UIButton.h"

namespace application {

class UnderlinedButton : public platform::ui::UIButton {
  public:
    using UIButton::UIButton;
    static std::shared_ptr<UnderlinedButton> create(const platform::ui::Rect& frame);

    void drawRect(const platform::ui::Rect& rect) override;
    // Where the underline goes, in the button's coordinates: from the title's left to its
    // right edge, just under its lowest descent.
    platform::ui::Point underlineStart();
    platform::ui::Point underlineEnd();
};

}  // namespace application
