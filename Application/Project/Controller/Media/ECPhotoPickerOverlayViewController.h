#pragma once
// ECPhotoPickerOverlayViewController: the app's own photo flow over the platform's picture
// picker. On the camera it hides the picker's controls and lays its own over the preview: a
// flash board (auto, on, off), a front/rear switch (both only on the phone models that have
// them), and a toolbar with album, shutter and exit. On an album the picker shows unchanged.
// Once a photo is there (taken, or picked in either album), the overlay shows it on a black
// board, slides the effect palette in above the toolbar and offers discard, accept, rotate and
// exit. Accepting hands the photo on by the taker type fixed at creation:
//   1, 4      to the delegate (didTakePhoto), then the picker closes;
//   0, 2, 5   into the post composer, pushed onto the picker's own navigation stack (0 for the
//             member's feed group, 2 and 5 for the service item);
//   3, other  nothing.
// The composer closes the whole flow through the overlay's doClose.
//
// The opener creates the overlay, calls arrangeViews and presents imagePicker modally, keeps
// the overlay, and lets go of it on didFinishWithCamera. The delegates are not owned. Main
// thread only; create with create() or createForServiceUploadPhoto().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIImagePickerController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIButton;
class UIImageView;
class UIToolbar;
}  // namespace platform::ui

namespace application {

class ECItemUploaderDelegate;
class ECPhotoEffectSamplesView;
class ECPhotoPickerOverlayDelegate;

class ECPhotoPickerOverlayViewController : public tpvlib::TpvRootViewController,
                                           public platform::ui::UINavigationControllerDelegate,
                                           public platform::ui::UIImagePickerControllerDelegate,
                                           public platform::ui::UIActionSheetDelegate {
  public:
    // The picker's source types.
    static constexpr int kSourceAlbum = 0;
    static constexpr int kSourceCamera = 1;
    static constexpr std::int64_t kOverlayViewTag = 10000;
    static constexpr double kFlashAnimation = 0.2;
    static constexpr double kPaletteAnimation = 0.2;
    // The models that get the camera switch and the flash board, and the one that gets only the
    // switch.
    static constexpr const char* kModelsWithFlash[] = {"iPhone 4", "iPhone 4S", "iPhone 5",
                                                       "iPhone 5S", "iPhone 5C"};
    static constexpr const char* kModelWithSwitchOnly = "iPod touch 4G";

    ECPhotoPickerOverlayViewController(int sourceType,
                                       std::weak_ptr<ECPhotoPickerOverlayDelegate> delegate,
                                       std::weak_ptr<ECItemUploaderDelegate> uploaderDelegate,
                                       int takerType, Context moc);
    ~ECPhotoPickerOverlayViewController() override;
    // initWithSourceType:delegate:uploaderDelegate:takerType:MOC:
    static std::shared_ptr<ECPhotoPickerOverlayViewController> create(
        int sourceType, std::weak_ptr<ECPhotoPickerOverlayDelegate> delegate,
        std::weak_ptr<ECItemUploaderDelegate> uploaderDelegate, int takerType, Context moc);
    // initForServiceUploadPhoto:SourceType:delegate:uploaderDelegate:takerType:MOC:
    static std::shared_ptr<ECPhotoPickerOverlayViewController> createForServiceUploadPhoto(
        const std::string& itemId, int sourceType,
        std::weak_ptr<ECPhotoPickerOverlayDelegate> delegate,
        std::weak_ptr<ECItemUploaderDelegate> uploaderDelegate, int takerType, Context moc);

    bool shouldAutorotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation o) override;

    // ---- Set-up ----
    void arrangeViews();
    void initPhotoPicker();
    void initImagePickerToolbar();
    void setFetchPhotoButtons();
    void setImageEffectHandleButtons();
    void addRearFrontSwitchButton();

    // ---- Flash board ----
    void initFlashButtonBoard(bool animated);
    void createFlashButton();
    // The title of the picker's flash mode; nullopt for a mode without one.
    std::optional<std::string> currentFlashModeName() const;
    void expandFlashBoard();
    void collapseFlashBoard();
    void turnFlashAuto();
    void turnFlashOn();
    void turnFlashOff();
    void hideFlashButtonBoard();
    void removeFlashButtonBoard();

