/*
 * Builds a paged strip from a list of records and reports taps on it. updateImageListArray keeps
 * the records, has initControl make the strip and its dots, then has addImageView lay out one page
 * per record. After that the scroll callbacks and takeRestingPage move currentPageIndex, and the
 * current record, its id, its link numbers and the tile handed to the delegate are found through
 * that index. This works because views and imageListArray keep the same length and order.
 */
#include "Application/Project/Controller/Media/ImageWallScrollView.h"

#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/UIPageControlCustomizeDot.h"
#include "Application/Project/Controller/Media/ImageWallDelegate.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/BookImageList.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Entity/EventImageDetailList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/ImageList.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIPageControl.h"

namespace application {

using namespace platform::ui;

ImageWallScrollView::ImageWallScrollView(const Rect& frame) : UIView(frame) {}

// The background name is stored as well as painted, because addImageView later hands it to each
// tile. When imageNamed finds no picture, the wall's colour is left as it was.
std::shared_ptr<ImageWallScrollView> ImageWallScrollView::create(
    const Rect& frame, const std::string& backgroundImage) {
    auto wall = std::make_shared<ImageWallScrollView>(frame);
    wall->backgroundImageName = backgroundImage;
    if (auto image = imageNamed(backgroundImage)) wall->setBackgroundColor(UIColor::pattern(image));
    return wall;
}

// addImageView takes 0 to mean "no tile". A new record class needs a branch here and in tileURL:
// with this one alone its tile would get an empty address and show nothing but the background.
std::int32_t ImageWallScrollView::kindOf(const datastore::EntityObject& record) {
    if (dynamic_cast<const datastore::ImageList*>(&record)) return KindInformation;
    if (dynamic_cast<const datastore::BusinessImageList*>(&record)) return KindBusiness;
    if (dynamic_cast<const datastore::BookImageList*>(&record) ||
        dynamic_cast<const datastore::BookList*>(&record))
        return KindBook;
    if (dynamic_cast<const datastore::EventImageDetailList*>(&record) ||
        dynamic_cast<const datastore::EventImageList*>(&record))
        return KindEvent;
    return 0;
}

// A known record without an address and a record of an unknown class both give an empty string, so
// use kindOf to tell them apart.
std::string ImageWallScrollView::tileURL(const datastore::EntityObject& record) {
    if (auto* picture = dynamic_cast<const datastore::ImageList*>(&record))
        return picture->imageURL().value_or("");
    if (auto* picture = dynamic_cast<const datastore::BusinessImageList*>(&record))
        return picture->imageURL().value_or("");
    if (auto* book = dynamic_cast<const datastore::BookImageList*>(&record))
        return book->bookImage().value_or("");
    if (auto* book = dynamic_cast<const datastore::BookList*>(&record))
        return book->bookImage().value_or("");
    if (auto* detail = dynamic_cast<const datastore::EventImageDetailList*>(&record))
        return detail->imageUrl().value_or("");
    if (auto* image = dynamic_cast<const datastore::EventImageList*>(&record))
        return image->imageUrl().value_or("");
    return {};
}

namespace {

// Business and event pictures have no title here; addImageView asks for one just for the two kinds
// that carry a title band.
std::optional<std::string> titleOf(const datastore::EntityObject& record) {
    if (auto* picture = dynamic_cast<const datastore::ImageList*>(&record)) return picture->title();
    if (auto* book = dynamic_cast<const datastore::BookImageList*>(&record))
        return book->bookTitle();
    if (auto* book = dynamic_cast<const datastore::BookList*>(&record)) return book->bookTitle();
    return std::nullopt;
}

// The "/"-separated parts of an information or book picture's target; empty for others.
std::vector<std::string> targetParts(const datastore::EntityObject* record) {
    // A null record, which currentRecord returns for an index out of range, is allowed:
    // dynamic_cast of a null pointer yields null, so target stays unset and the result is empty.
    std::optional<std::string> target;
    if (auto* picture = dynamic_cast<const datastore::ImageList*>(record))
        target = picture->target();
    else if (auto* book = dynamic_cast<const datastore::BookImageList*>(record))
        target = book->target();
    if (!target || target->empty()) return {};
    return platform::strings::split(*target, "/");
}

}  // namespace

// The target is split anew on each call, so the answer follows currentPageIndex. The empty test
// must stay, since front() on an empty vector is undefined.
std::int32_t ImageWallScrollView::rootModule() const {
    const auto parts = targetParts(currentRecord());
    return parts.empty() ? 0 : platform::strings::leadingInt32(parts.front());
}

std::int32_t ImageWallScrollView::subModule() const {
    const auto parts = targetParts(currentRecord());
    return parts.size() < 2 ? 0 : platform::strings::leadingInt32(parts[1]);
}

// Takes the last part, however many there are. For a target of the single part "7", rootModule and
// targetID both give 7 while subModule gives 0.
std::int32_t ImageWallScrollView::targetID() const {
    const auto parts = targetParts(currentRecord());
    return parts.empty() ? 0 : platform::strings::leadingInt32(parts.back());
}

// ltype holds one kind for the whole wall, and the cast then checks the record itself. Both must
// agree, so a page whose class differs from ltype gives 0, as does a null record.
std::int32_t ImageWallScrollView::currentImageId() const {
    const auto* record = currentRecord();
    if (ltype == KindBook) {
        if (auto* book = dynamic_cast<const datastore::BookImageList*>(record))
            return book->bookID();
        if (auto* book = dynamic_cast<const datastore::BookList*>(record)) return book->bookID();
    } else if (ltype == KindInformation) {
        if (auto* picture = dynamic_cast<const datastore::ImageList*>(record))
            return picture->imageID();
    }
    return 0;
}

// The pointer is borrowed from imageListArray and must not outlive the wall's hold on the record.
// It is also null when the list holds a null entry at this index.
const datastore::EntityObject* ImageWallScrollView::currentRecord() const {
    if (currentPageIndex < 0 || static_cast<std::size_t>(currentPageIndex) >= imageListArray.size())
        return nullptr;
    return imageListArray[currentPageIndex].get();
}

// The order matters: initControl creates the scrollView that addImageView adds the tiles to. Both
// use just the size of the rectangle they get, so the origin of frame() has no effect on the
// pages.
void ImageWallScrollView::updateImageListArray(
    const std::vector<std::shared_ptr<datastore::EntityObject>>& records) {
    if (!imageListArray.empty()) return;
    imageListArray = records;
    const Rect bounds(0, 0, frame().size.width, frame().size.height);
    initControl(bounds, records.size());
    addImageView(records, frame());
}

// Needs a wall already owned by a shared_ptr, because it takes shared references to itself; it
// can't be moved into the constructor. With n = 0 the content is zero wide and the page control is
// hidden.
void ImageWallScrollView::initControl(const Rect& area, std::size_t n) {
    const double W = area.size.width;
    const double H = area.size.height;
    // An empty strip built before is replaced, not stacked under the new one.
    if (scrollView) scrollView->removeFromSuperview();
    if (pageControl) pageControl->removeFromSuperview();
    currentPageIndex = 0;
    scrollView = std::make_shared<UIScrollView>(Rect(0, 0, W, H));
    scrollView->setPagingEnabled(true);
    scrollView->setAlwaysBounceVertical(false);
    scrollView->setDelegate(sharedAs<ImageWallScrollView>());
    scrollView->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    scrollView->setShowsHorizontalScrollIndicator(false);
    scrollView->setShowsVerticalScrollIndicator(false);
    // One wall width per page: three records on a wall 320 wide make the content 960 wide,
    // matching the tile positions in addImageView.
    scrollView->setContentSize(Size(W * static_cast<double>(n), H));
    // The tap handler holds the wall weakly. The wall owns the strip, so a strong reference kept
    // there would stop both from being released.
    std::weak_ptr<ImageWallScrollView> weak = sharedAs<ImageWallScrollView>();
    CommonMethod::viewAddGuestureRecognizer(scrollView, weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->clickImage();
    });
    addSubview(scrollView);
    // Added after the strip so that the dots lie over the pictures. On a wall 200 high they take
    // the band from 180 to 200.
    pageControl =
        std::make_shared<UIPageControl>(Rect(0, H - kPageControlHeight, W, kPageControlHeight));
    pageControl->setCurrentPage(0);
    pageControl->setNumberOfPages(static_cast<int>(n));
    pageControl->setBackgroundColor(UIColor::clear());
    pageControl->setHidden(n <= 1);
    if (CommonMethod::is7System()) {
        pageControl->setPageIndicatorTintColor(UIColor::white(2.0 / 3.0));
        pageControl->setCurrentPageIndicatorTintColor(UIColor::white(1.0 / 3.0));
    }
    addSubview(pageControl);
}

