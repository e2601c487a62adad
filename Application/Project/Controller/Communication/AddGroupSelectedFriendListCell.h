#pragma once
// AddGroupSelectedFriendListCell: one tile of the member picker's strip of selected users (35
// points; the strip is a table turned on its side, so each tile is turned back). It shows the
// user's avatar, or the add-user picture when it stands for no user. A tile made with
// withDefault NO answers a tap by telling its delegate which user (and result row) it shows.
// Main thread only; create with create().

#include <memory>
#include <optional>
#include <string>

#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"
#include "DataStore/Model/UserBaseInfo.h"

namespace platform::ui {
class UIImageView;
}

namespace application {

class AddGroupFriendListCell;
class AddGroupSelectedFriendListCell;

class AddGroupSelectedFriendListCellDelegate {
  public:
    virtual ~AddGroupSelectedFriendListCellDelegate() = default;
    virtual void avataTapped(AddGroupSelectedFriendListCell& tile,
                             const std::optional<datastore::UserBaseInfo>& user) = 0;
};

class AddGroupSelectedFriendListCell : public ECImageConsumerCell {
  public:
    static constexpr double kSide = 35;
    static constexpr const char* kAddUserPicture = "communication_group_add_user.png";
    static constexpr const char* kDefaultAvatar = "chat_person_cell_default.png";

    AddGroupSelectedFriendListCell(std::string reuseIdentifier,
                                   std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer,
                                   std::weak_ptr<platform::ManagedObjectContext> moc);
    // initWithStyle:reuseIdentifier:withRect:imageDisplayerDelegate:MOC:
    static std::shared_ptr<AddGroupSelectedFriendListCell> create(
        const std::string& reuseIdentifier, const platform::ui::Rect& rect,
        std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer,
        std::weak_ptr<platform::ManagedObjectContext> moc);

    void updateUserProfile(const std::shared_ptr<AddGroupFriendListCell>& row,
                           const std::optional<datastore::UserBaseInfo>& user, bool withDefault);
    void updateView(const datastore::UserBaseInfo& user, const platform::ui::Rect& rect);
    void tileTapped();

    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;

    std::optional<datastore::UserBaseInfo> userProfile;
    std::weak_ptr<AddGroupFriendListCell> friendListCell;
    std::weak_ptr<AddGroupSelectedFriendListCellDelegate> delegate;
    std::shared_ptr<platform::ui::UIImageView> avataImageView;
    platform::ui::Rect rect;

  private:
    bool tapAdded_ = false;
};

}  // namespace application
