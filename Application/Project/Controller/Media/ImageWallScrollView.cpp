#include "Application/Project/Controller/Media/ImageWallScrollView.h"

#include <cmath>

#include "Application/Project/Controller/Media/ImageWallDelegate.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/BookImageList.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Entity/EventImageDetailList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/ImageList.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIScrollView.h"

namespace application {

using namespace platform::ui;

ImageWallScrollView::ImageWallScrollView(const Rect& frame) : UIView(frame) {}

std::shared_ptr<ImageWallScrollView> ImageWallScrollView::create(
    const Rect& frame, const std::string& backgroundImage) {
    auto wall = std::make_shared<ImageWallScrollView>(frame);
    wall->backgroundImageName = backgroundImage;
    if (!backgroundImage.empty())
        wall->setBackgroundColor(UIColor::pattern(imageNamed(backgroundImage)));
    return wall;
}

std::string ImageWallScrollView::tileURL(const datastore::EntityObject& record) {
    if (auto* detail = dynamic_cast<const datastore::EventImageDetailList*>(&record))
        return detail->imageUrl().value_or("");
    if (auto* image = dynamic_cast<const datastore::EventImageList*>(&record))
        return image->imageUrl().value_or("");
    if (auto* picture = dynamic_cast<const datastore::BusinessImageList*>(&record))
        return picture->imageURL().value_or("");
    if (auto* picture = dynamic_cast<const datastore::ImageList*>(&record))
        return picture->imageURL().value_or("");
    if (auto* book = dynamic_cast<const datastore::BookImageList*>(&record))
        return book->bookImage().value_or("");
    return {};
}

namespace {

// The "/"-separated numbers of an information or book picture's target; empty for others.
std::vector<std::string> targetParts(const datastore::EntityObject* record) {
    std::optional<std::string> target;
    if (auto* picture = dynamic_cast<const datastore::ImageList*>(record))
        target = picture->target();
    else if (auto* book = dynamic_cast<const datastore::BookImageList*>(record))
        target = book->target();
    if (!target || target->empty()) return {};
    return platform::strings::split(*target, "/");
}

}  // namespace

std::int32_t ImageWallScrollView::rootModule() const {
    const auto parts = targetParts(currentRecord());
    return parts.empty() ? 0 : platform::strings::leadingInt32(parts.front());
}

std::int32_t ImageWallScrollView::subModule() const {
    const auto parts = targetParts(currentRecord());
    return parts.size() < 2 ? 0 : platform::strings::leadingInt32(parts[1]);
}

std::int32_t ImageWallScrollView::targetID() const {
    const auto parts = targetParts(currentRecord());
    return parts.empty() ? 0 : platform::strings::leadingInt32(parts.back());
}

const datastore::EntityObject* ImageWallScrollView::currentRecord() const {
    if (currentPageIndex < 0 || static_cast<std::size_t>(currentPageIndex) >= imageListArray.size())
        return nullptr;
    return imageListArray[currentPageIndex].get();
}

void ImageWallScrollView::updateImageListArray(
    const std::vector<std::shared_ptr<datastore::EntityObject>>& records) {
    if (!imageListArray.empty()) return;
    imageListArray = records;
    const double W = frame().size.width;
    const double H = frame().size.height;
    const auto n = records.size();
    scrollView = std::make_shared<UIScrollView>(Rect(0, 0, W, H));
    scrollView->setPagingEnabled(true);
    scrollView->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    scrollView->setShowsHorizontalScrollIndicator(false);
    scrollView->setShowsVerticalScrollIndicator(false);
    scrollView->setContentSize(Size(W * static_cast<double>(n), H));
    std::weak_ptr<ImageWallScrollView> weak = sharedAs<ImageWallScrollView>();
    CommonMethod::viewAddGuestureRecognizer(scrollView, weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->clickImage();
    });
    addSubview(scrollView);
    pageControl = std::make_shared<UIPageControl>(Rect(0, H - 20, W, 20));
    pageControl->setNumberOfPages(static_cast<int>(n));
    pageControl->setCurrentPage(0);
    pageControl->setHidden(n <= 1);
    addSubview(pageControl);
    views.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (!records[i] || tileURL(*records[i]).empty()) {
            views.push_back(nullptr);
            continue;
        }
        auto tile = std::make_shared<UIImageView>(nullptr);
        tile->setFrame(Rect(W * static_cast<double>(i), 0, W, H));
        tile->setAccessibilityLabel(tileURL(*records[i]));
        if (!backgroundImageName.empty())
            tile->setBackgroundColor(UIColor::pattern(imageNamed(backgroundImageName)));
        scrollView->addSubview(tile);
        views.push_back(tile);
    }
}

void ImageWallScrollView::clickImage() {
    // The page on show is where the strip was scrolled to.
    if (scrollView && frame().size.width > 0)
        currentPageIndex = static_cast<std::int32_t>(
            std::lround(scrollView->contentOffset().x / frame().size.width));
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
