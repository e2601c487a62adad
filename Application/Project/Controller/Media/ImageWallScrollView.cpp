#include "Application/Project/Controller/Media/ImageWallScrollView.h"

#include "Application/Project/Controller/Media/ImageWallDelegate.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/EventImageDetailList.h"
#include "DataStore/Entity/EventImageList.h"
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
    return {};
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
