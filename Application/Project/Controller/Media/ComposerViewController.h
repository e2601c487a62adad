#pragma once
// ComposerViewController: writes a post to a group (content type 27), a comment on an item (28)
// or a comment on a service item (33): the text panel and the photo strip, one optional photo,
// composer tags chosen in the tag chooser, an SMS flag, Close, and Send, which is enabled only
// when there is text or a photo.
//
// The send step is a hook with nothing behind it: a post checks for text and gathers the
// selected tags, then sends nothing; a comment does nothing. A request of type 27, 28 or 33
// that the screen does run (set up through setupAsyncConnectorForUrl with the type as its tag)
// gets the reply handling here: the composer closes as soon as the request starts, the request
// runs on, and its XML reply (XMLParser) ends in a success banner and the uploader delegate's
// afterUploadFinishAction, or in an error banner. A reply whose status is not 200 is a failure.
//
// The photo button opens the photo overlay as its opener (it hands the accepted photo back and
// closes); the composer keeps the overlay until it hears that the picker has gone.
//
// Closing with text or a photo asks first. Taker type 1 (opened on its own) closes by
// dismissing its navigation controller; 0 and 5 (opened by the photo overlay) through the
// overlay's close action. The choice of tags lives in the `ComposerTag` records, which the
// composer deletes when it goes.
//
// The panel keeps its box above the keyboard: on each keyboard change the height left above the
// keyboard goes to the panel. Main thread only; create with the static create functions.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Project/Controller/Media/ECEditorDelegate.h"
#include "Application/Project/Controller/Media/ECPhotoPickerDelegate.h"
#include "Application/Project/Controller/Media/ECPhotoPickerOverlayDelegate.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIImagePickerController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform {
struct Notification;
class ManagedObject;
}  // namespace platform

