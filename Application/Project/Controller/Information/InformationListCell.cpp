/*
 * Shows one information item as a table row. didCreate builds the title label, the date label and
 * a thin separator once, and drawInformationList then fills and places the labels for the item it
 * is given, so a reused row needs no new views. Both methods that touch the labels rely on
 * didCreate having run first. The item's package address and id are copied into the row along with
 * the text.
 */
#include "Application/Project/Controller/Information/InformationListCell.h"

#include <algorithm>

#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/InformationList.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

InformationListCell::InformationListCell(std::string reuseIdentifier)
    : BaseTextBoardCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void InformationListCell::didCreate() {
    BaseTextBoardCell::didCreate();
    // Older systems draw a chosen row on a light grey of its own.
    if (TpvCommonUtils::currentOSVersion() < 7)
        setSelectedBackgroundView(
            std::make_shared<UIImageView>(CommonMethod::createImageWithColor(UIColor::white(0.9))));
    titleLabel = initLabel(Rect(), UIColor::fromHex("0x333333"), UIColor::clear());
    titleLabel->setFont(TpvCommonUtils::fontWithSize(16));
    titleLabel->setNumberOfLines(2);
    titleLabel->setHighlightedTextColor(UIColor::whiteColor());
    contentView()->addSubview(titleLabel);
    dateLabel = initLabel(Rect(), UIColor::fromHex("0x999999"), UIColor::clear());
    dateLabel->setFont(TpvCommonUtils::fontWithSize(12));
    dateLabel->setHighlightedTextColor(UIColor::whiteColor());
    contentView()->addSubview(dateLabel);
    // Takes the last point of the 60 high row (59 + 1) and is inset by 20 on both sides: 280 wide
    // in a 320 wide row.
    auto separator = UILabel::create(Rect(20, 59, frame().size.width - 40, 1));
    separator->setBackgroundColor(UIColor::fromHex("0xcdcdcd"));
    contentView()->addSubview(separator);
}

// Clears the texts only; zipURL and informationID keep the former item's values until
// drawInformationList overwrites them.
void InformationListCell::resetViews() {
    titleLabel->setText("");
    dateLabel->setText("");
}

void InformationListCell::drawInformationList(const datastore::InformationList& item) {
    resetViews();
    const std::string title = item.title().value_or("");
    titleLabel->setText(title);
    titleLabel->setLineBreakMode(platform::graphics::LineBreakMode::TailTruncation);
    // Measured with the label's own font and truncation mode. The height then centres the title:
    // 40 high gives y = (60 - 40) / 2 = 10.
    const Size titleSize =
        TpvCommonUtils::sizeForText(title, titleLabel->font(), Size(kTitleWidth, 40),
                                    platform::graphics::LineBreakMode::TailTruncation);
    titleLabel->setFrame(Rect(20, (kHeight - titleSize.height) / 2,
                              std::min(titleSize.width, kTitleWidth), titleSize.height));

    // The time is text in milliseconds and the formatter gets seconds: "1400000000000" becomes
    // 1400000000.
    const double millis = platform::strings::leadingDouble(item.lastUpdateTime().value_or(""));
    dateLabel->setText(CommonMethod::getFormatedTime(millis / 1000));
    // The text has to be set before it is measured, because its width fixes the left edge: 62 wide
    // starts at 300 - 62 = 238.
    const Size dateSize = TpvCommonUtils::sizeForText(dateLabel->text(), dateLabel->font());
    dateLabel->setFrame(Rect(kDateRight - dateSize.width, (kHeight - dateSize.height) / 2,
                             dateSize.width, dateSize.height));

    zipURL = item.zipURL().value_or("");
    informationID = item.informationID();
}

}  // namespace application
