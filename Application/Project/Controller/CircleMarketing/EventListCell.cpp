/*
 * Builds the row's views once in didCreate and fills them anew for each event in drawEvent. The
 * layout is worked out by hand while filling: each text is measured, and later frames are placed
 * from earlier ones, so the order of the steps in drawEvent matters. The week and day labels sit
 * inside the date box and use its coordinates; the other labels sit in the content view, to the
 * right of the box.
 */
#include "Application/Project/Controller/CircleMarketing/EventListCell.h"

#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Entity/EventList.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvTextPool;

namespace {
// Used for the box's frame and for centring the two labels in it, so both stay in step.
constexpr double kBoxWidth = 59;
}

// Leaves the views null; they exist once didCreate has run, which must come before drawEvent.
EventListCell::EventListCell(std::string reuseIdentifier)
    : BaseTextBoardCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void EventListCell::didCreate() {
    BaseTextBoardCell::didCreate();
    setBackgroundColor(UIColor::fromRGB8(251, 251, 251));
    contentView()->setBackgroundColor(UIColor::fromRGB8(251, 251, 251));
    setAccessoryType(UITableViewCellAccessoryType::None);
    setSelectionStyle(UITableViewCellSelectionStyle::None);

    dateImageView = std::make_shared<UIImageView>(nullptr);
    // The box spans x 10 to 69 and y 10 to 77; drawEvent hangs the other labels on these edges.
    dateImageView->setFrame(Rect(10, 10, kBoxWidth, 67));
    contentView()->addSubview(dateImageView);
    // Makes a label with an empty frame and adds it to the given parent; drawEvent gives it its
    // size once there is text to measure.
    auto label = [&](const UIColor& colour, const UIFont& font, const std::shared_ptr<UIView>& in) {
        auto l = initLabel(Rect(), colour, UIColor::clear());
        l->setFont(font);
        in->addSubview(l);
        return l;
    };
    weekLabel = label(UIColor::whiteColor(), TpvCommonUtils::boldFontWithSize(9), dateImageView);
    dayLabel = label(UIColor::whiteColor(), UIFont("HelveticaNeue-UltraLight", 36), dateImageView);
    const auto grey = UIColor::fromRGB8(130, 130, 140);
    const auto blue = UIColor::fromRGB8(54, 120, 181);
    nameLabel =
        label(UIColor::fromRGB8(98, 87, 87), TpvCommonUtils::fontWithSize(15), contentView());
    // 0 lifts the limit on lines; the height of 40 allowed in drawEvent is what bounds the title.
    nameLabel->setNumberOfLines(0);
    nameLabel->setLineBreakMode(platform::graphics::LineBreakMode::TailTruncation);
    groupLabel = label(grey, TpvCommonUtils::fontWithSize(13), contentView());
    groupLabel->setLineBreakMode(platform::graphics::LineBreakMode::TailTruncation);
    signUpInfoLabel = label(grey, TpvCommonUtils::fontWithSize(13), contentView());
    statusLabel = label(blue, TpvCommonUtils::fontWithSize(13), contentView());
    comingDayLabel = label(blue, TpvCommonUtils::fontWithSize(13), contentView());
}

// Clears the texts alone, so that a reused row shows nothing of its former event. Frames and the
// picture stay until drawEvent sets them.
void EventListCell::resetViews() {
    for (const auto& l :
         {weekLabel, dayLabel, nameLabel, groupLabel, signUpInfoLabel, statusLabel, comingDayLabel})
        l->setText("");
}

