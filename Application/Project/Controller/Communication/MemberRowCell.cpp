#include "Application/Project/Controller/Communication/MemberRowCell.h"

#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/uikit/UILabel.h"

namespace application {

using namespace platform::ui;

MemberRowCell::MemberRowCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void MemberRowCell::initSubViews() {
    views_ = MemberRowViews::build(*this);
    portImageView = views_.portImageView;
    titLabel = views_.titLabel;
    desLabel = views_.desLabel;
    bottomLineLabel = views_.bottomLineLabel;
    std::weak_ptr<MemberRowCell> weak = std::static_pointer_cast<MemberRowCell>(shared_from_this());
    CommonMethod::viewAddGuestureRecognizer(contentView(), weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->viewTapped();
    });
}

void MemberRowCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    views_.clear();
}

void MemberRowCell::openMemberPage(std::int32_t userId) {
    auto page = std::make_shared<CommunicationPersonalInfoViewController>(
        nullptr, nullptr, userId, std::static_pointer_cast<MemberRowCell>(shared_from_this()),
        false);
    CommonMethod::pushViewController(page, true);
}

}  // namespace application
