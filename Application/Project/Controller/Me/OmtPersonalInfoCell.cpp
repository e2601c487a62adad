#include "Application/Project/Controller/Me/OmtPersonalInfoCell.h"

#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

OmtPersonalInfoCell::OmtPersonalInfoCell(std::string reuseIdentifier,
                                         std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer)
    : ECImageConsumerCell(UITableViewCellStyle::Default, std::move(reuseIdentifier),
                          std::move(displayer), {}) {
    headImage = std::make_shared<UIImageView>(Rect(15, 20, 70, 70));
    headImage->setImage(imageNamed("default_portrait.png"));
    nameLabel = std::make_shared<UILabel>(Rect(100, 22, 180, 22));
    nameLabel->setFont(TpvCommonUtils::boldFontWithSize(17));
    titleLabel = std::make_shared<UILabel>(Rect(100, 46, 180, 18));
    titleLabel->setFont(TpvCommonUtils::fontWithSize(13));
    subtitleLabel = std::make_shared<UILabel>(Rect(100, 66, 180, 18));
    subtitleLabel->setFont(TpvCommonUtils::fontWithSize(13));
    subtitleLabel->setTextColor(UIColor::fromRGB8(130, 130, 140));
    for (const auto& label : {nameLabel, titleLabel, subtitleLabel})
        label->setBackgroundColor(UIColor::clear());
}

void OmtPersonalInfoCell::didCreate() {
    ECImageConsumerCell::didCreate();
    contentView()->addSubview(headImage);
    contentView()->addSubview(nameLabel);
    contentView()->addSubview(titleLabel);
    contentView()->addSubview(subtitleLabel);
}

void OmtPersonalInfoCell::updateImage(const std::optional<std::string>& portraitUrl,
                                      const std::string& id) {
    userId = id;
    if (portraitUrl && !portraitUrl->empty()) fetchImage({*portraitUrl}, false);
}

void OmtPersonalInfoCell::imageFetchDone(const platform::graphics::ImagePtr& image,
                                         const std::string& url) {
    show(image, url);
}

void OmtPersonalInfoCell::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                                   const std::string& url) {
    show(image, url);
}

void OmtPersonalInfoCell::show(const platform::graphics::ImagePtr& image, const std::string& url) {
    if (image && currentUrlMatchCell(url)) headImage->setImage(image);
}

}  // namespace application
