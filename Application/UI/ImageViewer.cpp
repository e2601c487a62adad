#include "Application/UI/ImageViewer.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Utilities/Image/TpvImageCache.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvImageManager;
using tpvlib::TpvTextPool;

ImageViewer::ImageViewer(std::weak_ptr<ImageViewerDataSource> dataSource, std::size_t initialIndex)
    : TpvRootViewController(nullptr),
      currentPageIndex(initialIndex),
      dataSource_(std::move(dataSource)) {}

ImageViewer::~ImageViewer() = default;

std::shared_ptr<ImageViewer> ImageViewer::presentOver(
    UIViewController& screen, std::weak_ptr<ImageViewerDataSource> dataSource,
    std::size_t initialIndex) {
    auto viewer = std::make_shared<ImageViewer>(std::move(dataSource), initialIndex);
    viewer->setTitle(TpvTextPool::textForKey("bigPicTitle"));
    auto wrapper = tpvlib::TpvNavigationController::initWithRootViewController(viewer);
    if (auto navigation = screen.navigationController())
        navigation->presentModalViewController(wrapper, true);
    else
        screen.presentModalViewController(wrapper, true);
    return viewer;
}

void ImageViewer::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    std::weak_ptr<ImageViewer> weak = sharedAs<ImageViewer>();
    addLeftBarButtonWithTitle(TpvTextPool::textForKey("backTitle"), weak, [weak] {
        if (auto self = weak.lock()) self->back();
    });
    // A titled bar button is black; on this black bar it is drawn white to be seen.
    if (leftButton) leftButton->setTitleColor(UIColor::whiteColor(), platform::ui::UIControlStateNormal);
    if (auto nav = navigationController()) {
        nav->navigationBar()->setTranslucent(true);
        nav->navigationBar()->setTintColor(UIColor::black());
    }
    view()->setBackgroundColor(UIColor::black());

    auto source = dataSource_.lock();
    const std::size_t count = source ? source->numberImagesForImageViewer() : 0;
    scrollView = std::make_shared<UIScrollView>(view()->bounds());
    scrollView->setPagingEnabled(true);
    scrollView->setBackgroundColor(UIColor::black());
    scrollView->setShowsHorizontalScrollIndicator(false);
    scrollView->setShowsVerticalScrollIndicator(false);
    scrollView->setClipsToBounds(true);
    scrollView->setDelegate(sharedAs<ImageViewer>());
    view()->addSubview(scrollView);

    pages.clear();
    imageURLs.clear();
    for (std::size_t i = 0; i < count; ++i) {
        auto page = std::make_shared<UIImageView>(source->imageDefaultAtIndex(i));
        page->setContentMode(ContentMode::ScaleAspectFit);
        page->setBackgroundColor(UIColor::black());
        scrollView->addSubview(page);
        pages.push_back(page);
        imageURLs.push_back(source->imageURLAtIndex(i));
    }
    asked_.assign(count, false);
    if (count > 0) currentPageIndex = std::min(currentPageIndex, count - 1);
    layoutPages();
    if (count > 0) loadAround(currentPageIndex);
}

void ImageViewer::viewDidLayoutSubviews() {
    TpvRootViewController::viewDidLayoutSubviews();
    layoutPages();
}

void ImageViewer::layoutPages() {
    if (!scrollView) return;
    const Rect bounds = view()->bounds();
    // Only a new size moves the pages (a drag in progress keeps its offset).
    if (laidOut_ && *laidOut_ == bounds.size) return;
    laidOut_ = bounds.size;
    const double W = bounds.size.width, H = bounds.size.height;
    scrollView->setFrame(bounds);
    for (std::size_t i = 0; i < pages.size(); ++i)
        pages[i]->setFrame(Rect(W * static_cast<double>(i), 0, W, H));
    scrollView->setContentSize(Size{W * static_cast<double>(pages.size()), H});
    scrollView->setContentOffset(Point{W * static_cast<double>(currentPageIndex), 0});
}

void ImageViewer::back() {
    TpvImageManager::instance().imageCache()->cancelPendingImageLoadProcess(imageUrlDic);
    dismissViewControllerAnimated(true);
}

void ImageViewer::scrollViewDidEndDecelerating(UIScrollView& scroll) {
    const double W = scroll.bounds().size.width;
    if (W <= 0 || pages.empty()) return;
    const double at = std::max(0.0, std::round(scroll.contentOffset().x / W));
    currentPageIndex = std::min(static_cast<std::size_t>(at), pages.size() - 1);
    loadAround(currentPageIndex);
}

void ImageViewer::loadAround(std::size_t index) {
    // The page in front first, then its neighbours, so a swipe finds its picture on its way.
    loadPage(index);
    if (index + 1 < pages.size()) loadPage(index + 1);
    if (index > 0) loadPage(index - 1);
}

void ImageViewer::loadPage(std::size_t index) {
    if (index >= asked_.size() || asked_[index]) return;
    asked_[index] = true;
    const std::string& url = imageURLs[index];
    if (url.empty()) return;
    registerImageUrl(url);
    TpvImageManager::instance().fetchImage(url, sharedAs<ImageViewer>(), false);
}

void ImageViewer::imageFetchDone(const platform::graphics::ImagePtr& image,
                                 const std::string& url) {
    showImage(image, url);
}

void ImageViewer::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                           const std::string& url) {
    showImage(image, url);
}

void ImageViewer::imageFetchFailed(const std::optional<platform::URLError>&,
                                   const std::string& url) {
    // Not now (a server that keeps failing would be asked without end), but the next time the
    // page comes into view.
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (imageURLs[i] == url && i < asked_.size()) asked_[i] = false;
}

void ImageViewer::showImage(const platform::graphics::ImagePtr& image, const std::string& url) {
    if (!image) return;
    // The same address may stand on several pages.
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (imageURLs[i] == url) pages[i]->setImage(image);
}

}  // namespace application
