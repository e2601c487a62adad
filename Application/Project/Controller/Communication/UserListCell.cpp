#include "Application/Project/Controller/Communication/UserListCell.h"

#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/Alumni.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UILabel.h"

namespace application {

using namespace platform::ui;

UserListCell::UserListCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

std::shared_ptr<UserListCell> UserListCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<UserListCell>(reuseIdentifier);
    cell->setFrame(Rect(0, 0, cellWidth(), cellHeight()));
    cell->initSubViews();
    return cell;
}

void UserListCell::initSubViews() {
    views_ = MemberRowViews::build(*this);
    portImageView = views_.portImageView;
    titLabel = views_.titLabel;
    desLabel = views_.desLabel;
    bottomLineLabel = views_.bottomLineLabel;
    std::weak_ptr<UserListCell> weak = std::static_pointer_cast<UserListCell>(shared_from_this());
    CommonMethod::viewAddGuestureRecognizer(contentView(), weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->viewTapped();
    });
}

void UserListCell::updateCell(const std::shared_ptr<datastore::Alumni>& entry) {
    userProfile = entry;
    if (!entry) return;
    if (const auto url = entry->imageUrl(); url && !url->empty())
        portImageView->updateImage(platform::Value(*url));
    titLabel->setText(entry->userName().value_or(""));
    desLabel->setText(entry->companyName().value_or(""));
}

void UserListCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    views_.clear();
}

void UserListCell::viewTapped() {
    auto entry = userProfile.lock();
    if (!entry) return;
    auto page = std::make_shared<CommunicationPersonalInfoViewController>(
        nullptr, nullptr, platform::strings::leadingInt32(entry->userId().value_or("")),
        std::static_pointer_cast<UserListCell>(shared_from_this()), false);
    CommonMethod::pushViewController(page, true);
}

}  // namespace application