    // ---- Actions ----
    void switchFrontRear();
    void browseAlbum();
    void takePhoto();
    void discard();
    void deselectPhoto();
    void selectPhoto();
    void doRotate();
    void applyEffectedImage(const platform::ui::UIImagePtr& image);
    void doClose();
    void clearPalette();
    void moveCameraOverlayViewToPicker();

    // ---- The photo ----
    void handleTakenPhoto(const platform::ui::UIImagePtr& image);
    void arrangeDiplayBoard();
    void arrangePalette();
    bool imageOrientationIsLandscape() const;
    // 1 both landscape, 2 both portrait, 0 one of each (device, photo).
    int currentSameOrientation() const;
    double photoDisplayHeight() const;

    // Where a photo of w x h points shows on a board W wide and D high, with the relation, the
    // device's orientation, the window's width K and the 4-inch ratio r.
    struct BoardGeometry {
        double W = 0, D = 0, K = 0, r = 0;
        int relation = 2;
        bool deviceLandscape = false;
    };
    static platform::ui::Rect photoFrameOnBoard(const BoardGeometry& g, double w, double h);
    // Whether the photo is too big for the board as it is: with the device and the photo
    // alike (relation 1 or 2) in either direction; otherwise along the device's long side.
    static bool imageIsBigWithSameOrientation(const BoardGeometry& g, int relation, double width,
                                              double height);
    static bool imageIsBigWithDifferentOrientation(const BoardGeometry& g, double width,
                                                   double height);

    // ---- Picker, sheet ----
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ui::UIImagePickerController& picker,
        const platform::ui::UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::UIImagePickerController& picker) override;
    // A chosen file that is no readable picture: left as the album's cancel leaves it (back to
    // the camera, or the album picker closed), with the failure banner; no photo to edit.
    void imagePickerControllerDidFailToReadPicture(platform::ui::UIImagePickerController& picker,
                                                   const std::string& referenceURL) override;
    void actionSheetClickedButtonAtIndex(platform::ui::UIActionSheet& sheet,
                                         int buttonIndex) override;

    // ---- State ----
    std::shared_ptr<platform::ui::UIImagePickerController> imagePicker;
    double imgWidth = 0;
    double imgHeight = 0;
    int rotateStep = 0;
    double rotateWidth = 0;
    std::weak_ptr<ECPhotoPickerOverlayDelegate> delegate;
    std::weak_ptr<ECItemUploaderDelegate> uploaderDelegate;
    const int sourceType;
    std::shared_ptr<platform::ui::UIToolbar> toolbar;
    std::shared_ptr<platform::ui::UIButton> onFlashButton;
    std::shared_ptr<platform::ui::UIButton> offFlashButton;
    std::shared_ptr<platform::ui::UIButton> autoFlashButton;
    std::shared_ptr<platform::ui::UIButton> flashButton;
    std::shared_ptr<platform::ui::UIView> flashButtonBoard;
    std::shared_ptr<platform::ui::UIButton> switchButton;
    platform::ui::UIImagePtr originalImage;
    platform::ui::UIImagePtr selectedImage;
    platform::ui::UIImagePtr targetImage;
    std::shared_ptr<platform::ui::UIView> displayBoard;
    std::shared_ptr<platform::ui::UIImageView> displayedImageView;
    std::shared_ptr<ECPhotoEffectSamplesView> palette;
    const int takerType;
    std::string itemId;
    bool userSelectPhotoFromAlbum = false;
    bool needMoveDownComposerSubViews = false;
    bool needSaveToAlbum = false;
    std::shared_ptr<platform::ui::UIActionSheet> discardSheet;

  private:
    std::shared_ptr<platform::ui::UIButton> toolbarButton(const char* image, double width,
                                                          std::function<void()> action);
    std::shared_ptr<platform::ui::UIButton> creaetFlashControllerButton(
        const platform::ui::Rect& frame, std::function<void()> action, const std::string& title);
    void setFlashMode(platform::ui::UIImagePickerControllerCameraFlashMode mode);
    void pushComposer();
};

}  // namespace application
