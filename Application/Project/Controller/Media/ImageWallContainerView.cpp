/*
 * Shows a list of records as a paged strip of thumbnails, with a page control beneath. Loading
 * fills allImages, and currentPageIndex says which record is current; the strip is a small window
 * built around that index. Timer ticks and hand scrolling both move the index and then call
 * arrangeThumbails, which rebuilds the window and, from three records up, scrolls back to its
 * middle page. Fetched images return by URL and find their thumbnail through thumbnailDic. The
 * strip view has to exist before records are loaded or arranged, which create() sees to.
 */
#include "Application/Project/Controller/Media/ImageWallContainerView.h"

#include <algorithm>
#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/UIPageControlCustomizeDot.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "Application/Project/Controller/Media/ThumbnailWithTitleView.h"
#include "DataStore/Entity/BookImageList.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Entity/EventDetailList.h"
#include "DataStore/Entity/EventImageDetailList.h"
#include "DataStore/Entity/ImageList.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"

namespace application {

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::UIColor;
using tpvlib::TpvCoreDataUtils;

namespace {

// A null record, or one of another class, gives null, which createThumbnailView turns into an
// empty URL.
const datastore::EntityObject* entity(const platform::ManagedObject* record) {
    return dynamic_cast<const datastore::EntityObject*>(record);
}

// The event pictures of one kind of one event.
platform::FetchRequest::Predicate eventPictures(std::int32_t detailType, std::int32_t eventId) {
    platform::FetchRequest::Predicate p;
    // The description words the same condition that the test below carries out, so a change to one
    // belongs in the other too.
    p.description = "(eventDetailType == " + std::to_string(detailType) +
                    " and eventDetailList.eventId == " + std::to_string(eventId) + ")";
    p.test = [detailType, eventId](const platform::ManagedObject& object) {
        auto* picture = dynamic_cast<const datastore::EventImageDetailList*>(&object);
        if (!picture || picture->eventDetailType() != detailType) return false;
        // A picture with no event detail attached matches no event.
        auto detail = picture->eventDetailList();
        return detail && detail->eventId() == eventId;
    };
    return p;
}

// Null and records of other classes have no target; informationID and informationType then answer
// 0.
std::optional<std::string> targetOf(const platform::ManagedObject* record) {
    if (auto* picture = dynamic_cast<const datastore::ImageList*>(record)) return picture->target();
    if (auto* book = dynamic_cast<const datastore::BookImageList*>(record)) return book->target();
    return std::nullopt;
}

}  // namespace

ImageWallContainerView::ImageWallContainerView(
    const Rect& frame, std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer,
    std::weak_ptr<tpvlib::TpvConnectionTriggerHolderDelegate> trigger)
    : TpvConnectorConsumerView(frame, std::move(displayer), std::move(trigger)) {}

// Both timers are stopped here, and the strip loses its delegate because the strip is shared and
// could be held elsewhere after the container is gone.
ImageWallContainerView::~ImageWallContainerView() {
    stopScrolling = true;
    currentimages.clear();
    if (playControlTimer) playControlTimer->invalidate();
    if (firstAdvanceTimer_) firstAdvanceTimer_->invalidate();
    if (wallView) wallView->setDelegate({});
}

std::shared_ptr<ImageWallContainerView> ImageWallContainerView::create(
    const Rect& frame, std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer,
    std::weak_ptr<tpvlib::TpvConnectionTriggerHolderDelegate> trigger,
    std::shared_ptr<platform::ManagedObjectContext> moc, std::weak_ptr<const void> entrance,
    std::function<void()> action, bool showTitle, std::int32_t type, std::int32_t paramId) {
    // The container needs a shared owner before initWall runs, since initWall calls sharedAs to
    // hand out pointers to it. That is why this setup is not in the constructor.
    auto wall =
        std::make_shared<ImageWallContainerView>(frame, std::move(displayer), std::move(trigger));
    wall->entrance = std::move(entrance);
    wall->action = std::move(action);
    wall->showTitle = showTitle;
    wall->MOC = std::move(moc);
    wall->ltype = type;
    wall->paramID = paramId;
    // The order matters: initWall makes the strip, loadImagesData measures it and sizes its
    // content, and arrangeThumbails fills it. The fields set above come first because loading
    // reads the type, the parameter and the context, and the thumbnails read showTitle.
    wall->initWall();
    wall->loadImagesData();
    wall->arrangeThumbails();
    return wall;
}

void ImageWallContainerView::initWall() {
    const Rect f = frame();
    wallView =
        std::make_shared<platform::ui::UIScrollView>(Rect(0, 0, f.size.width, f.size.height));
    wallView->setDelegate(sharedAs<ImageWallContainerView>());
    wallView->setBounces(true);
    wallView->setDirectionalLockEnabled(true);
    wallView->setPagingEnabled(true);
    wallView->setShowsHorizontalScrollIndicator(false);
    wallView->setShowsVerticalScrollIndicator(false);
    wallView->setContentMode(platform::graphics::ContentMode::ScaleAspectFill);
    released = false;
    // The container owns the strip, which holds the recognizer and this closure. A strong pointer
    // here would close a cycle and keep the container alive.
    std::weak_ptr<ImageWallContainerView> weak = sharedAs<ImageWallContainerView>();
    wallView->addGestureRecognizer(std::make_shared<platform::ui::UITapGestureRecognizer>(
        weak, [weak](platform::ui::UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->clickImage();
        }));
    addSubview(wallView);
}

// Replaces allImages according to ltype, then sizes the strip and the page control and plans the
// first advance. It builds no thumbnails; callers follow it with arrangeThumbails.
void ImageWallContainerView::loadImagesData() {
    switch (ltype) {
        case TypeInformation:
            allImages = TpvCoreDataUtils::fetchObjectsFromMOC(
                MOC, datastore::ImageList::kEntityName, std::nullopt);
            break;
        case TypeBook:
            allImages = TpvCoreDataUtils::fetchObjectsFromMOCSortDescs(
                MOC, datastore::BookList::kEntityName, std::nullopt, {{"bookID", true}}, -1);
            break;
        case TypeBusiness:
            allImages = TpvCoreDataUtils::fetchObjectsFromMOC(
                MOC, datastore::BusinessImageList::kEntityName,
                platform::FetchRequest::equals("projectId", platform::Value(paramID)));
            break;
        case TypeEventPictures:
        case TypeEventSecondPictures:
            allImages = TpvCoreDataUtils::fetchObjectsFromMOC(
                MOC, datastore::EventImageDetailList::kEntityName,
                eventPictures(ltype == TypeEventPictures ? 1 : 2, paramID));
            break;
        // Other types, TypeGiven among them, keep the records they already have, so reloadData
        // does not lose a list passed to loadImagesDataWith.
        default:
            break;
    }
    const double W = wallView->frame().size.width;
    const double H = wallView->frame().size.height;
    // The content is at most three pages wide however many records there are. At a width of 320,
    // seven records give 960, two give 640 and none give 0.
    wallView->setContentSize(Size(static_cast<double>(std::min(count(), kCarouselMinimum)) * W, H));
    arrangePageControl();
    if (count() >= kCarouselMinimum) scheduleFirstAdvance();
}

void ImageWallContainerView::scheduleFirstAdvance() {
    // A new load replaces a start that is still pending, so two loads in quick succession do not
    // leave two pending starts.
    if (firstAdvanceTimer_) firstAdvanceTimer_->invalidate();
    std::weak_ptr<ImageWallContainerView> weak = sharedAs<ImageWallContainerView>();
    firstAdvanceTimer_ =
        platform::Timer::scheduled(kFirstAdvanceDelay, false, [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->triggerAutoPlay();
        });
}

// Takes the caller's records instead of fetching, then does the same sizing and scheduling as
// loadImagesData. Here the thumbnails are arranged as part of the call.
void ImageWallContainerView::loadImagesDataWith(std::vector<Record> records, std::int32_t type) {
    ltype = type;
    allImages = std::move(records);
    arrangeThumbails();
    const double W = wallView->frame().size.width;
    const double H = wallView->frame().size.height;
    wallView->setContentSize(Size(static_cast<double>(std::min(count(), kCarouselMinimum)) * W, H));
    arrangePageControl();
    if (count() >= kCarouselMinimum) scheduleFirstAdvance();
}

void ImageWallContainerView::reloadData() {
    loadImagesData();
    play();
    arrangeThumbails();
}

// If the repeating timer is already running, triggerAutoPlay returns early and clearing
// stopScrolling is what lets its ticks move the strip again.
void ImageWallContainerView::play() {
    stopScrolling = false;
    triggerAutoPlay();
}

// Clearing autoScrolling lets a later play() start a new timer. Setting stopScrolling also keeps a
// slide that is still under way from rebuilding the strip when it completes.
void ImageWallContainerView::stopPlay() {
    stopScrolling = true;
    autoScrolling = false;
    imageDisplayerDelegate.reset();
    if (playControlTimer) playControlTimer->invalidate();
    playControlTimer.reset();
    currentPageIndex = 0;
}

// While released is set, arrangeThumbails requests no images and a finished slide does not rebuild
// the strip.
void ImageWallContainerView::setReleased(bool value) {
    released = value;
    imageDisplayerDelegate.reset();
}

// Drops the records and the strip's views. With currentimages empty, a timer that is still running
// ticks without moving anything.
void ImageWallContainerView::resetElements() {
    allImages.reset();
    currentimages.clear();
    thumbnailDic.clear();
    // The loop runs over a copy because removing a view changes the strip's own list of subviews.
    for (const auto& v : std::vector<std::shared_ptr<platform::ui::UIView>>(wallView->subviews()))
        v->removeFromSuperview();
    if (pageControl) pageControl->setAlpha(0);
}

// Null when nothing is loaded or the index lies outside the list, so callers need no range check
// of their own.
const platform::ManagedObject* ImageWallContainerView::currentRecord() const {
    if (!allImages || currentPageIndex < 0 ||
        static_cast<std::size_t>(currentPageIndex) >= allImages->size())
        return nullptr;
    return (*allImages)[currentPageIndex].get();
}

// Only the information and book types have an id here. Another type, a missing record or a record
// of another class gives 0.
std::int32_t ImageWallContainerView::currentImageId() const {
    const auto* record = currentRecord();
    if (ltype == TypeInformation)
        if (auto* picture = dynamic_cast<const datastore::ImageList*>(record))
            return picture->imageID();
    if (ltype == TypeBook)
        if (auto* book = dynamic_cast<const datastore::BookList*>(record)) return book->bookID();
    return 0;
}

// Reads the number from the last part of the target: "2/345" gives 345 here and 2 from
// informationType. Without a slash both methods read the same single part.
std::int64_t ImageWallContainerView::informationID() const {
    auto target = targetOf(currentRecord());
    if (!target || target->empty()) return 0;
    const auto parts = platform::strings::split(*target, "/");
    return parts.empty() ? 0 : platform::strings::leadingInt32(parts.back());
}

std::int64_t ImageWallContainerView::informationType() const {
    auto target = targetOf(currentRecord());
    if (!target || target->empty()) return 0;
    const auto parts = platform::strings::split(*target, "/");
    return parts.empty() ? 0 : platform::strings::leadingInt32(parts.front());
}

std::string ImageWallContainerView::generateFakeImageUrlForIndex(int index) {
    return "no_image_url_" + std::to_string(index);
}

// Wraps a single step past either end and returns other values unchanged. With five records, -1
// becomes 4 and 5 becomes 0, but 7 stays 7, so callers move one page at a time.
int ImageWallContainerView::validPageValue(int value) const {
    const int n = static_cast<int>(count());
    if (value == -1) return n - 1;
    if (value == n) return 0;
    return value;
}

void ImageWallContainerView::addPageControl() {
    const Rect f = frame();
    // In a container 180 high the control spans 168 to 178, leaving 2 points under it.
    pageControl = std::make_shared<platform::ui::UIPageControl>(
        Rect(0, f.size.height - 12, f.size.width, 10));
    pageControl->setUserInteractionEnabled(false);
    pageControl->setHidesForSinglePage(true);
    CustomizeDot::setCurrentSelectedPage(*pageControl, 0);
    pageControl->setBackgroundColor(UIColor::clear());
    // It goes on the container and not on the strip, so it stays still while pages scroll and
    // removeContainedThumbnails does not take it away.
    addSubview(pageControl);
}

// The control is made once and then reused; an empty list only hides it through its alpha.
void ImageWallContainerView::arrangePageControl() {
    if (!pageControl) addPageControl();
    if (count() > 0) {
        pageControl->setNumberOfPages(static_cast<int>(count()));
        pageControl->setAlpha(1);
    } else {
        pageControl->setAlpha(0);
    }
}

// Rebuilds the strip around currentPageIndex. With no records it only turns taps off and leaves
// the existing views in place.
void ImageWallContainerView::arrangeThumbails() {
    if (count() == 0) {
        canBeClick = false;
        return;
    }
    canBeClick = true;
    if (pageControl) CustomizeDot::setCurrentSelectedPage(*pageControl, currentPageIndex);
    removeContainedThumbnails();
    prepareCurrentImages();
    for (std::size_t i = 0; i < currentimages.size(); ++i) {
        auto& thumb = currentimages[i];
        Rect f = thumb->frame();
        // Each thumbnail is created at x 0 with the strip's full size, so at a width of 320 they
        // land at 0, 320 and 640.
        f.origin.x += static_cast<double>(i) * f.size.width;
        thumb->setFrame(f);
        wallView->addSubview(thumb);
    }
    // The dictionary holds just the thumbnails of this strip that have a URL, so images are
    // requested for those alone.
    if (!released) {
        std::vector<std::string> urls;
        for (const auto& [url, thumb] : thumbnailDic) urls.push_back(url);
        fetchImage(urls, false);
    }
    // Puts the current picture, the second of three, in view. One width lies between the limits 0
    // and 2 * W in scrollViewDidScroll, so a scroll report from this reset does not turn another
    // page.
    if (count() >= kCarouselMinimum)
        wallView->setContentOffset(Point(wallView->frame().size.width, 0), false);
}

// Refills currentimages in strip order, left to right. With five records and index 0 the order is
// 4, 0, 1. Two records give the current one and then the other, with no page before the current
// one.
void ImageWallContainerView::prepareCurrentImages() {
    thumbnailDic.clear();
    currentimages.clear();
    const int n = static_cast<int>(count());
    if (n == 1) {
        createThumbnailView(currentPageIndex);
    } else if (n == 2) {
        createThumbnailView(currentPageIndex);
        createThumbnailView(validPageValue(currentPageIndex + 1));
    } else if (n >= 3) {
        createThumbnailView(validPageValue(currentPageIndex - 1));
        createThumbnailView(currentPageIndex);
        createThumbnailView(validPageValue(currentPageIndex + 1));
    }
}

// Besides returning the thumbnail, it appends it to currentimages and registers it by URL. An
// unknown type or an index out of range returns null and adds nothing.
std::shared_ptr<ThumbnailWithTitleView> ImageWallContainerView::createThumbnailView(int index) {
    if (ltype < TypeInformation || ltype > TypeGiven || index < 0 ||
        static_cast<std::size_t>(index) >= count())
        return nullptr;
    const platform::ManagedObject* record = (*allImages)[index].get();
    const Rect f = wallView->frame();
    auto thumb = ThumbnailWithTitleView::initNeedBottomTitle(
        Rect(0, 0, f.size.width, f.size.height), showTitle);
    const auto* e = entity(record);
    const std::string url = e ? ImageWallScrollView::tileURL(*e) : std::string();
    // A record without a URL still takes its place in the strip, but no image is requested for it.
    if (!url.empty()) thumbnailDic[url] = thumb;
    // Only information pictures and books set a title; thumbnails of other types get none even
    // when showTitle is on.
    if (ltype == TypeInformation) {
        if (auto* picture = dynamic_cast<const datastore::ImageList*>(record))
            thumb->setTitle(picture->title().value_or(""), std::nullopt);
    } else if (ltype == TypeBook) {
        if (auto* book = dynamic_cast<const datastore::BookList*>(record))
            thumb->setTitle(book->bookTitle().value_or(""), std::nullopt);
    }
    currentimages.push_back(thumb);
    return thumb;
}

void ImageWallContainerView::removeContainedThumbnails() {
    // Copied first, since each removal alters the list being walked.
    for (const auto& v : std::vector<std::shared_ptr<platform::ui::UIView>>(wallView->subviews()))
        v->removeFromSuperview();
}

// An image may arrive after the strip has moved on. Its URL is then no longer in the dictionary
// and the image is dropped, as is a null image.
void ImageWallContainerView::imageFetchDone(const platform::graphics::ImagePtr& image,
                                            const std::string& url) {
    auto found = thumbnailDic.find(url);
    if (found != thumbnailDic.end() && image) found->second->setThumbnail(image, true);
}

// Works like imageFetchDone but passes false to setThumbnail.
void ImageWallContainerView::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                                      const std::string& url) {
    auto found = thumbnailDic.find(url);
    if (found != thumbnailDic.end() && image) found->second->setThumbnail(image, false);
}

