/*
 * Shows one selected user's avatar or the add-user picture, and can be filled again for another
 * user. create() makes the tile with an empty picture view, so updateUserProfile() has to follow.
 * Given a user, it keeps a copy and a weak link to the result row and starts the avatar through
 * updateView(); given none, it forgets both. A tap is passed on only while the result row still
 * exists.
 */
#include "Application/Project/Controller/Communication/AddGroupSelectedFriendListCell.h"

#include "Application/Project/Controller/Communication/AddGroupFriendListCell.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

AddGroupSelectedFriendListCell::AddGroupSelectedFriendListCell(
    std::string reuseIdentifier, std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer,
    std::weak_ptr<platform::ManagedObjectContext> moc)
    : ECImageConsumerCell(UITableViewCellStyle::Default, std::move(reuseIdentifier),
                          std::move(displayer), std::move(moc)) {}

std::shared_ptr<AddGroupSelectedFriendListCell> AddGroupSelectedFriendListCell::create(
    const std::string& reuseIdentifier, const Rect& rect,
    std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer,
    std::weak_ptr<platform::ManagedObjectContext> moc) {
    auto tile = BaseTextBoardCell::make<AddGroupSelectedFriendListCell>(
        reuseIdentifier, std::move(displayer), std::move(moc));
    // The tile itself is a fixed square; rect only places and sizes the picture inside it, so a 35
    // by 35 rect gives a 32 by 32 picture.
    tile->setFrame(Rect(0, 0, kSide, kSide));
    tile->rect = rect;
    // The picture fills the tile less 3 points each way.
    tile->avataImageView = std::make_shared<UIImageView>(
        Rect(rect.origin.x, rect.origin.y, rect.size.width - 3, rect.size.height - 3));
    tile->avataImageView->setUserInteractionEnabled(true);
    tile->contentView()->addSubview(tile->avataImageView);
    return tile;
}

void AddGroupSelectedFriendListCell::updateUserProfile(
    const std::shared_ptr<AddGroupFriendListCell>& row,
    const std::optional<datastore::UserBaseInfo>& user, bool withDefault) {
    // The tile can be filled many times, and a second recogniser would report each tap twice, so
    // it is added once. It then stays, even if a later call passes withDefault as true.
    if (!withDefault && !tapAdded_) {
        tapAdded_ = true;
        std::weak_ptr<AddGroupSelectedFriendListCell> weak =
            std::static_pointer_cast<AddGroupSelectedFriendListCell>(shared_from_this());
        CommonMethod::viewAddGuestureRecognizer(contentView(), weak, [weak](UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->tileTapped();
        });
    }
    if (!user) {
        // Dropping the link also silences the tap, since tileTapped() stops when the link is
        // expired.
        friendListCell.reset();
        userProfile.reset();
        avataImageView->setImage(CommonMethod::drawImageToRect(
            imageNamed(kAddUserPicture),
            Rect(0, 0, avataImageView->frame().size.width, avataImageView->frame().size.height)));
        return;
    }
    friendListCell = row;
    userProfile = user;
    updateView(*user, rect);
}

void AddGroupSelectedFriendListCell::updateView(const datastore::UserBaseInfo& user, const Rect&) {
    const std::string url = user.portraitName.value_or("");
    // The stock avatar goes up first, so a refilled tile does not keep the last user's face while
    // the fetch runs, or when the user has no portrait.
    avataImageView->setImage(imageNamed(kDefaultAvatar));
    if (!url.empty()) fetchImage({url}, false);
}

void AddGroupSelectedFriendListCell::tileTapped() {
    // A kept userProfile is not enough for a tap to count: the result row must still be alive.
    if (friendListCell.expired()) return;
    if (auto d = delegate.lock()) d->avataTapped(*this, userProfile);
}

void AddGroupSelectedFriendListCell::imageFetchDone(const platform::graphics::ImagePtr& image,
                                                    const std::string& url) {
    // Drops an answer that has no picture or whose address no longer matches the cell.
    if (!image || !currentUrlMatchCell(url)) return;
    avataImageView->layer().addAnimation(imageTransition(), "fade");
    avataImageView->setImage(TpvCommonUtils::cutCenterPartImage(image, avataImageView->frame().size));
}

// Same as imageFetchDone() but without the fade.
void AddGroupSelectedFriendListCell::imageFetchFromeCacheDone(
    const platform::graphics::ImagePtr& image, const std::string& url) {
    if (!image || !currentUrlMatchCell(url)) return;
    avataImageView->setImage(TpvCommonUtils::cutCenterPartImage(image, avataImageView->frame().size));
}

}  // namespace application
