#pragma once
// UIImagePickerController: the platform's picture picker, presented modally by a screen that
// wants a photo. A person picks a picture (or cancels) and the delegate hears about it; the
// delegate dismisses the picker itself, as on the phone.
//
// Sources: the photo library and the saved-photos album are always available; the camera only
// where one has been declared available (setCameraAvailable; by default a machine has none).
// The source may change while the picker is shown (a camera screen that opens the album in the
// same picker, and goes back to the camera afterwards).
//
// The camera: there is no lens here. What it would see is a scene installed with
// setCameraScene (tests give each camera device its own picture); takePicture hands that
// picture to the delegate on the main run loop, as the phone does once the shutter has closed.
// Without a scene, a chooser (below) stands in for the lens. Flash is declared per camera device
// (by default the rear camera has one and the front camera has none). A screen may hide the
// picker's own camera controls and lay its own view over the preview: cameraOverlayView, made
// on first access, lies over the preview whenever the source is the camera.
//
// Who plays the person: a chooser installed with setChooser runs when the picker appears on an
// album source, when its source becomes an album while it is shown, and when the album's
// "Choose a picture" button is tapped (the desktop window installs a file chooser for picture
// files); without one the picker waits for pick() or cancel(), which tests call.
//
// The camera takes the whole screen: while the picker shows it, the status bar is hidden (and
// shown again for an album, and when the picker goes).
//
// What shows: on the camera, a black preview with the overlay view (or, with the picker's own
// controls, a shutter and a cancel button); on an album, a light page with a "Choose a picture"
// and a "Cancel" button. Where a chooser stands in for the album (the desktop's file chooser,
// a window of its own over the app's), the album page is the screen the picker was opened over,
// dimmed, under the same two buttons and without a bar of its own, so the app stays in view
// behind the chooser, as it is now (what changes on it while the chooser is up, a title, shows
// within kBehindRefresh seconds). Screens pushed onto the picker cover both.
//
// A chosen file that holds no picture that can be read is no pick: the delegate is told so
// (imagePickerControllerDidFailToReadPicture, a cancel for a delegate that does not answer it).
//
// Results: the original picture always; the reference URL names the picked file. With
// allowsEditing a picked picture first goes to the move-and-scale step, pushed on the picker:
// the picture under a square as wide as the screen, moved by a finger and scaled by two; its
// "Choose" (on the camera "Use Photo") hands over the square's part of the picture as the
// edited picture (at most 640 pixels square), its "Cancel" ("Retake") goes back to the page.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"

namespace platform {
class Timer;
}

namespace platform::ui {

class UIImagePickerController;
class UIImageView;

enum class UIImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
enum class UIImagePickerControllerCameraDevice { Rear = 0, Front = 1 };
enum class UIImagePickerControllerCameraFlashMode { Off = -1, Auto = 0, On = 1 };
enum class UIImagePickerControllerQualityType {
    High = 0,
    Medium = 1,
    Low = 2,
    Q640x480 = 3,
    IFrame1280x720 = 4,
    IFrame960x540 = 5
};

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
    // The file chosen holds no picture that can be read (no picture at all, one cut short, or
    // one larger than a picture may be); referenceURL names it. A screen that has nothing to
    // say about it hears a cancel.
    virtual void imagePickerControllerDidFailToReadPicture(UIImagePickerController& picker,
                                                           const std::string& /*referenceURL*/) {
        imagePickerControllerDidCancel(picker);
    }
};

class UIImagePickerController : public UINavigationController {
  public:
    using Chooser = std::function<void(const std::shared_ptr<UIImagePickerController>& picker)>;
    // What the lens of a camera device sees; null when it sees nothing.
    using CameraScene = std::function<UIImagePtr(UIImagePickerControllerCameraDevice device)>;

    // Tags of the picker's own views, for the test driver.
    static constexpr std::int64_t kAlbumChooseButtonTag = 0x50494b31;
    static constexpr std::int64_t kAlbumCancelButtonTag = 0x50494b32;
    static constexpr std::int64_t kShutterButtonTag = 0x50494b33;

    UIImagePickerController();
    ~UIImagePickerController() override;
    // How often the album page looks again at the screen behind it while a chooser is up.
    static constexpr double kBehindRefresh = 0.5;
    static std::shared_ptr<UIImagePickerController> create();

