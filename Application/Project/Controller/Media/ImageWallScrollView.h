#pragma once
// ImageWallScrollView: the paged strip of pictures at the top of a screen, one page per record
// with a page control. So far it serves the event pictures (EventImageList and
// EventImageDetailList records, a plain tile of their imageUrl each); the records are taken
// once: the first non-empty list given stays. A tap reports the page's tile to the delegate.
// The information and book walls, with their title bands and links, join with those screens.
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace datastore {
class EntityObject;
}
namespace platform::ui {
class UIImageView;
class UIPageControl;
class UIScrollView;
}  // namespace platform::ui

namespace application {

class ImageWallDelegate;

class ImageWallScrollView : public platform::ui::UIView {
  public:
    explicit ImageWallScrollView(const platform::ui::Rect& frame);
    // initWithFrame:backgroundImage:
    static std::shared_ptr<ImageWallScrollView> create(const platform::ui::Rect& frame,
                                                       const std::string& backgroundImage);

    void setDelegate(std::weak_ptr<ImageWallDelegate> d) { delegate = std::move(d); }
    void updateImageListArray(const std::vector<std::shared_ptr<datastore::EntityObject>>& records);
    // The picture address a tile shows for the record; empty for records without a tile.
    static std::string tileURL(const datastore::EntityObject& record);
    void clickImage();

    std::string backgroundImageName;
    std::shared_ptr<platform::ui::UIScrollView> scrollView;
    std::shared_ptr<platform::ui::UIPageControl> pageControl;
    std::int32_t currentPageIndex = 0;
    std::weak_ptr<ImageWallDelegate> delegate;
    std::vector<std::shared_ptr<platform::ui::UIImageView>> views;
    std::vector<std::shared_ptr<datastore::EntityObject>> imageListArray;
};

}  // namespace application
