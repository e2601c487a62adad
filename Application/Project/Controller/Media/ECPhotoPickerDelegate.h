#pragma once
// What a photo chooser tells the screen that wants a photo: the photo that was chosen.

#include "platform/uikit/UIImage.h"

namespace application {

class ECPhotoPickerDelegate {
  public:
    virtual ~ECPhotoPickerDelegate() = default;
    virtual void selectPhoto(const platform::ui::UIImagePtr& photo) = 0;
};

}  // namespace application
