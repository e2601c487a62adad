#pragma once
// UIImagePickerController: the platform's picture picker, presented modally by a screen that
// wants a photo. A person picks a picture (or cancels) and the delegate hears about it; the
// delegate dismisses the picker itself, as on the phone.
//
// Sources: the photo library and the saved-photos album are always available; the camera only
// where one has been declared available (setCameraAvailable; there is no capture here, so by
// default a machine has none). A picker on a source that is not available shows nothing.
//
// Who plays the person: a chooser installed with setChooser runs when the picker appears on an
// album source (the desktop window installs a file chooser for picture files); without one the
// picker waits for pick() or cancel(), which tests call.
//
// Results: the original picture always; with allowsEditing, the edited picture too (there is
// no editor here, so it is the original); the reference URL names the picked file.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"

namespace platform::ui {

class UIImagePickerController;

enum class UIImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

inline constexpr const char* UIImagePickerControllerOriginalImage =
    "UIImagePickerControllerOriginalImage";
inline constexpr const char* UIImagePickerControllerEditedImage =
    "UIImagePickerControllerEditedImage";
inline constexpr const char* UIImagePickerControllerReferenceURL =
    "UIImagePickerControllerReferenceURL";
inline constexpr const char* UIImagePickerControllerMediaType = "UIImagePickerControllerMediaType";

// What a pick hands the delegate (the info dictionary's entries; null where absent).
struct UIImagePickerMediaInfo {
    UIImagePtr originalImage;
    UIImagePtr editedImage;
    std::string referenceURL;
    std::string mediaType = "public.image";
};

class UIImagePickerControllerDelegate {
  public:
    virtual ~UIImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(
        UIImagePickerController&, const UIImagePickerMediaInfo& /*info*/) {}
    virtual void imagePickerControllerDidCancel(UIImagePickerController&) {}
};

class UIImagePickerController : public UINavigationController {
  public:
    using Chooser = std::function<void(const std::shared_ptr<UIImagePickerController>& picker)>;

    UIImagePickerController();
    ~UIImagePickerController() override;
    static std::shared_ptr<UIImagePickerController> create();

    static bool isSourceTypeAvailable(UIImagePickerControllerSourceType type);
    static void setCameraAvailable(bool available);
    // Installed by the desktop window; an empty one removes it.
    static void setChooser(Chooser chooser);

    UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
    void setSourceType(UIImagePickerControllerSourceType t) { sourceType_ = t; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool a) { allowsEditing_ = a; }
    // Not owned.
    std::shared_ptr<UIImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIImagePickerControllerDelegate> d) { delegate_ = std::move(d); }

    void viewDidAppear(bool animated) override;

    // ---- The person's part ----
    // A picture was picked (from the file at referenceURL, when there is one).
    void pick(UIImagePtr image, std::string referenceURL = {});
    void cancel();

  private:
    UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    std::weak_ptr<UIImagePickerControllerDelegate> delegate_;
    bool choosing_ = false;
};

}  // namespace platform::ui