// Places tile i at W * i, so with a width of 320 the third record starts at 640. A null record is
// treated like one of an unknown class: its page keeps its width but stays empty.
void ImageWallScrollView::addImageView(
    const std::vector<std::shared_ptr<datastore::EntityObject>>& records, const Rect& area) {
    const double W = area.size.width;
    const double H = area.size.height;
    views.clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Rect tileFrame(W * static_cast<double>(i), 0, W, H);
        const std::int32_t kind = records[i] ? kindOf(*records[i]) : 0;
        std::shared_ptr<ImageWallView> tile;
        if (kind == KindInformation || kind == KindBook) {
            tile = ImageWallView::initNeedBottomTitle(tileFrame, tileURL(*records[i]), true,
                                                      backgroundImageName);
            tile->setTitle(titleOf(*records[i]).value_or(""), std::nullopt);
        } else if (kind != 0) {
            tile = ImageWallView::initWithoutTitle(tileFrame, tileURL(*records[i]),
                                                   backgroundImageName);
        }
        // The null tile is stored before the loop skips ahead. Leaving it out would shift later
        // tiles, and a tap would report the wrong picture.
        views.push_back(tile);
        if (!tile) continue;
        tile->setAccessibilityLabel(tileURL(*records[i]));
        scrollView->addSubview(tile);
        // Each tile overwrites this, so ltype ends as the kind of the last record that got a tile;
        // currentImageId depends on it.
        ltype = kind;
    }
}