void EventListCell::drawEvent(const datastore::EventList& event) {
    resetViews();
    // The start time is stored in milliseconds and the conversion takes seconds: 1700000000000
    // becomes 1700000000.
    const platform::Date start = CommonUtils::convertDateTimeFromUnixTS(event.startTime() / 1000);
    const bool english = tpvlib::TpvSystemInfoManager::instance().currentLanguageCode() == 1;
    const std::string month = CommonUtils::datetimeWithFormat(english ? "MMM" : "MM", start);
    const std::string weekday = CommonUtils::datetimeWithFormat("EEEE", start);
    // Language code 1 gives a short month name and the weekday; other languages give the two-digit
    // month followed by 月, as in "05月 " and the weekday.
    weekLabel->setText(english ? month + " " + weekday : month + "月 " + weekday);
    const Size w = TpvCommonUtils::sizeForText(weekLabel->text(), weekLabel->font());
    // Centres the text in the box: a width of 39 starts at (59 - 39) / 2 = 10. A text wider than
    // 59 gets a negative x and sticks out equally on both sides.
    weekLabel->setFrame(Rect((kBoxWidth - w.width) / 2, 9, w.width, w.height));

    dayLabel->setText(CommonUtils::datetimeWithFormat("dd", start));
    const Size d = TpvCommonUtils::sizeForText(dayLabel->text(), dayLabel->font());
    // Starts 5 below the week label, whose frame must therefore be set first.
    dayLabel->setFrame(
        Rect((kBoxWidth - d.width) / 2, weekLabel->frame().maxY() + 5, d.width, d.height));

    const Rect box = dateImageView->frame();
    nameLabel->setText(event.eventTitle().value_or(""));
    // The title gets at most 220 by 40. With its top at y 10 it ends at 50 or above, clear of the
    // sign-up line at 77.
    const Size n = TpvCommonUtils::sizeForText(nameLabel->text(), nameLabel->font(), Size(220, 40),
                                               platform::graphics::LineBreakMode::TailTruncation);
    nameLabel->setFrame(Rect(box.maxX() + 10, box.origin.y, n.width, n.height));

    groupLabel->setText("");
    const Size g = TpvCommonUtils::sizeForText("", groupLabel->font(), Size(220, 20),
                                               platform::graphics::LineBreakMode::TailTruncation);
    groupLabel->setFrame(Rect(box.maxX() + 10, nameLabel->frame().maxY() + 7, g.width, g.height));

    signUpInfoLabel->setText(ProjectAPI::fillPattern(
        TpvTextPool::textForKey("placedSignUpCountMsg"), {std::to_string(event.applyCount())}));
    const Size s = TpvCommonUtils::sizeForText(signUpInfoLabel->text(), signUpInfoLabel->font());
    signUpInfoLabel->setFrame(Rect(box.maxX() + 10, box.maxY(), s.width, s.height));

    // Testing for != 0 instead of == 1 keeps negative odd ids grey too, as -3 % 2 is -1 in C++.
    dateBoxImage = event.eventId() % 2 != 0 ? "eventGrayIcon.png" : "eventRedIcon.png";
    dateImageView->setImage(imageNamed(dateBoxImage));
    // Must follow the sign-up label's layout, because the day label takes its y from that frame.
    drawInterValDay(CommonUtils::getElapsedDayCount(start));
}

// Below 0 the label is emptied and keeps its old frame; 0 shows the in-process text; 3 shows "3 "
// and the day title.
void EventListCell::drawInterValDay(int days) {
    if (days < 0) {
        comingDayLabel->setText("");
        return;
    }
    comingDayLabel->setText(days == 0 ? TpvTextPool::textForKey("inProcessTitle")
                                      : std::to_string(days) + " " +
                                            TpvTextPool::textForKey("holdDayTitle"));
    const Size c = TpvCommonUtils::sizeForText(comingDayLabel->text(), comingDayLabel->font());
    // A cell not yet laid out has width 0, so 320 stands in. The text ends 8 before the right
    // edge: at width 320, a text 60 wide starts at 252.
    const double W = frame().size.width > 0 ? frame().size.width : 320;
    comingDayLabel->setFrame(
        Rect(W - 8 - c.width, signUpInfoLabel->frame().origin.y, c.width, c.height));
}

}  // namespace application
