#pragma once
// What the photo overlay tells the screen that opened it: the accepted photo (for the overlay
// kinds that hand it back), that the picker has gone, and, optionally, that the album was
// browsed inside the picker, so the status bar now shows and the opener moves its views down.

#include "platform/uikit/UIImage.h"

namespace application {

class ECPhotoPickerOverlayDelegate {
  public:
    virtual ~ECPhotoPickerOverlayDelegate() = default;
    // The accepted photo, just before the overlay closes.
    virtual void didTakePhoto(const platform::ui::UIImagePtr& photo) = 0;
    // The overlay has dismissed the picker; the opener lets go of the overlay here.
    virtual void didFinishWithCamera() = 0;
    virtual bool implementsAdjustUIAfterUserBrowseAlbumInImagePicker() const { return false; }
    virtual void adjustUIAfterUserBrowseAlbumInImagePicker() {}
};

}  // namespace application
