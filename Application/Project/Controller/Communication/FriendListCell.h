#pragma once
// FriendListCell: a friend's row of the plain kind: an 80-point square avatar view at (10, 10)
// painted in a random colour and tagged with the row's index + 100, the friend's name beside
// it (21 points) and a description under the name (19 points). A tap on the avatar tells the
// delegate, when it takes the news, which row's avatar it was (by the avatar's tag). The friend
// list draws its rows with MessageListCell; this row is there for lists that want the plain one.
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace platform::ui {
class UIImageView;
class UILabel;
}  // namespace platform::ui

namespace application {

class FriendListCell;

class FriendListCellDelegate {
  public:
    virtual ~FriendListCellDelegate() = default;
    // Whether the delegate takes friendListCell:imageTappedWithIndex: (optional).
    virtual bool answersImageTapped() const { return false; }
    // friendListCell:imageTappedWithIndex: (the row, the avatar's tag).
    virtual void friendListCell(FriendListCell& cell, std::int64_t index) {
        (void)cell;
        (void)index;
    }
};

class FriendListCell : public platform::ui::UITableViewCell {
  public:
    static constexpr double kAvatarSide = 80;
    static constexpr std::int64_t kAvatarTagBase = 100;

    FriendListCell(platform::ui::UITableViewCellStyle style, std::string reuseIdentifier);
    // initWithStyle:reuseIdentifier:index:
    static std::shared_ptr<FriendListCell> create(platform::ui::UITableViewCellStyle style,
                                                  const std::string& reuseIdentifier,
                                                  std::int64_t index);

    // The avatar's tap.
    void imageTapped();

    std::shared_ptr<platform::ui::UIImageView> portImageView;
    std::shared_ptr<platform::ui::UILabel> nameLabel;
    std::shared_ptr<platform::ui::UILabel> descLabel;
    std::weak_ptr<FriendListCellDelegate> delegate;

  private:
    void build(std::int64_t index);
};

}  // namespace application
