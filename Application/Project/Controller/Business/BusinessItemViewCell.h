#pragma once
// BusinessItemViewCell: the 157-point row of one business project: its picture with the name
// and a location icon over it, and five captioned values beside it (location, type, volume,
// sale price, opening time). The picture is fetched once per device: after its first fetch it
// is kept in the image folder under a name made of its address and the project's id, and read
// from there. Create with BaseTextBoardCell::make<BusinessItemViewCell>(...).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"

namespace datastore {
class BusinessItemModel;
}
namespace platform {
class Value;
}
namespace platform::ui {
class UIImageView;
}

namespace application {

class BusinessItemViewCell : public ECImageConsumerCell {
  public:
    static constexpr const char* kDefaultImage = "business_main_default_image.png";

    // initWithStyle:reuseIdentifier:imageDisplayerDelegate:MOC:
    BusinessItemViewCell(std::string reuseIdentifier,
                         std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayer,
                         std::weak_ptr<platform::ManagedObjectContext> moc);

    void initControls(platform::ui::UIView& contentView);
    void updateItemInfo(const std::shared_ptr<datastore::BusinessItemModel>& model,
                        const platform::Value& record);
    void drawAvatar(const std::optional<std::string>& url);
    void fetchImageFromLocal(const std::string& path);
    void saveDisplayedImage(const platform::graphics::ImagePtr& image);
    void viewTapped();
    void layoutSubviews() override;

    void imageFetchStarted(const std::string& url) override;
    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;

    std::shared_ptr<platform::ui::UIImageView> itemImageView;
    std::shared_ptr<platform::ui::UIImageView> locationImageView;
    LabelPtr itemNameLabel;
    LabelPtr locationLabel, typeLabel, volumeLabel, salePriceLabel, saleTimeLabel;
    LabelPtr locationValueLabel, typeValueLabel, volumeValueLabel, salePriceValueLabel,
        saleTimeValueLabel;
    std::int32_t projectID = 0;
    std::string localImageURL;

  protected:
    void didCreate() override;

  private:
    void showImage(const platform::graphics::ImagePtr& image);
};

}  // namespace application