    // ---- The device ----
    static bool isSourceTypeAvailable(UIImagePickerControllerSourceType type);
    static void setCameraAvailable(bool available);
    // Both devices exist wherever a camera does.
    static bool isCameraDeviceAvailable(UIImagePickerControllerCameraDevice device);
    static bool isFlashAvailableForCameraDevice(UIImagePickerControllerCameraDevice device);
    static void setFlashAvailable(UIImagePickerControllerCameraDevice device, bool available);
    static void setCameraScene(CameraScene scene);
    // Installed by the desktop window; an empty one removes it.
    static void setChooser(Chooser chooser);
    // No camera, the default flashes, no scene, no chooser.
    static void resetDeviceForTesting();

    // ---- Settings ----
    UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
    void setSourceType(UIImagePickerControllerSourceType t);
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool a) { allowsEditing_ = a; }
    // The quality movies are recorded at (pictures are not affected).
    UIImagePickerControllerQualityType videoQuality() const { return videoQuality_; }
    void setVideoQuality(UIImagePickerControllerQualityType q) { videoQuality_ = q; }
    // Not owned.
    std::shared_ptr<UIImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIImagePickerControllerDelegate> d) { delegate_ = std::move(d); }

    bool showsCameraControls() const { return showsCameraControls_; }
    void setShowsCameraControls(bool shows);
    const AffineTransform& cameraViewTransform() const { return cameraViewTransform_; }
    void setCameraViewTransform(const AffineTransform& t);
    std::shared_ptr<UIView> cameraOverlayView();
    void setCameraOverlayView(std::shared_ptr<UIView> view);
    UIImagePickerControllerCameraDevice cameraDevice() const { return cameraDevice_; }
    void setCameraDevice(UIImagePickerControllerCameraDevice device) { cameraDevice_ = device; }
    UIImagePickerControllerCameraFlashMode cameraFlashMode() const { return flashMode_; }
    void setCameraFlashMode(UIImagePickerControllerCameraFlashMode mode) { flashMode_ = mode; }

    // The shutter: only on the camera source. Returns false when no picture will come (no
    // camera, not the camera source, nothing the lens sees and no chooser).
    bool takePicture();
    // The flash mode the last picture was taken with (nullopt before the first).
    std::optional<UIImagePickerControllerCameraFlashMode> lastPictureFlashMode() const {
        return lastFlash_;
    }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- The person's part ----
    // A picture was picked (from the file at referenceURL, when there is one).
    void pick(UIImagePtr image, std::string referenceURL = {});
    void cancel();
    // A chooser chose the file at fileURL and read it: its picture is picked, or, when the file
    // holds no picture that can be read (picture null), the delegate hears that instead, with
    // no move-and-scale step.
    void pickFile(UIImagePtr picture, std::string fileURL);

    // The view under everything the picker shows: the camera preview or the album page.
    const std::shared_ptr<UIView>& sourceView() const { return sourceView_; }

  private:
    bool runChooser();
    void rebuildSourceView();
    // Hides the status bar for the camera and gives it back otherwise, while on screen.
    void fitScreenToSource();
    void giveBackStatusBar();
    // The album page's picture of the screen behind follows that screen while a chooser is up.
    void followTheScreenBehind();
    void stopFollowingTheScreenBehind();

    UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    UIImagePickerControllerQualityType videoQuality_ = UIImagePickerControllerQualityType::Medium;
    std::weak_ptr<UIImagePickerControllerDelegate> delegate_;
    bool choosing_ = false;
    bool showsCameraControls_ = true;
    AffineTransform cameraViewTransform_;
    std::shared_ptr<UIView> cameraOverlayView_;
    std::shared_ptr<UIView> sourceView_;
    std::shared_ptr<UIView> preview_;
    UIImagePickerControllerCameraDevice cameraDevice_ = UIImagePickerControllerCameraDevice::Rear;
    UIImagePickerControllerCameraFlashMode flashMode_ =
        UIImagePickerControllerCameraFlashMode::Auto;
    std::optional<UIImagePickerControllerCameraFlashMode> lastFlash_;
    // The screen the picker was opened over, for the album page under a chooser.
    UIImagePtr behind_;
    // How far down the status bar covers that screen's picture, in points (0 where the screen
    // starts below the status bar).
    double behindUnderStatusBar_ = 0;
    std::weak_ptr<UIImageView> behindView_;
    std::shared_ptr<platform::Timer> behindTimer_;
    bool onScreen_ = false;
    bool hidStatusBar_ = false;
    bool statusBarWasHidden_ = false;
};

}  // namespace platform::ui
