#include "Application/Project/Controller/Communication/MemberRowViews.h"

#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/graphics/Font.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

namespace application {

using namespace platform::ui;
using platform::graphics::Font;

namespace {
constexpr const char* kDefaultAvatar = "chat_person_cell_default.png";
constexpr const char* kBackground = "communication_group_list_cell_background.png";
}  // namespace

MemberRowViews MemberRowViews::build(UITableViewCell& cell) {
    const double m = kMargin;
    MemberRowViews v;
    auto background = std::make_shared<UIImageView>(imageNamed(kBackground));
    background->setFrame(cell.frame());
    cell.setBackgroundView(background);

    v.panel = std::make_shared<UIView>(Rect(0, 0, 320, 75));
    v.panel->setBackgroundColor(UIColor::whiteColor());
    cell.contentView()->addSubview(v.panel);

    v.portImageView = PmImageView::create(Rect(m, m, 60, 55), kDefaultAvatar);
    v.portImageView->setBackgroundColor(UIColor::whiteColor());
    v.portImageView->layer().setBorderWidth(2);
    v.portImageView->layer().setBorderColor(UIColor::white(0.95));
    v.panel->addSubview(v.portImageView);

    const double left = 2 * m + 60;
    v.titLabel = std::make_shared<UILabel>(Rect(left, m, 320 - left - m, 20));
    v.titLabel->setBackgroundColor(UIColor::clear());
    v.titLabel->setFont(Font::systemFont(18));
    v.titLabel->setTextColor(UIColor::black());
    cell.contentView()->addSubview(v.titLabel);

    v.desLabel = std::make_shared<UILabel>(Rect(left, m + 20, 320 - left - m, 20));
    v.desLabel->setBackgroundColor(UIColor::clear());
    v.desLabel->setFont(Font::systemFont(14));
    v.desLabel->setTextColor(UIColor::black());
    v.panel->addSubview(v.desLabel);

    v.bottomLineLabel = CommonMethod::addLabel(Rect(0, 84, cell.frame().size.width, 1), "",
                                               Font::systemFont(21));
    v.bottomLineLabel->setBackgroundColor(UIColor::white(2.0 / 3.0));
    v.panel->addSubview(v.bottomLineLabel);
    return v;
}

void MemberRowViews::clear() const {
    titLabel->setText("");
    desLabel->setText("");
    bottomLineLabel->setText("");
    portImageView->setImage(imageNamed(kDefaultAvatar));
}

}  // namespace application
