#include "Application/Block/FrameworkElements/Widgets/ToggleButton.h"

#include "platform/uikit/UIImageNamed.h"

using namespace platform::ui;

namespace application {

ToggleButton::ToggleButton(UIImagePtr image, int buttonType)
    : UIImageView(std::move(image)), buttonType_(buttonType) {
    if (buttonType_ == 1) showPicture(kLeftImage);
}

void ToggleButton::showPicture(const std::string& name) {
    setAccessibilityIdentifier(name);
    setImage(imageNamed(name));
}

void ToggleButton::selectedLeftToggleButton() {
    if (buttonType_ == 1) showPicture(kLeftImage);
}

void ToggleButton::selectedRightToggleButton() {
    if (buttonType_ == 1) showPicture(kRightImage);
}

}  // namespace application