void ImageWallContainerView::triggerAutoPlay() {
    // The autoScrolling test keeps one repeating timer at a time, however often play() or the
    // first-advance timer gets here.
    if (count() < kCarouselMinimum || autoScrolling) return;
    autoScrolling = true;
    // The timer holds the container weakly: letting the container go ends the carousel.
    std::weak_ptr<ImageWallContainerView> weak = sharedAs<ImageWallContainerView>();
    playControlTimer =
        platform::Timer::scheduled(kAdvanceInterval, true, [weak](platform::Timer& timer) {
            if (auto self = weak.lock())
                self->autoPlay();
            else
                timer.invalidate();
        });
    // Firing now makes the first advance immediate instead of a full interval later.
    playControlTimer->fire();
}

// Slides the thumbnails themselves while the scroll offset stays put. At a width of 320 and an
// offset of 320, frames at 0, 320 and 640 move to -320, 0 and 320, which brings the next picture
// into view. The completion then rebuilds the strip with that picture in the middle.
void ImageWallContainerView::autoPlay() {
    if (wallView->isTracking() || wallView->isDragging() || wallView->isDecelerating() ||
        wallView->isZooming() || stopScrolling || currentimages.empty())
        return;
    // The index moves before the animation because the rebuild at its end reads it as the new
    // current page.
    currentPageIndex = validPageValue(currentPageIndex + 1);
    std::weak_ptr<ImageWallContainerView> weak = sharedAs<ImageWallContainerView>();
    // The copy keeps these thumbnails alive for the animation even if currentimages is refilled
    // meanwhile.
    const auto moving = currentimages;
    UIView::animateWithDuration(
        kSlideDuration,
        [moving] {
            for (const auto& thumb : moving) {
                Rect f = thumb->frame();
                f.origin.x -= f.size.width;
                thumb->setFrame(f);
            }
        },
        [weak](bool) {
            auto self = weak.lock();
            // A container that is gone, stopped or released by the end of the slide is not laid
            // out again.
            if (self && !self->stopScrolling && !self->released) self->arrangeThumbails();
        });
}

