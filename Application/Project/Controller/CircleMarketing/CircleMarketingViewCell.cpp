/*
 * Lays out one event as a card and fills its banner from the network or a cache. didCreate builds
 * the views once; drawEventList then sets the texts and works out the frames from the measured
 * text, top to bottom, since each part is placed from the one above. Pictures take a separate
 * path: drawAvatar starts a fetch, and the imageFetch callbacks put the result in the banner
 * through showBanner. The cell holds the event and its delegate weakly, so their owners must keep
 * them alive.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingViewCell.h"

#include <algorithm>

#include "Application/Project/Utils/CommonUtils.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace {

constexpr double kUnbounded = 100000;
constexpr double kCardRight = 302;

// Keeps what comes before the first space: "2020-05-01 09:00" gives "2020-05-01". With no space,
// find returns npos and substr keeps the whole text; a missing text gives an empty string.
std::string datePart(const std::optional<std::string>& text) {
    const std::string t = text.value_or("");
    return t.substr(0, t.find(' '));
}

std::string numberText(double value) {
    // The start time as its plain decimal text (milliseconds since 1970).
    const auto whole = static_cast<long long>(value);
    // A value without a fraction is printed as an integer, so 1500000000000.0 becomes
    // "1500000000000" with no decimal point or exponent.
    if (static_cast<double>(whole) == value) return std::to_string(whole);
    return platform::Value(value).stringValue();
}

}  // namespace

CircleMarketingViewCell::CircleMarketingViewCell(
    std::string reuseIdentifier, std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayer,
    std::weak_ptr<platform::ManagedObjectContext> moc)
    : ECImageConsumerCell(UITableViewCellStyle::Default, std::move(reuseIdentifier),
                          std::move(imageDisplayer), std::move(moc)) {}

void CircleMarketingViewCell::didCreate() {
    ECImageConsumerCell::didCreate();
    setBackgroundColor(UIColor::clear());
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    // Falls back to 320 while the cell has no width yet, which makes the card 320 - 8 - 8 = 304
    // wide.
    const double W = frame().size.width > 0 ? frame().size.width : 320;

    contentImageView =
        std::make_shared<UIImageView>(imageNamed("information_circleMarketing_cell_bg.png"));
    contentImageView->setFrame(Rect(kLeftMargin, kTopMargin, W - kLeftMargin - kRightMargin, 215));
    contentImageView->setUserInteractionEnabled(true);
    contentView()->addSubview(contentImageView);

    headImageView = std::make_shared<UIImageView>(nullptr);
    headImageView->setFrame(Rect(2, 2, 300, 145));
    headImageView->setBackgroundColor(UIColor::clear());
    headImageView->setUserInteractionEnabled(true);
    contentImageView->addSubview(headImageView);

    titleBG = std::make_shared<UIImageView>(imageNamed("information_titleLabel_bg.png"));
    // The bar starts at y = 128 while the banner reaches down to 147, so they overlap; being added
    // after the banner, the bar is drawn over it.
    titleBG->setFrame(Rect(2, 128, 301, 30));
    contentImageView->addSubview(titleBG);

    // Labels start with an empty frame because drawEventList sizes them to their text. A line
    // count of 0 means no limit.
    auto label = [&](const char* colour, int lines) {
        auto l = initLabel(Rect(), UIColor::fromHex(colour), UIColor::clear());
        l->setFont(UIFont::systemFont(15));
        l->setNumberOfLines(lines);
        return l;
    };
    titleLabel = label("0x2e2e2e", 0);
    // The title is a child of the bar, so its frame is relative to the bar; the other three labels
    // are placed relative to the card.
    titleBG->addSubview(titleLabel);
    dateLabel = label("0x868686", 2);
    contentImageView->addSubview(dateLabel);
    timeLabel = label("0xe83e0b", 1);
    contentImageView->addSubview(timeLabel);
    applyCountLabel = label("0x868686", 1);
    contentImageView->addSubview(applyCountLabel);
}

void CircleMarketingViewCell::resetViews() {
    titleLabel->setText("");
    timeLabel->setText("");
    dateLabel->setText("");
    applyCountLabel->setText("");
}

void CircleMarketingViewCell::hideTimeLabel() { timeLabel->setHidden(true); }
void CircleMarketingViewCell::showTimeLabel() { timeLabel->setHidden(false); }

void CircleMarketingViewCell::viewTapped() {
    if (auto d = delegate.lock()) d->cellTapped();
}

void CircleMarketingViewCell::drawAvatar(const std::optional<std::string>& url) {
    // Without an address there is nothing to fetch, so the banner is cleared at once.
    if (!url || url->empty()) {
        headImageView->setImage(nullptr);
        return;
    }
    fetchImage({*url}, false);
}

// Call after didCreate, on which all the labels and views used here depend. The order of the steps
// matters: the bar's new frame places the title, time and date, and the date's frame places the
// sign-up count.
void CircleMarketingViewCell::drawEventList(const std::shared_ptr<datastore::EventList>& event) {
    eventList = event;
    if (!event) return;
    for (const auto& image : event->eventImageList())
        if (image) drawAvatar(image->imageUrl());

    // Title, title bar and card grow with half the title's measured height.
    const std::string title = event->eventTitle().value_or("");
    titleLabel->setText(title);
    const Size t =
        TpvCommonUtils::sizeForText(title, titleLabel->font(), Size(kTitleWidth, kUnbounded),
                                    platform::graphics::LineBreakMode::CharWrap);
    Rect bar = titleBG->frame();
    // A title measured at 36 points gives a bar of 36 * 0.5 + 30 = 48 and a card of 36 * 0.5 + 215
    // = 233. Both are computed from constants, not from the old height, so drawing again does not
    // make them grow.
    bar.size.height = t.height * 0.5 + 30;
    titleBG->setFrame(bar);
    Rect card = contentImageView->frame();
    card.size.height = t.height * 0.5 + 215;
    contentImageView->setFrame(card);
    // With the same 36-point title, y is (48 - 36) / 2 + 10 = 16 inside the bar.
    titleLabel->setFrame(
        Rect(10, (bar.size.height - t.height) / 2 + 10, std::min(t.width, kTitleWidth), t.height));

    timeLabel->setText(
        CommonUtils::getQuantumTimeWithDateFormat(platform::Value(numberText(event->startTime()))));
    const Size s = TpvCommonUtils::sizeForText(timeLabel->text(), timeLabel->font());
    // Right-aligned by hand: a 50-point text starts at 302 - 8 - 50 = 244 and ends at 294. The
    // bar's origin is added to y because this label lies in the card.
    timeLabel->setFrame(Rect(kCardRight - kRightMargin - s.width,
                             bar.origin.y + (bar.size.height - s.height) / 2 + 10,
                             std::min(s.width, 80.0), s.height));

    const std::string from = datePart(event->startTimeStr());
    const std::string to = datePart(event->endTimeStr());
    // Compares the dates without their times, so an event from 09:00 to 18:00 on one day shows a
    // single date, and a longer one shows "start~end".
    dateLabel->setText(from == to ? from : from + "~" + to);
    const Rect titleFrame = titleLabel->frame();
    // The date follows the bar's lower edge: with the 48-point bar, y is 128 + 48 + 12 = 188. The
    // 40-point height leaves room for its two lines.
    dateLabel->setFrame(Rect(titleFrame.origin.x + 3, bar.maxY() + 12,
                             bar.size.width - 2 * titleFrame.origin.x, 40));

    applyCountLabel->setText("已报名:" + std::to_string(event->applyCount()) + "人");
    const Size a = TpvCommonUtils::sizeForText(applyCountLabel->text(), applyCountLabel->font());
    applyCountLabel->setFrame(Rect(kCardRight - kRightMargin - a.width,
                                   dateLabel->frame().origin.y - 3, std::min(a.width, 120.0),
                                   s.height));
    // Moves the count to the date label's vertical middle, replacing the y set just above and
    // keeping its x.
    applyCountLabel->setCenter(Point(applyCountLabel->frame().midX(), dateLabel->frame().midY()));
}

void CircleMarketingViewCell::showBanner(const platform::graphics::ImagePtr& image) {
    headImageView->setImage(TpvCommonUtils::cutCenterPartImage(image, headImageView->frame().size));
}

void CircleMarketingViewCell::imageFetchStarted(const std::string& url) {
    // Fetches finish later, when the cell may already show another picture's address, so a report
    // for a different address is ignored.
    if (currentUrlMatchCell(url)) headImageView->setImage(nullptr);
}

void CircleMarketingViewCell::imageFetchDone(const platform::graphics::ImagePtr& image,
                                             const std::string& url) {
    if (!currentUrlMatchCell(url)) return;
    // The transition is put on the layer before the image is replaced, so that it covers the
    // change.
    headImageView->layer().addAnimation(imageTransition(), "fade");
    showBanner(image);
}

void CircleMarketingViewCell::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                                       const std::string&) {
    // A cached picture appears at once, without the transition that imageFetchDone adds.
    showBanner(image);
}

}  // namespace application
