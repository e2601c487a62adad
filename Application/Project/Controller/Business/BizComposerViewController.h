#pragma once
// BizComposerViewController: writes and publishes one supply/demand post: the kind, the text,
// one or more tags of the post service's tag list and optionally one photo. Publishing checks
// kind, text and tags (an alert for the first missing), uploads the photo first when there is
// one, then sends the post with the photo's addresses and sizes; the screen closes as soon as
// the post request starts (the request runs on), and its end is told by a top banner and to the
// uploader delegate, which reloads its list. Closing with text or a photo asks first.
//
// The tag list is asked for with an XML request that carries the member's own session values
// (no account's values are built in). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Project/Controller/Business/SupplyDemandTextEditorView.h"
#include "Application/Project/Controller/Media/ECEditorDelegate.h"
#include "Application/Project/Controller/Media/ECPhotoPickerOverlayDelegate.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIImagePickerController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class Post;
struct ImageObject;
}  // namespace datastore

namespace application {

class ECItemUploaderDelegate;
class ECPhotoPickerOverlayViewController;
class TagSelectionView;

class BizComposerViewController : public tpvlib::TpvRootViewController,
                                  public SupplyDemandTextEditorProtocal,
                                  public platform::ui::UIActionSheetDelegate,
                                  public platform::ui::UIImagePickerControllerDelegate,
                                  public ECPhotoPickerOverlayDelegate,
                                  public ECEditorDelegate {
  public:
    // As an editor's delegate: the text and the kind are read from the editor when sending.
    void textChanged(const std::string&) override {}
    void setItemType(std::int32_t) {}
    static constexpr const char* kTagListAction = "post_tag_list_v2";
    static constexpr const char* kSubmitPath = "PostService/submitPost";

    // initWithMOC:uploadDelegate: and initWithMOC:uploadDelegate:post:
    BizComposerViewController(Context moc, std::shared_ptr<ECItemUploaderDelegate> uploadDelegate,
                              std::shared_ptr<datastore::Post> post = nullptr);
    ~BizComposerViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The tag list's address: the setting "tagListURL" with the action and the XML request as
    // its query values.
    static std::string tagListURL();
    // The XML request of the tag list: the fixed account of the setting "tagListAccount".
    static std::string tagRequestXML();

    void close();
    void send();
    void uploadPhoto();
    void sendPost();
    void loadTags();
    // The selected tags' names in store order, joined by ",".
    std::string parserSelectedTags();
    void confirmSelectedTags();
    void displayTagList();
    // Closes the screen; `keepRunning` leaves the running requests alone (the post request that
    // has just started outlives the screen).
    void doClose(bool keepRunning = false);

    void openTags(platform::ui::UIButton& button) override;
    void editPhoto(platform::ui::UIButton& button) override;

    void addOrRemovePhoto();
    void showImagePicker();
    void selectPhoto(const platform::ui::UIImagePtr& image);
    // The photo overlay's reports.
    void didTakePhoto(const platform::ui::UIImagePtr& image) override { selectPhoto(image); }
    void didFinishWithCamera() override;
    bool implementsAdjustUIAfterUserBrowseAlbumInImagePicker() const override { return true; }
    void adjustUIAfterUserBrowseAlbumInImagePicker() override;
    void handleFinishPickImage(const platform::ui::UIImagePtr& image, int sourceType);
    void applyPhotoSelectedStatus(const platform::ui::UIImagePtr& image) { selectedPhoto = image; }
    void applySelectedPhoto(const platform::ui::UIImagePtr& image);

    void actionSheetClickedButtonAtIndex(platform::ui::UIActionSheet& sheet,
                                         int buttonIndex) override;
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ui::UIImagePickerController& picker,
        const platform::ui::UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::UIImagePickerController& picker) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::shared_ptr<SupplyDemandTextEditorView> textEditorView;
    std::shared_ptr<platform::ui::UIButton> selectPhotoButton;
    bool needMoveDown20px = false;
    bool tagLoaded = false;
    bool tagLoading = false;
    std::int32_t actionSheetOwnerType = 0;
    std::int32_t photoSourceType = 0;
    std::shared_ptr<datastore::Post> post;
    std::shared_ptr<ECItemUploaderDelegate> uploaderDelegate;
    platform::ui::UIImagePtr selectedPhoto;
    std::string selectedTagIds;
    std::shared_ptr<datastore::ImageObject> imageObj;
    std::shared_ptr<TagSelectionView> tagSelectionView;
    std::shared_ptr<platform::ui::UIActionSheet> actionSheet;
    std::shared_ptr<platform::ui::UIImagePickerController> imagePicker;
    // The photo overlay while it is open.
    std::shared_ptr<ECPhotoPickerOverlayViewController> pickerOverlayVC;

  private:
    void initTextEditor();
    void initPhotoView();
    void alert(const char* key);
    std::string errorTextFor(const std::string& url) const;
};

}  // namespace application
