/*
 * Lays out a detail row in two steps: didCreate makes the views once, and fill sets texts, picture
 * and frames for the row being shown. Because cells are reused, fill sets all that differs between
 * rows, and it needs the same height the table was given for that row.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingDetailViewCell.h"

#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

CircleMarketingDetailViewCell::CircleMarketingDetailViewCell(std::string reuseIdentifier)
    : BaseTextBoardCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void CircleMarketingDetailViewCell::didCreate() {
    BaseTextBoardCell::didCreate();
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    setBackgroundColor(UIColor::whiteColor());
    iconView = std::make_shared<UIImageView>(nullptr);
    iconView->setFrame(Rect(15, 10, 18, 18));
    contentView()->addSubview(iconView);
    // The label frames stay empty here, since their sizes come from the texts given to fill.
    titleLabel = initLabel(Rect(), UIColor::fromHex(0x324886), UIColor::clear());
    titleLabel->setFont(UIFont::systemFont(14));
    contentView()->addSubview(titleLabel);
    contentLabel = initLabel(Rect(), UIColor::fromHex(0x333333), UIColor::clear());
    contentLabel->setFont(UIFont::systemFont(13));
    // Zero means no limit on lines, so a long value can wrap.
    contentLabel->setNumberOfLines(0);
    contentView()->addSubview(contentLabel);
    line = std::make_shared<UIImageView>(imageNamed("circleMarketing_line.png"));
    contentView()->addSubview(line);
}

void CircleMarketingDetailViewCell::fill(const std::string& iconName, const std::string& title,
                                         const std::string& content, double cellHeight) {
    iconView->setImage(imageNamed(iconName));
    titleLabel->setText(title);
    const Size t = TpvCommonUtils::sizeForText(title, titleLabel->font());
    // Starts 5 points right of the icon, at 15 + 18 + 5 = 38.
    titleLabel->setFrame(Rect(iconView->frame().maxX() + 5, 10, t.width, t.height));
    contentLabel->setText(content);
    const double h = TpvCommonUtils::sizeForText(content, contentLabel->font(), {270, 1e9},
                                                 platform::graphics::LineBreakMode::CharWrap)
                         .height;
    // Uses the title's frame for its left edge and top, so the title must be placed first; it then
    // sits 8 points below the title.
    contentLabel->setFrame(
        Rect(titleLabel->frame().origin.x, titleLabel->frame().maxY() + 8, 240, h));
    // The line takes the last point of the row: a cellHeight of 100 puts it at 99. A height other
    // than the row's own would leave it floating or outside the row.
    line->setFrame(Rect(15, cellHeight - 1, 270, 1));
}

}  // namespace application
