/*
 * Lays out one project row at fixed coordinates and fills it from two sources: the texts come from
 * the server record, the picture address from the stored model. updateItemInfo is the entry point
 * for each reuse: it sets the labels, then projectID, then localImageURL, and drawAvatar relies on
 * that last value to choose between the saved file and a fetch. A fetched picture comes back
 * through imageFetchDone, which shows it and writes it to localImageURL, so the next fill with the
 * same address and id can take the file path. projectID stays on the cell for whoever opens the
 * detail screen.
 */
#include "Application/Project/Controller/Business/BusinessItemViewCell.h"

#include "Application/Project/Controller/Business/BusinessItemDetailViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/BusinessItemModel.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::Value;
using tpvlib::TpvCommonUtils;

namespace {

// Missing, null or structured values become an empty string, so a label is blanked instead of
// keeping the text of the project the reused cell showed before.
std::string textOf(const Value& v) {
    return v.isString() || v.isNumber() ? v.stringValue() : std::string();
}

}  // namespace

BusinessItemViewCell::BusinessItemViewCell(
    std::string reuseIdentifier, std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayer,
    std::weak_ptr<platform::ManagedObjectContext> moc)
    : ECImageConsumerCell(UITableViewCellStyle::Default, std::move(reuseIdentifier),
                          std::move(imageDisplayer), std::move(moc)) {}

void BusinessItemViewCell::didCreate() {
    // The base class goes first, and the controls are added once per cell; later fills only change
    // their contents. Selection style None removes the highlight but still lets the table report
    // the tap.
    ECImageConsumerCell::didCreate();
    setBackgroundColor(UIColor::clear());
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    initControls(*contentView());
}

void BusinessItemViewCell::initControls(UIView& content) {
    const double W = 320;
    itemImageView = UIImageView::create(imageNamed(kDefaultImage));
    itemImageView->setFrame(Rect(14, 7, 133, 142));
    content.addSubview(itemImageView);
    const Rect picture = itemImageView->frame();

    // Everything over the picture is placed from its frame. The picture ends at x 147 and y 149,
    // so the icon sits at (24, 124); the name then starts at x 43, is 104 wide and ends exactly at
    // the picture's right edge.
    locationImageView = UIImageView::create(imageNamed("business_button_location"));
    locationImageView->setFrame(Rect(picture.origin.x + 10, picture.maxY() - 18 - 7, 14, 18));
    content.addSubview(locationImageView);
    const Rect icon = locationImageView->frame();

    itemNameLabel =
        initLabel(Rect(icon.maxX() + 5, icon.midY() - 15, picture.maxX() - icon.maxX() - 5, 30),
                  UIColor::whiteColor(), UIColor::clear());
    itemNameLabel->setFont(UIFont::boldSystemFont(13));
    itemNameLabel->setBackgroundColor(UIColor::clear());
    content.addSubview(itemNameLabel);

    // The three arrays run in parallel: entry i of each belongs to the same row, so a new caption
    // needs an entry in all three and a higher loop bound. Rows start at y 27 and step by 22,
    // giving 27, 49, 71, 93 and 115.
    const char* captions[] = {"位置:", "类型:", "体量:", "售价:", "开盘时间:"};
    LabelPtr* captionLabels[] = {&locationLabel, &typeLabel, &volumeLabel, &salePriceLabel,
                                 &saleTimeLabel};
    LabelPtr* valueLabels[] = {&locationValueLabel, &typeValueLabel, &volumeValueLabel,
                               &salePriceValueLabel, &saleTimeValueLabel};
    for (int i = 0; i < 5; ++i) {
        const double y = picture.origin.y + 20 + 22 * i;
        auto caption = initLabel(Rect(picture.maxX() + 5, y, 200, 20), UIColor::fromHex("0x333333"),
                                 UIColor::clear());
        caption->setFont(UIFont::systemFont(15));
        caption->setBackgroundColor(UIColor::clear());
        caption->setText(tpvlib::TpvTextPool::textForKey(captions[i]));
        // Fitting needs the font and text already set. It shrinks the 200-point caption to its
        // words, and the value starts where it ends: a caption fitted to 40 points ends at x 192
        // and leaves 128 for the value.
        caption->sizeToFit();
        content.addSubview(caption);
        const Rect c = caption->frame();
        auto value = initLabel(Rect(c.maxX(), c.origin.y, W - c.maxX(), c.size.height),
                               UIColor::fromHex("0x333333"), UIColor::clear());
        value->setFont(UIFont::systemFont(15));
        value->setBackgroundColor(UIColor::clear());
        content.addSubview(value);
        *captionLabels[i] = caption;
        *valueLabels[i] = value;
    }
    auto expand = UIImageView::create(imageNamed("circle_marketing_cell_expand.png"));
    expand->setFrame(Rect(W - 40, 68, 20, 20));
    content.addSubview(expand);
}