// Turns the page once a neighbour fills the view. With five records, index 4 and a width of 320,
// reaching x 640 moves to index 0, and the rebuild brings the offset back to 320. Shorter lists
// are left to scrollViewDidEndDecelerating.
void ImageWallContainerView::scrollViewDidScroll(platform::ui::UIScrollView& scroll) {
    if (count() < kCarouselMinimum) return;
    const double W = scroll.frame().size.width;
    const double x = scroll.contentOffset().x;
    if (x >= 2 * W) {
        currentPageIndex = validPageValue(currentPageIndex + 1);
        arrangeThumbails();
    } else if (x <= 0) {
        currentPageIndex = validPageValue(currentPageIndex - 1);
        arrangeThumbails();
    }
    if (pageControl) CustomizeDot::setCurrentSelectedPage(*pageControl, currentPageIndex);
}

// With one or two records the strip is not recentred, so the page comes straight from the offset:
// 320 over a width of 320 is page 1.
void ImageWallContainerView::scrollViewDidEndDecelerating(platform::ui::UIScrollView& scroll) {
    if (count() > 2) return;
    const double W = scroll.frame().size.width;
    // A strip with no width would make the division below meaningless.
    if (W <= 0) return;
    currentPageIndex = static_cast<std::int32_t>(scroll.contentOffset().x / W);
    if (pageControl) CustomizeDot::setCurrentSelectedPage(*pageControl, currentPageIndex);
}

// A tap counts only while there are records to show, an action is set and the entrance still
// exists.
void ImageWallContainerView::clickImage() {
    if (!canBeClick || !action || entrance.expired()) return;
    action();
}

}  // namespace application
