#pragma once
// ToggleButton: the knob of the two-way toggle. A knob of type 1 shows the app's left or right
// knob picture for the side chosen; any other type keeps the picture it was made with.
// The picture's name stays on the view (its accessibility identifier), also when the bundle
// lacks the picture and nothing is drawn.

#include <memory>
#include <string>

#include "platform/uikit/UIImageView.h"

namespace application {

class ToggleButton : public platform::ui::UIImageView {
  public:
    static constexpr const char* kLeftImage = "toggle_button_l.png";
    static constexpr const char* kRightImage = "toggle_button_r.png";

    ToggleButton(platform::ui::UIImagePtr image, int buttonType);

    int buttonType() const { return buttonType_; }
    void setButtonType(int type) { buttonType_ = type; }
    void selectedLeftToggleButton();
    void selectedRightToggleButton();

  private:
    void showPicture(const std::string& name);
    int buttonType_ = 0;
};

}  // namespace application
