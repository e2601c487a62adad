#include "Application/Project/Controller/Communication/FriendListCell.h"

#include <random>

#include "Application/Project/Utils/CommonMethod.h"
#include "platform/graphics/Font.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace application {

using namespace platform::ui;

namespace {

// A random component: a random number modulo 255, as a fraction of 255.
double randomComponent() {
    static std::mt19937 random{std::random_device{}()};
    return static_cast<double>(random() % 255) / 255.0;
}

}  // namespace

FriendListCell::FriendListCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<FriendListCell> FriendListCell::create(UITableViewCellStyle style,
                                                       const std::string& reuseIdentifier,
                                                       std::int64_t index) {
    auto cell = std::make_shared<FriendListCell>(style, reuseIdentifier);
    cell->build(index);
    return cell;
}

void FriendListCell::build(std::int64_t index) {
    const double width = frame().size.width;
    std::weak_ptr<FriendListCell> weak = std::static_pointer_cast<FriendListCell>(
        shared_from_this());

    portImageView = std::make_shared<UIImageView>(Rect(10, 10, kAvatarSide, kAvatarSide));
    const double red = randomComponent();
    const double green = randomComponent();
    const double blue = randomComponent();
    portImageView->setBackgroundColor(UIColor(red, green, blue, 1));
    portImageView->setTag(index + kAvatarTagBase);
    portImageView->setUserInteractionEnabled(true);
    CommonMethod::viewAddGuestureRecognizer(portImageView, weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->imageTapped();
    });
    contentView()->addSubview(portImageView);

    nameLabel = std::make_shared<UILabel>(Rect(100, 10, width - 110, 30));
    nameLabel->setBackgroundColor(UIColor::clear());
    nameLabel->setFont(platform::graphics::Font::systemFont(21));
    contentView()->addSubview(nameLabel);

    descLabel = std::make_shared<UILabel>(Rect(100, 40, width - 110, 25));
    descLabel->setBackgroundColor(UIColor::clear());
    descLabel->setFont(platform::graphics::Font::systemFont(19));
    contentView()->addSubview(descLabel);
}

void FriendListCell::imageTapped() {
    auto d = delegate.lock();
    if (!d || !d->answersImageTapped()) return;
    d->friendListCell(*this, portImageView->tag());
}

}  // namespace application
