#pragma once
// ECImageConsumerCell: a BaseTextBoardCell that loads pictures by URL through the shared image
// cache and tells its screen which URLs it shows, so the screen can cancel them. Subclasses
// show the pictures in the image reports, first asking currentUrlMatchCell (a reused cell may
// get a picture it no longer waits for), and fade late ones in with imageTransition().
// Made with BaseTextBoardCell::make<Cell>(...).

#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"
#include "tpvlib/Controllers/TpvConnectorConsumer.h"

namespace platform {
class ManagedObjectContext;
}
namespace tpvlib {
class TpvImageDisplayerDelegate;
}

namespace application {

class ECImageConsumerCell : public BaseTextBoardCell, public tpvlib::TpvConnectorConsumer {
  public:
    ECImageConsumerCell(platform::ui::UITableViewCellStyle style, std::string reuseIdentifier,
                        std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
                        std::weak_ptr<platform::ManagedObjectContext> MOC);

    // An empty list changes nothing; otherwise the URLs become the ones the cell waits for.
    void fetchImage(const std::vector<std::string>& urls, bool forceNew);
    bool currentUrlMatchCell(const std::string& url) const { return currentUrlMatch(url); }
    const std::vector<std::string>& getImageUrls() const { return imageUrls; }
    void setImageUrls(std::vector<std::string> urls) { imageUrls = std::move(urls); }

    std::weak_ptr<platform::ManagedObjectContext> MOC;
};

}  // namespace application