namespace application {

class ECItemUploaderDelegate;
class ECPhotoPickerOverlayViewController;
class PhotoFetcherView;
class TextComposerView;

class ComposerViewController : public tpvlib::TpvRootViewController,
                               public platform::ui::UIActionSheetDelegate,
                               public ECPhotoPickerDelegate,
                               public platform::ui::UIImagePickerControllerDelegate,
                               public ECEditorDelegate,
                               public ECPhotoPickerOverlayDelegate {
  public:
    static constexpr std::int32_t kPost = 27;
    static constexpr std::int32_t kComment = 28;
    static constexpr std::int32_t kServiceItemComment = 33;
    static constexpr double kPanelHeight4Inch = 268;
    static constexpr double kPanelHeight = 180;
    // The fixed city text handed to the panel when a location arrives.
    static constexpr const char* kCityText = "cityName";
    static constexpr const char* kLocateFailedText = "定位失败";

    using Objects = std::vector<std::shared_ptr<platform::ManagedObject>>;
    using UploaderDelegate = std::shared_ptr<ECItemUploaderDelegate>;

    ComposerViewController(Context moc, UploaderDelegate delegate);
    ~ComposerViewController() override;

    // initWithMOC:delegate:
    static std::shared_ptr<ComposerViewController> create(Context moc, UploaderDelegate delegate);
    // initWithMOC:delegate:originalItemId: (a comment, 28).
    static std::shared_ptr<ComposerViewController> createComment(Context moc,
                                                                 UploaderDelegate delegate,
                                                                 const std::string& itemId);
    // initNoPhotoFetcherWithMOC:delegate:originalItemId:
    static std::shared_ptr<ComposerViewController> createNoPhotoFetcher(
        Context moc, UploaderDelegate delegate, const std::string& itemId);
    // initServiceItemCommentComposerWithMOC:delegate:originalItemId:brandId: (33).
    static std::shared_ptr<ComposerViewController> createServiceItemComment(
        Context moc, UploaderDelegate delegate, const std::string& itemId,
        const std::string& brandId);
    // initWithMOC:delegate:groupId: (a post, 27).
    static std::shared_ptr<ComposerViewController> createForGroup(
        Context moc, UploaderDelegate delegate, const std::optional<std::string>& groupId);
    // initWithMOC:delegate:groupId:selectedImage:needBeClosedParent:closeAction:photoTakerType:
    // needMoveDownUI:imagePickerSourceType: — the overlay's form.
    static std::shared_ptr<ComposerViewController> createForGroup(
        Context moc, UploaderDelegate delegate, const std::optional<std::string>& groupId,
        const platform::ui::UIImagePtr& selectedImage, std::weak_ptr<const void> needBeClosedParent,
        std::function<void()> closeAction, std::int32_t photoTakerType, bool needMoveDownUI,
        std::int32_t imagePickerSourceType);
    // initWithMOCForServiceItem:MOC:delegate:selectedImage:needBeClosedParent:closeAction:
    // needMoveDownUI:imagePickerSourceType: (taker type 5).
    static std::shared_ptr<ComposerViewController> createForServiceItem(
        const std::string& itemId, Context moc, UploaderDelegate delegate,
        const platform::ui::UIImagePtr& selectedImage, std::weak_ptr<const void> needBeClosedParent,
        std::function<void()> closeAction, bool needMoveDownUI, std::int32_t imagePickerSourceType);
    // initForShareWithMOC:delegate:groupId: makes no composer.
    static std::shared_ptr<ComposerViewController> createForShare(Context, UploaderDelegate,
                                                                  const std::string&) {
        return nullptr;
    }

    // ---- Screen ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void initSelfViewProperties();
    void initNavigationBar();
    void initTextComposer();
    void initPhotoFetcherView();
    void displaySelectedTagsAndPlace();
    void changeSendButtonStatus();

    // ---- Editor ----
    void textChanged(const std::string& text) override;
    void chooseTags() override;
    void choosePlace() override {}
    void chooseSMS(bool checked) override { isSelectedSms = checked ? "1" : "0"; }

    // ---- Sending ----
    void send();
    void sendPost();
    void sendComment() {}
    void sendShare();
    void sendEventDiscuss() { doSend(std::nullopt); }
    void sendServiceItemComment();
    // The request behind Send; nothing is sent yet.
    void doSend(const std::optional<Objects>& tags) { (void)tags; }
    // "sendFeedFailedMsg" for a post to the member's feed group; no text otherwise.
    std::optional<std::string> errorMsg() const;
    // The banner after a post went out: the text of "sendFeedDoneMsg".
    std::string successMsg() const;

    // ---- Closing ----
    void close();
    // keepRunning leaves the running requests alone (a send that has just started).
    void doClose(bool keepRunning = false);

    // ---- Photo ----
    void addOrRemovePhoto();
    void showImagePicker();
    void showImagePicker(bool camera);
    void selectPhoto(const platform::ui::UIImagePtr& photo) override;
    void handleFinishPickImage(const platform::ui::UIImagePtr& image, int sourceType);
    void saveImageIfNecessary(const platform::ui::UIImagePtr& image, int sourceType);
    void applyPhotoSelectedStatus(const platform::ui::UIImagePtr& photo);
    // ---- The photo overlay's reports ----
    void didTakePhoto(const platform::ui::UIImagePtr& photo) override { selectPhoto(photo); }
    void didFinishWithCamera() override;
    bool implementsAdjustUIAfterUserBrowseAlbumInImagePicker() const override { return true; }
    void adjustUIAfterUserBrowseAlbumInImagePicker() override;

    // ---- Keyboard ----
    void registerKeyboardNotifications();
    void deregisterKeyboardNotifications();
    void keyboardHeightChanged(const platform::Notification& notification);
    void keyboardWasShown(const platform::Notification& notification);
    double calcNoKeyboardAreaHeight(const platform::Notification& notification);
    static platform::ui::Size fetchKeyboardSize(const platform::Notification& notification);

    // ---- Tags and places ----
    Objects fetchSelectedTags() const;
    bool needTagMandatory() const;
    void prepareDataForShare();
    void clearOldPlacesData();
    void loadPlaces() {}
    // The composer tags of the group: a copy of the group's `Tag` records, none selected.
    void initTags();

    // ---- Location ----
    void locationManagerDidReceiveLocation(tpvlib::TpvLocationManager& manager,
                                           const platform::Location& location) override;
    void locationResult(std::int32_t result) override;

    // ---- Sheets, picker, replies ----
    void actionSheetClickedButtonAtIndex(platform::ui::UIActionSheet& sheet,
                                         int buttonIndex) override;
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ui::UIImagePickerController& picker,
        const platform::ui::UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::UIImagePickerController& picker) override;
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::shared_ptr<TextComposerView> textComposer;
    std::shared_ptr<PhotoFetcherView> photoFetcherView;
    std::int32_t actionSheetOwnerType = 0;
    std::int32_t photoSourceType = 0;
    platform::ui::UIImagePtr selectedPhoto;
    std::optional<std::string> originalItemId;
    std::optional<std::string> brandId;
    std::optional<std::string> groupId;
    std::int32_t contentType = 0;
    std::optional<std::string> content;
    std::string isSelectedSms;
    UploaderDelegate delegate;
    std::weak_ptr<const void> needBeClosedParent;
    std::function<void()> closeAction;
    std::int32_t photoTakerType = 1;
    bool needMoveDownUI = false;
    bool needMoveDown20px = false;
    bool hidePhotoFetcher = false;
    std::int32_t imagePickerSourceType = 1;
    std::shared_ptr<ECPhotoPickerOverlayViewController> pickerOverlayVC;
    // Kept for a place list the composer does not load.
    bool loadingPlaces = false;
    bool placesLoaded = false;
    std::shared_ptr<platform::ui::UIActionSheet> actionSheet;

  private:
    std::shared_ptr<platform::ui::UIView> sheetHost();
    bool keyboardObserved_ = false;
};

}  // namespace application
