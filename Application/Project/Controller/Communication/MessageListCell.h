#pragma once
// MessageListCell: the 64-point row of one user in the private-letter list and in the friend
// list: avatar with the unread badge over its corner, name, the last one-to-one message
// exchanged with that user ("name:text", or 图片 / 语音 / 未知 for other kinds) and its time,
// and a delete button that a sideways swipe reveals (either direction). A tap on the row asks
// the delegate to open the chat, a tap on the avatar to open the member page, the delete
// button to delete the entry.
//
// The row keeps the list entry it shows without owning it; reuse empties the texts but keeps
// the entry, the badge count and the delete button's visibility until the list fills it again.
//
// Main thread only; create with create() (the lists' full row) or createPlain() (the views
// only: no background picture, no swipe, no delete button).

#include <cstdint>
#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"

namespace datastore {
class PrivateUserListDataModal;
}
namespace platform::ui {
class UIButton;
class UIGestureRecognizer;
class UIImageView;
class UILabel;
class UIView;
}  // namespace platform::ui

namespace application {

class MessageListCell;
using UserListEntry = std::shared_ptr<datastore::PrivateUserListDataModal>;

class MessageListCellDelegate {
  public:
    virtual ~MessageListCellDelegate() = default;
    virtual void getMemberInfo(const UserListEntry& entry) = 0;
    virtual void startToChat(MessageListCell& cell, const UserListEntry& entry,
                             std::int32_t newMessageCount) = 0;
    // Optional: a list without them ignores the delete button and other rows' buttons.
    virtual void deleteUserInfo(const UserListEntry& entry) { (void)entry; }
    virtual void hiddenOtherCellDeleteButton() {}
};

class MessageListCell : public ECImageConsumerCell {
  public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kDefaultAvatar = "chat_person_cell_default.png";

    // initWithStyle:reuseIdentifier:imageDisplayerDelegate:MOC:
    static std::shared_ptr<MessageListCell> create(
        const std::string& reuseIdentifier,
        std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
        std::weak_ptr<platform::ManagedObjectContext> moc, double width = 320);
    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<MessageListCell> createPlain(const std::string& reuseIdentifier,
                                                        double width = 320);

    MessageListCell(std::string reuseIdentifier,
                    std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
                    std::weak_ptr<platform::ManagedObjectContext> moc, double width, bool full);

    // Fills the row from the entry: name, last message, its time, avatar.
    void updateItemInfo(const UserListEntry& entry);
    // The badge: a count of 1 or more shows it and is kept; below 1 hides it and keeps the
    // count last shown.
    void updateMessageCount(std::int32_t count);
    // One more unread letter.
    void updateMessageCount();
    void setDeleteButtonHidden(bool hidden);
    void hiddenDeleteButton() { setDeleteButtonHidden(true); }
    void drawAvatar(const std::string& url);

    std::int32_t newMessageCount() const { return newMessageCount_; }
    UserListEntry getPrivateUserListDataModal() const { return dataModal_.lock(); }
    void setDelegate(std::weak_ptr<MessageListCellDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // ---- Touches ----
    void cellTapped();
    void imageTapped();
    void handleSwipeFrom();
    void deleteUser();

    // ---- Reuse and pictures ----
    void prepareForReuse() override;
    void imageFetchStarted(const std::string& url) override;
    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;

    // ---- Parts ----
    const std::shared_ptr<platform::ui::UIView>& containerView() const { return container_; }
    const std::shared_ptr<platform::ui::UIImageView>& portImageView() const { return avatar_; }
    const std::shared_ptr<platform::ui::UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& messLabel() const { return messLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<platform::ui::UIButton>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<platform::ui::UIButton>& newMessageButton() const { return badge_; }

  protected:
    void didCreate() override;

  private:
    void initSubViews();
    void initControl();

    double width_;
    bool full_;
    std::shared_ptr<platform::ui::UIView> container_;
    std::shared_ptr<platform::ui::UIImageView> avatar_;
    std::shared_ptr<platform::ui::UIButton> badge_;
    std::shared_ptr<platform::ui::UILabel> nameLabel_;
    std::shared_ptr<platform::ui::UILabel> dateLabel_;
    std::shared_ptr<platform::ui::UILabel> messLabel_;
    std::shared_ptr<platform::ui::UIView> bottomLine_;
    std::shared_ptr<platform::ui::UIButton> deleteButton_;
    std::weak_ptr<datastore::PrivateUserListDataModal> dataModal_;
    std::int32_t newMessageCount_ = 0;
    std::weak_ptr<MessageListCellDelegate> delegate_;
};

}  // namespace application
