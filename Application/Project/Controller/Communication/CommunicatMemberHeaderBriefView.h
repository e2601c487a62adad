#pragma once
// CommunicatMemberHeaderBriefView: one tile of a group's member grid, 60 x 80: a member's
// avatar with the name under it (type 1), the add tile (type 2) or the remove tile (type 3).
// A member tile can show a small removal badge in its top left corner. Name and avatar address
// come from the member's stored contact record; a member missing there shows no name and the
// default avatar. The avatar is downloaded once into the image folder and read from there.
//
// CommunicatMemberHeaderBriefViewDelegate hears the taps on the avatar.
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/FileDownload.h"
#include "platform/uikit/UIView.h"

namespace datastore {
class UserProfile;
}
namespace platform::ui {
class UIButton;
class UIGestureRecognizer;
class UIImageView;
class UILabel;
}  // namespace platform::ui

namespace application {

class CommunicatMemberHeaderBriefView;

class CommunicatMemberHeaderBriefViewDelegate {
  public:
    virtual ~CommunicatMemberHeaderBriefViewDelegate() = default;
    virtual void memberHeaderBriefViewClicked(CommunicatMemberHeaderBriefView& view,
                                              std::int32_t userID, std::int32_t headerType) = 0;
};

class CommunicatMemberHeaderBriefView : public platform::ui::UIView,
                                        public platform::FileDownloadDelegate {
  public:
    static constexpr int kMember = 1;
    static constexpr int kAdd = 2;
    static constexpr int kRemove = 3;

    // initWithFrame:withType:withUserProfile: (the profile is not owned).
    static std::shared_ptr<CommunicatMemberHeaderBriefView> create(
        const platform::ui::Rect& frame, int type,
        const std::shared_ptr<datastore::UserProfile>& profile);
    CommunicatMemberHeaderBriefView(const platform::ui::Rect& frame, int type,
                                    const std::shared_ptr<datastore::UserProfile>& profile);
    ~CommunicatMemberHeaderBriefView() override;

    void showDeleteButton(bool show);
    bool isDelete() const { return showDeleteButton_; }
    void viewTapped();

    void loadProductImage(const std::string& url, const std::string& itemId);
    void updateImage();
    void requestFinished(platform::FileDownload& download) override;
    void requestFailed(platform::FileDownload& download, const std::string& reason) override;

    std::shared_ptr<datastore::UserProfile> userProfile() const { return userProfile_.lock(); }
    std::weak_ptr<CommunicatMemberHeaderBriefViewDelegate> delegate;
    std::int32_t userID = 0;
    int type() const { return type_; }
    const std::shared_ptr<platform::ui::UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::ui::UIButton>& headerImageButton() const {
        return headerImageButton_;
    }
    const std::shared_ptr<platform::ui::UIImageView>& deleteImageView() const {
        return deleteImageView_;
    }
    const std::string& downloadFile() const { return downloadFile_; }

  private:
    void initControls(platform::ui::UIView& parent, int type,
                      const std::shared_ptr<datastore::UserProfile>& profile);
    void initDeleteIcon();
    void attachTap();

    std::shared_ptr<platform::ui::UILabel> nameLabel_;
    std::shared_ptr<platform::ui::UIButton> headerImageButton_;
    std::weak_ptr<datastore::UserProfile> userProfile_;
    std::string downloadFile_;
    bool showDeleteButton_ = false;
    std::shared_ptr<platform::ui::UIImageView> deleteImageView_;
    int type_ = 0;
    std::string avatarURL_;
    std::shared_ptr<platform::FileDownload> download_;
};

}  // namespace application
