#include "Application/Block/FrameworkElements/Widgets/ToggleBase.h"

#include "platform/uikit/UIImageNamed.h"

using namespace platform::ui;

namespace application {

ToggleBase::ToggleBase(UIImagePtr image, int baseType)
    : UIImageView(std::move(image)), baseType_(baseType) {
    if (baseType_ == 1) showPicture(kLeftImage);
}

void ToggleBase::showPicture(const std::string& name) {
    setAccessibilityIdentifier(name);
    setImage(imageNamed(name));
}

void ToggleBase::selectedLeftToggleBase() {
    if (baseType_ == 1) showPicture(kLeftImage);
}

void ToggleBase::selectedRightToggleBase() {
    if (baseType_ == 1) showPicture(kRightImage);
}

}  // namespace application