void BusinessItemViewCell::layoutSubviews() {
    ECImageConsumerCell::layoutSubviews();
    auto background = UIImageView::create(imageNamed("business_main_cell_bg.png"));
    background->setFrame(Rect(10, 5, 300, 147));
    setBackgroundView(background);
}

void BusinessItemViewCell::updateItemInfo(
    const std::shared_ptr<datastore::BusinessItemModel>& model, const Value& record) {
    itemNameLabel->setText(textOf(record["param3"]));
    locationValueLabel->setText(textOf(record["param11"]));
    typeValueLabel->setText(textOf(record["param12"]));
    volumeValueLabel->setText(textOf(record["param13"]));
    salePriceValueLabel->setText(textOf(record["param14"]));
    saleTimeValueLabel->setText(textOf(record["param15"]));
    // Must precede the file name below, which includes this id.
    projectID = static_cast<std::int32_t>(record["param1"].intValue());

    const std::optional<std::string> address = model ? model->imageURL() : std::nullopt;
    // Named by the address and the project's id, so projects sharing a picture address keep
    // files of their own; nothing when the name would not stay in the image folder.
    localImageURL = CommonMethod::getLocalDownloadFileName(Value(address.value_or("")),
                                                           std::to_string(projectID))
                        .value_or("");
    // Resets a reused cell first, so the previous project's picture does not remain while the new
    // one loads or when there is no address.
    itemImageView->setImage(imageNamed(kDefaultImage));
    drawAvatar(address);
}

// Without an address, as when no model is stored yet, the default picture stays. An existing file
// wins over the network.
void BusinessItemViewCell::drawAvatar(const std::optional<std::string>& url) {
    if (!url || url->empty()) return;
    if (!localImageURL.empty() && CommonMethod::isExist(localImageURL)) {
        fetchImageFromLocal(localImageURL);
        return;
    }
    fetchImage({*url}, true);
}

void BusinessItemViewCell::fetchImageFromLocal(const std::string& path) {
    // The path becomes the cell's image url even though nothing is fetched. A file that fails to
    // decode leaves the default picture in place.
    setImageUrls({path});
    if (auto image = platform::graphics::ImageIO::decodeFile(path, 1)) showImage(image);
}

// Crops to the picture view's 133 by 142 size at display time only; saveDisplayedImage is handed
// the uncropped image, so a picture read back from the file goes through the same crop.
void BusinessItemViewCell::showImage(const platform::graphics::ImagePtr& image) {
    if (!image) return;
    itemImageView->setImage(TpvCommonUtils::cutCenterPartImage(image, itemImageView->frame().size));
}

void BusinessItemViewCell::saveDisplayedImage(const platform::graphics::ImagePtr& image) {
    if (image && !localImageURL.empty()) CommonMethod::writeImage(image, localImageURL);
}

void BusinessItemViewCell::imageFetchStarted(const std::string& url) {
    if (currentUrlMatchCell(url)) itemImageView->setImage(imageNamed(kDefaultImage));
}

void BusinessItemViewCell::imageFetchDone(const platform::graphics::ImagePtr& image,
                                          const std::string& url) {
    // A cell may have been refilled while its fetch was running. An answer for another url is
    // dropped before the save as well, because localImageURL by then names the new project's file
    // and would receive the wrong picture.
    if (!image || !currentUrlMatchCell(url)) return;
    itemImageView->layer().addAnimation(imageTransition(), "fade");
    showImage(image);
    saveDisplayedImage(image);
}

void BusinessItemViewCell::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                                    const std::string&) {
    showImage(image);
}

void BusinessItemViewCell::viewTapped() {
    // The cell holds the context weakly; once it is gone, a tap does nothing.
    if (auto moc = MOC.lock())
        CommonMethod::pushViewController(
            std::make_shared<BusinessItemDetailViewController>(moc, projectID), true);
}

}  // namespace application