// Paging brings the strip to rest on a multiple of the width, so an offset of 640 on a wall 320
// wide gives page 2. The width test prevents a division by zero.
void ImageWallScrollView::scrollViewDidEndDecelerating(UIScrollView& scroll) {
    const double W = frame().size.width;
    if (W <= 0) return;
    currentPageIndex = static_cast<std::int32_t>(std::floor(scroll.contentOffset().x / W));
    if (pageControl) CustomizeDot::setCurrentSelectedPage(*pageControl, currentPageIndex);
}

// Replaces the control made by initControl. It takes its page count from imageListArray, so the
// records must be in place first. With a height of 200 the control spans 188 to 198.
void ImageWallScrollView::addPageControl() {
    const double W = frame().size.width;
    const double H = frame().size.height;
    if (pageControl) pageControl->removeFromSuperview();
    pageControl = std::make_shared<UIPageControl>(Rect(0, H - 12, W, 10));
    pageControl->setUserInteractionEnabled(false);
    pageControl->setNumberOfPages(static_cast<int>(imageListArray.size()));
    pageControl->setHidden(imageListArray.size() <= 1);
    CustomizeDot::setCurrentSelectedPage(*pageControl, 0);
    pageControl->setBackgroundColor(UIColor::clear());
    addSubview(pageControl);
}

// When the strip is still decelerating its offset isn't final, and scrollViewDidEndDecelerating
// sets the page later.
void ImageWallScrollView::scrollViewDidEndDragging(UIScrollView&, bool decelerate) {
    if (!decelerate) takeRestingPage();
}

void ImageWallScrollView::takeRestingPage() {
    if (!scrollView || frame().size.width <= 0) return;
    // Rounds to the nearest page: 500 / 320 is 1.56 and gives page 2. A strip pulled far past its
    // start can give -1, which currentRecord and clickImage turn into null.
    currentPageIndex = static_cast<std::int32_t>(
        std::lround(scrollView->contentOffset().x / frame().size.width));
    if (pageControl) CustomizeDot::setCurrentSelectedPage(*pageControl, currentPageIndex);
}

void ImageWallScrollView::clickImage() {
    // The page on show is where the strip rests, however the scroll ended.
    takeRestingPage();
    // The locked pointer keeps the delegate alive through both calls, even if the first one makes
    // its owner let go of it. Without a delegate the tap still updates the page.
    auto d = delegate.lock();
    if (!d) return;
    if (d->implementsClickedImageWithImage()) {
        UIImageView* tile = nullptr;
        if (currentPageIndex >= 0 && static_cast<std::size_t>(currentPageIndex) < views.size())
            tile = views[currentPageIndex].get();
        d->clickedImageWithImage(tile);
    }
    if (d->implementsClickedImage()) d->clickedImage();
}

}  // namespace application
