#include "Application/Project/Controller/Communication/UserListCell.h"

#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "DataStore/Entity/Alumni.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UILabel.h"

namespace application {

std::shared_ptr<UserListCell> UserListCell::create(const std::string& reuseIdentifier) {
    return makeRow<UserListCell>(reuseIdentifier);
}

void UserListCell::updateCell(const std::shared_ptr<datastore::Alumni>& entry) {
    userProfile = entry;
    if (!entry) return;
    if (const auto url = entry->imageUrl(); url && !url->empty())
        portImageView->updateImage(platform::Value(*url));
    titLabel->setText(entry->userName().value_or(""));
    desLabel->setText(entry->companyName().value_or(""));
}

void UserListCell::viewTapped() {
    auto entry = userProfile.lock();
    if (!entry) return;
    openMemberPage(platform::strings::leadingInt32(entry->userId().value_or("")));
}

}  // namespace application
