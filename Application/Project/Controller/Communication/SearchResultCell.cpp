#include "Application/Project/Controller/Communication/SearchResultCell.h"

#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "DataStore/Model/UserProfile.h"
#include "platform/uikit/UILabel.h"

namespace application {

namespace {
// A field the profile does not fill reads as nothing rather than as a placeholder word.
std::string text(const std::optional<std::string>& field) { return field.value_or(""); }
}  // namespace

std::shared_ptr<SearchResultCell> SearchResultCell::create(const std::string& reuseIdentifier) {
    return makeRow<SearchResultCell>(reuseIdentifier);
}

void SearchResultCell::updateCell(const std::shared_ptr<datastore::UserProfile>& profile) {
    userProfile = profile;
    if (!profile) return;
    datastore::UserBaseInfo user = CommonMethod::userBaseInfoWithUserProfile(*profile);
    user.parseValueProperties();
    if (user.portraitName && !user.portraitName->empty())
        portImageView->updateImage(platform::Value(*user.portraitName));
    titLabel->setText(text(user.chName) + "|" + text(user.enName));
    desLabel->setText(text(user.company) + " " + text(user.department) + " " +
                      text(user.position));
}

void SearchResultCell::viewTapped() {
    auto profile = userProfile.lock();
    if (!profile) return;
    openMemberPage(profile->userID());
}

}  // namespace application
