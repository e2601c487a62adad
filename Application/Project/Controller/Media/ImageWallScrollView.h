#pragma once
// ImageWallScrollView: the paged strip of pictures at the top of a screen, one page per record
// with a page control. It serves the information, book, event and business project pictures:
// each record becomes a tile (ImageWallView) of its picture address, with a bottom title band
// for information and book pictures; a record of any other class leaves its page empty. The
// records are taken once: while the wall holds records, later lists are ignored (an empty list
// builds an empty strip and the next list builds over it).
//
// A tap reports the page's tile to the delegate (nullptr for an empty page), then the tap
// itself; for information and book pictures the wall also reads the page's link (its target,
// root/sub/.../id). The page is the one the strip shows when tapped, so a drag that stops on a
// page without decelerating still counts, and the page dots follow that page too. Main thread
// only; create with create().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/Project/Controller/Media/ImageWallView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"

namespace datastore {
class EntityObject;
}
namespace platform::ui {
class UIImageView;
class UIPageControl;
}  // namespace platform::ui

namespace application {

class ImageWallDelegate;

class ImageWallScrollView : public platform::ui::UIView, public platform::ui::UIScrollViewDelegate {
  public:
    // Tile kinds, by record class.
    enum Kind : std::int32_t {
        KindInformation = 100,
        KindBook = 101,
        KindBusiness = 102,
        KindEvent = 103,
    };
    static constexpr double kPageControlHeight = 20;

    // initWithFrame:
    explicit ImageWallScrollView(const platform::ui::Rect& frame);
    // initWithFrame:backgroundImage:
    static std::shared_ptr<ImageWallScrollView> create(const platform::ui::Rect& frame,
                                                       const std::string& backgroundImage);

    void setDelegate(std::weak_ptr<ImageWallDelegate> d) { delegate = std::move(d); }
    void updateImageListArray(const std::vector<std::shared_ptr<datastore::EntityObject>>& records);
    // The picture address a tile shows for the record; empty for records without a tile.
    static std::string tileURL(const datastore::EntityObject& record);
    // The record's tile kind; 0 for a class the wall has no tile for.
    static std::int32_t kindOf(const datastore::EntityObject& record);
    // For information and book pictures, the first, second and last "/"-separated numbers of
    // the shown record's target ("1/4/57": module 1, sub-module 4, target 57); 0 otherwise.
    std::int32_t rootModule() const;
    std::int32_t subModule() const;
    std::int32_t targetID() const;
    // The shown book's bookID (kind 101) or picture's imageID (kind 100); 0 otherwise.
    std::int32_t currentImageId() const;
    // The record of the page on show; null when there is none.
    const datastore::EntityObject* currentRecord() const;
    void clickImage();
    // The page control the wall's own set-up does not use: 10 points high, touches ignored.
    void addPageControl();
    // A hook for work off the main thread; it does nothing.
    void subThreadMethod(const std::shared_ptr<void>&) {}

    void scrollViewDidEndDecelerating(platform::ui::UIScrollView& scrollView) override;
    // A drag let go on a page, without deceleration: that page is the one on show.
    void scrollViewDidEndDragging(platform::ui::UIScrollView& scrollView, bool decelerate) override;

    std::string backgroundImageName;
    std::shared_ptr<platform::ui::UIScrollView> scrollView;
    std::int32_t ltype = 0;
    std::shared_ptr<platform::ui::UIPageControl> pageControl;
    std::int32_t currentPageIndex = 0;
    std::weak_ptr<ImageWallDelegate> delegate;
    // The tiles in page order; nullptr for a page without a tile.
    std::vector<std::shared_ptr<ImageWallView>> views;
    std::vector<std::shared_ptr<datastore::EntityObject>> imageListArray;

  private:
    // The page where the strip rests becomes the current one, dots included.
    void takeRestingPage();
    void initControl(const platform::ui::Rect& frame, std::size_t count);
    void addImageView(const std::vector<std::shared_ptr<datastore::EntityObject>>& records,
                      const platform::ui::Rect& frame);
};

}  // namespace application
