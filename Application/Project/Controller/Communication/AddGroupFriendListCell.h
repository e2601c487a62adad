#pragma once
// AddGroupFriendListCell: a user found by the member picker's search (67 points high): a check
// box, the avatar, the name ("[未激活]" after it when the account is not activated) and
// company-department-position on up to two lines. A row built ticked (the user is already
// selected) has its box disabled and takes no taps; any other row ticks or unticks on a tap
// anywhere and on its box, telling its delegate which user to add or remove. A tap on the
// avatar opens the user's member page.
//
// The avatar is kept in the local image folder: the row shows the file when it is there and
// otherwise fetches the picture anew, fading it in and saving it. Main thread only; create
// with create().

#include <cstdint>
#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"
#include "Application/Block/FrameworkElements/Widgets/QCheckBox.h"
#include "DataStore/Model/UserBaseInfo.h"

namespace platform::ui {
class UIImageView;
class UILabel;
class UIView;
}  // namespace platform::ui

namespace application {

class AddGroupFriendListCell;

class AddGroupFriendListCellDelegate {
  public:
    virtual ~AddGroupFriendListCellDelegate() = default;
    virtual void addGroupFriendListCell(AddGroupFriendListCell& cell,
                                        const datastore::UserBaseInfo& user) = 0;
    virtual void deleteGroupFriendListCell(AddGroupFriendListCell& cell,
                                           const datastore::UserBaseInfo& user) = 0;
};

class AddGroupFriendListCell : public ECImageConsumerCell, public QCheckBoxDelegate {
  public:
    static constexpr double kHeight = 67;
    static constexpr double kWidth = 320;
    static constexpr const char* kDefaultAvatar = "chat_person_cell_default.png";
    static constexpr const char* kNameFont = "STHeitiSC-Medium";

    AddGroupFriendListCell(std::string reuseIdentifier,
                           std::weak_ptr<platform::ManagedObjectContext> moc);
    // initWithStyle:reuseIdentifier:withUserInfoArray:withIsLastCell:withChecked:withEnable:
    // imageDisplayerDelegate:MOC: (the displayer is not kept: the row saves its own avatars).
    static std::shared_ptr<AddGroupFriendListCell> create(
        const std::string& reuseIdentifier, const datastore::UserBaseInfo& user, bool isLast,
        bool checked, bool enable, std::weak_ptr<platform::ManagedObjectContext> moc);

    void setChecked(bool checked);
    // The enable flag is not applied.
    void setChecked(bool checked, bool enable);
    const datastore::UserBaseInfo& getUserProfile() const { return userProfile; }

    void viewTapped();
    void avatarTapped();
    void didSelectedCheckBox(QCheckBox& box, bool checked) override;

    void imageFetchStarted(const std::string& url) override;
    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;

    datastore::UserBaseInfo userProfile;
    std::weak_ptr<AddGroupFriendListCellDelegate> delegate;
    std::shared_ptr<QCheckBox> checkBox;
    std::shared_ptr<platform::ui::UIImageView> portImageView;
    std::shared_ptr<platform::ui::UILabel> nameLabel;
    std::shared_ptr<platform::ui::UILabel> descLabel;
    std::shared_ptr<platform::ui::UIView> lineView;
    // Where the avatar is kept (empty without an avatar address).
    std::string localImageURL;

  private:
    void build(bool isLast, bool checked, bool enable);
    void showAvatar();
};

}  // namespace application
