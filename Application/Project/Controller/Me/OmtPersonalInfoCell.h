#pragma once
// OmtPersonalInfoCell: the member's header row of the me screen: the portrait at the left, the
// Chinese name, a title line and the company below it. The portrait comes through the shared
// image cache by its address; until it arrives (or without one) the row shows the default
// portrait.

#include <memory>
#include <optional>
#include <string>

#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"

namespace platform::ui {
class UIImageView;
class UILabel;
}  // namespace platform::ui

namespace application {

class OmtPersonalInfoCell : public ECImageConsumerCell {
  public:
    static constexpr double kRowHeight = 110;

    OmtPersonalInfoCell(std::string reuseIdentifier,
                        std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate);

    // The portrait at the address, for the member with that id.
    void updateImage(const std::optional<std::string>& portraitUrl, const std::string& userId);

    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;

    std::shared_ptr<platform::ui::UIImageView> headImage;
    std::shared_ptr<platform::ui::UILabel> nameLabel;
    std::shared_ptr<platform::ui::UILabel> titleLabel;
    std::shared_ptr<platform::ui::UILabel> subtitleLabel;
    std::string userId;

  protected:
    void didCreate() override;

  private:
    void show(const platform::graphics::ImagePtr& image, const std::string& url);
};

}  // namespace application
