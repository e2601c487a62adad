#pragma once
// ImageWallScrollView: the paged strip of pictures at the top of a screen, one page per record
// with a page control. It serves the information, book, event and business project pictures
// (ImageList, BookImageList, EventImageList, EventImageDetailList and BusinessImageList
// records, a tile of their picture address each); the records are taken once: the first
// non-empty list given stays. A tap reports the page's tile to the delegate; for information
// and book pictures the wall also reads the link (target) of the page on show. Main thread
// only; create with create().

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
    // For information and book pictures, the first, second and last "/"-separated numbers of
    // the shown record's target ("1/4/57": module 1, sub-module 4, target 57); 0 otherwise.
    std::int32_t rootModule() const;
    std::int32_t subModule() const;
    std::int32_t targetID() const;
    // The record of the page on show; null when there is none.
    const datastore::EntityObject* currentRecord() const;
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
