#include "Application/Project/Controller/Communication/SearchResultCell.h"

#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "DataStore/Model/UserProfile.h"
#include "platform/uikit/UILabel.h"

namespace application {

using namespace platform::ui;

namespace {
// A field the profile does not fill reads as nothing rather than as a placeholder word.
std::string text(const std::optional<std::string>& field) { return field.value_or(""); }
}  // namespace

SearchResultCell::SearchResultCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

std::shared_ptr<SearchResultCell> SearchResultCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<SearchResultCell>(reuseIdentifier);
    cell->setFrame(Rect(0, 0, cellWidth(), cellHeight()));
    cell->initSubViews();
    return cell;
}

void SearchResultCell::initSubViews() {
    views_ = MemberRowViews::build(*this);
    portImageView = views_.portImageView;
    titLabel = views_.titLabel;
    desLabel = views_.desLabel;
    bottomLineLabel = views_.bottomLineLabel;
    std::weak_ptr<SearchResultCell> weak = std::static_pointer_cast<SearchResultCell>(
        shared_from_this());
    CommonMethod::viewAddGuestureRecognizer(contentView(), weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->viewTapped();
    });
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

void SearchResultCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    views_.clear();
}

void SearchResultCell::viewTapped() {
    auto profile = userProfile.lock();
    if (!profile) return;
    auto page = std::make_shared<CommunicationPersonalInfoViewController>(
        nullptr, nullptr, profile->userID(),
        std::static_pointer_cast<SearchResultCell>(shared_from_this()), false);
    CommonMethod::pushViewController(page, true);
}

}  // namespace application
