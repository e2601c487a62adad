#pragma once
// CommunicationGroupHeaderViewController: a chat group's icon, large. The group's administrator
// taps it to pick a new picture from the photo library or the camera and saves with "保存": the
// picture goes to the image upload page, the middle-size address of the upload's reply becomes
// the group's groupImage and UpdateChatGroup sends all the group's fields; on success a banner
// says so and the screen goes back. Other members only see the icon.
//
// The group record is edited in memory only (the group list's next reload replaces it) and is
// not owned: a record gone before the reply is left alone. An upload the page refuses (no
// image record in the reply) updates nothing; "保存" can be tapped again.
//
// Opened from the group information page's icon row:
//   CommonMethod::pushViewController(
//       std::make_shared<CommunicationGroupHeaderViewController>(moc, parent, group), true);
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/FileDownload.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIImagePickerController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class ChatGroupDataModal;
struct ImageObject;
}  // namespace datastore
namespace platform::ui {
class UIButton;
class UIImageView;
}  // namespace platform::ui

namespace application {

class CommunicationGroupHeaderViewController : public tpvlib::TpvRootViewController,
                                               public platform::ui::UIActionSheetDelegate,
                                               public platform::ui::UIImagePickerControllerDelegate,
                                               public platform::FileDownloadDelegate {
  public:
    static constexpr const char* kTitle = "群组图标";
    static constexpr const char* kSaveTitle = "保存";
    static constexpr const char* kDefaultIcon = "chat_group_cell_default.png";

    // initWithMOC:parentVC:withDataModal: (the parent is not kept, the record not owned).
    CommunicationGroupHeaderViewController(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        const std::shared_ptr<datastore::ChatGroupDataModal>& dataModal);
    ~CommunicationGroupHeaderViewController() override;

    void viewDidLoad() override;
    void initControl();
    void initNavButton();

    // ---- The icon ----
    void downloadFile(const std::shared_ptr<datastore::ChatGroupDataModal>& group);
    void updateImage();
    void requestFinished(platform::FileDownload& download) override;
    void requestFailed(platform::FileDownload& download, const std::string& reason) override;

    // ---- Picking ----
    void viewTapped();
    void showActionSheet();
    void actionSheetClickedButtonAtIndex(platform::ui::UIActionSheet& sheet, int index) override;
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ui::UIImagePickerController& picker,
        const platform::ui::UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::UIImagePickerController& picker) override;
    // A chosen file that is no readable picture: the failure banner; the icon stays.
    void imagePickerControllerDidFailToReadPicture(platform::ui::UIImagePickerController& picker,
                                                   const std::string& referenceURL) override;

    // ---- Saving ----
    void rightNavButtonClicked();
    void uploadAvatar(const platform::ui::UIImagePtr& image);
    void loadUpdateChatGroup();
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    // ---- Reading ----
    std::shared_ptr<datastore::ChatGroupDataModal> dataModal() const { return dataModal_.lock(); }
    const std::shared_ptr<platform::ui::UIImageView>& imageView() const { return imageView_; }
    const std::string& downloadFilePath() const { return downloadFile_; }
    const platform::ui::UIImagePtr& selectedPhoto() const { return selectedPhoto_; }
    const std::shared_ptr<platform::ui::UIButton>& saveButton() const { return saveButton_; }

  private:
    std::weak_ptr<datastore::ChatGroupDataModal> dataModal_;
    std::shared_ptr<platform::ui::UIImageView> imageView_;
    std::string downloadFile_;
    platform::ui::UIImagePtr selectedPhoto_;
    std::shared_ptr<platform::ui::UIButton> saveButton_;
    std::shared_ptr<platform::FileDownload> download_;
};

}  // namespace application
