#pragma once
// ImageWallContainerView: an image wall that reads its own records from the object context and
// plays them as an endless carousel: 2 s after loading (with at least 3 pictures) it advances
// at once and then every 8 s, sliding the next picture in over 0.5 s. Only three thumbnails
// live in the strip, the current picture in the middle between its neighbours, laid out again
// at every page move, so scrolling by hand never reaches an end. A tick is skipped while the
// strip is touched, dragged, decelerating or zoomed. A tap sends the owner's action to its
// entrance, which reads currentPageIndex, currentImageId, informationID or informationType.
//
// The advance timer holds the container weakly: a container let go stops its timer, whether or
// not the owner called stopPlay.
//
// Record types: 100 every ImageList; 101 every BookList by bookID; 102 the BusinessImageList of
// project paramID; 103 and 104 the EventImageDetailList of event paramID with
// eventDetailType 1 and 2; 105 records given with loadImagesDataWith.
//
// Main thread only; create with create().

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIScrollView.h"
#include "tpvlib/Controllers/TpvConnectorConsumerView.h"

namespace platform {
class ManagedObject;
class ManagedObjectContext;
class Timer;
}  // namespace platform
namespace platform::ui {
class UIPageControl;
}

namespace application {

class ThumbnailWithTitleView;

class ImageWallContainerView : public tpvlib::TpvConnectorConsumerView,
                               public platform::ui::UIScrollViewDelegate {
  public:
    using Record = std::shared_ptr<platform::ManagedObject>;
    static constexpr double kAdvanceInterval = 8;
    static constexpr double kSlideDuration = 0.5;
    static constexpr double kFirstAdvanceDelay = 2;
    static constexpr std::size_t kCarouselMinimum = 3;
    enum Type : std::int32_t {
        TypeInformation = 100,
        TypeBook = 101,
        TypeBusiness = 102,
        TypeEventPictures = 103,
        TypeEventSecondPictures = 104,
        TypeGiven = 105,
    };

    ImageWallContainerView(const platform::ui::Rect& frame,
                           std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
                           std::weak_ptr<tpvlib::TpvConnectionTriggerHolderDelegate> trigger);
    ~ImageWallContainerView() override;

    // initWithFrame:imageDisplayerDelegate:connectTriggerDelegate:MOC:entrance:action:
    // showTitle:type:paramId:
    static std::shared_ptr<ImageWallContainerView> create(
        const platform::ui::Rect& frame,
        std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
        std::weak_ptr<tpvlib::TpvConnectionTriggerHolderDelegate> trigger,
        std::shared_ptr<platform::ManagedObjectContext> moc, std::weak_ptr<const void> entrance,
        std::function<void()> action, bool showTitle, std::int32_t type, std::int32_t paramId);

    void loadImagesDataWith(std::vector<Record> records, std::int32_t type);
    void reloadData();
    void play();
    void stopPlay();
    void setReleased(bool released);
    void setVCName(const std::string& name) { parentVCName = name; }
    void resetElements();
    std::int32_t currentImageId() const;
    std::int64_t informationID() const;
    std::int64_t informationType() const;
    static std::string generateFakeImageUrlForIndex(int index);
    int validPageValue(int value) const;

    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;
    void scrollViewDidScroll(platform::ui::UIScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ui::UIScrollView& scrollView) override;

    void clickImage();
    void triggerAutoPlay();
    void autoPlay();
    void initWall();
    void loadImagesData();
    void addPageControl();
    void arrangePageControl();
    void arrangeThumbails();
    void prepareCurrentImages();
    std::shared_ptr<ThumbnailWithTitleView> createThumbnailView(int index);
    void removeContainedThumbnails();

    std::shared_ptr<platform::ui::UIScrollView> wallView;
    std::shared_ptr<platform::ui::UIPageControl> pageControl;
    std::weak_ptr<const void> entrance;
    std::function<void()> action;
    bool stopScrolling = false;
    bool autoScrolling = false;
    bool showTitle = false;
    bool canBeClick = false;
    std::int32_t paramID = 0;
    std::string parentVCName;
    bool released = false;
    std::shared_ptr<platform::ManagedObjectContext> MOC;
    std::optional<std::vector<Record>> allImages;
    std::vector<std::shared_ptr<ThumbnailWithTitleView>> currentimages;
    std::map<std::string, std::shared_ptr<ThumbnailWithTitleView>> thumbnailDic;
    std::shared_ptr<platform::Timer> playControlTimer;
    std::int32_t ltype = 0;
    std::int32_t currentPageIndex = 0;

  private:
    std::size_t count() const { return allImages ? allImages->size() : 0; }
    const platform::ManagedObject* currentRecord() const;
    void scheduleFirstAdvance();
    std::shared_ptr<platform::Timer> firstAdvanceTimer_;
};

}  // namespace application
