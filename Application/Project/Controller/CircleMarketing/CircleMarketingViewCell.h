#pragma once
// CircleMarketingViewCell: an event row of the event list: a card with the event's banner
// picture, a title bar holding the title, the start time ("N天后" and the like; hidden on the
// past-events tab), the date or date range and the sign-up count. The banner shows the last
// picture of the event's image list, cut to the banner's size. Create with
// BaseTextBoardCell::make<CircleMarketingViewCell>(...).

#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"

namespace datastore {
class EventList;
}
namespace platform::ui {
class UIImageView;
}

namespace application {

class CircleMarketingViewCellDelegate {
  public:
    virtual ~CircleMarketingViewCellDelegate() = default;
    virtual void cellTapped() = 0;
};

class CircleMarketingViewCell : public ECImageConsumerCell {
  public:
    static constexpr double kLeftMargin = 8;
    static constexpr double kTopMargin = 13;
    static constexpr double kRightMargin = 8;
    static constexpr double kTitleWidth = 286;

    // initWithStyle:reuseIdentifier:imageDisplayerDelegate:MOC:
    CircleMarketingViewCell(std::string reuseIdentifier,
                            std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayer,
                            std::weak_ptr<platform::ManagedObjectContext> moc);

    void drawEventList(const std::shared_ptr<datastore::EventList>& event);
    void drawAvatar(const std::optional<std::string>& url);
    void hideTimeLabel();
    void showTimeLabel();
    void resetViews();
    void viewTapped();

    void imageFetchStarted(const std::string& url) override;
    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;

    std::weak_ptr<datastore::EventList> eventList;
    std::weak_ptr<CircleMarketingViewCellDelegate> delegate;
    LabelPtr titleLabel;
    LabelPtr timeLabel;
    LabelPtr dateLabel;
    LabelPtr applyCountLabel;
    std::shared_ptr<platform::ui::UIImageView> contentImageView;
    std::shared_ptr<platform::ui::UIImageView> headImageView;
    std::shared_ptr<platform::ui::UIImageView> titleBG;

  protected:
    void didCreate() override;

  private:
    void showBanner(const platform::graphics::ImagePtr& image);
};

}  // namespace application
