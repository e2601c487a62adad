#include "Application/Block/FrameworkElements/Widgets/EScrollerView.h"

#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Block/FrameworkElements/Widgets/PmPageControl.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

using namespace platform::ui;

namespace application {

EScrollerView::~EScrollerView() {
    if (autoScrollTimer_) autoScrollTimer_->invalidate();
    if (scrollView_) scrollView_->setDelegate({});
}

std::shared_ptr<EScrollerView> EScrollerView::create(const Rect& frame) {
    auto banner = std::make_shared<EScrollerView>(frame);
    banner->build();
    return banner;
}

void EScrollerView::build() {
    auto self = std::static_pointer_cast<EScrollerView>(shared_from_this());
    std::weak_ptr<EScrollerView> weak = self;
    const Size size = bounds().size;

    tap_ = std::make_shared<UITapGestureRecognizer>(weak, [weak](UIGestureRecognizer& r) {
        if (auto banner = weak.lock()) banner->handleTap(r);
    });

    scrollView_ = std::make_shared<UIScrollView>(Rect(0, 0, size.width, size.height));
    scrollView_->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(self));
    scrollView_->setContentSize(Size{size.width * 3, size.height});
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setPagingEnabled(true);
    scrollView_->setScrollEnabled(false);
    addBG();
    scrollView_->addGestureRecognizer(tap_);
    addSubview(scrollView_);

    pageControl_ = std::make_shared<PmPageControl>(
        Rect(0, size.height - 20 - 5, scrollView_->frame().size.width, 20));
    pageControl_->setCurrentPage(0);
    pageControl_->setNumberOfPages(static_cast<int>(imageUrls_.size()));
    pageControl_->setBackgroundColor(UIColor::white(0.667));
    if (CommonMethod::is7System()) {
        pageControl_->setCurrentPageIndicatorTintColor(UIColor::white(0.333));
        pageControl_->setPageIndicatorTintColor(UIColor::white(0.667));
    }
    pageControl_->setImagePageStateNormal(imageNamed(kDotImage));
    pageControl_->setImagePageStateHighlighted(imageNamed(kCurrentDotImage));
    pageControl_->setHidesForSinglePage(true);
    pageControl_->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto banner = weak.lock()) banner->changePage(sender);
        },
        UIControlEventValueChanged);
}

void EScrollerView::addBG() {
    bgImageView_ = std::make_shared<UIImageView>(scrollView_->bounds());
    bgImageView_->setAccessibilityIdentifier(kLoadingImage);
    bgImageView_->setImage(imageNamed(kLoadingImage));
    scrollView_->addSubview(bgImageView_);
}

void EScrollerView::removeBG() {
    if (bgImageView_) bgImageView_->removeFromSuperview();
}

void EScrollerView::setImageUrls(const std::vector<std::string>* imageUrls) {
    if (imageUrls) {
        const int count = static_cast<int>(imageUrls->size());
        pageControl_->setNumberOfPages(count);
        numberOfPages_ = count;
        imageUrls_ = *imageUrls;
        currentPage_ = 0;
        pageControl_->setCurrentPage(0);
        pageControl_->updateDots();
    }
    initViewsArray();
}

void EScrollerView::initViewsArray() {
    for (auto* placed : {&firstImageView_, &middleImageView_, &lastImageView_}) {
        if (*placed) (*placed)->removeFromSuperview();
        placed->reset();
    }
    viewsArray_.clear();
    // Without a page there is nothing to scroll to, and the loading picture stays.
    if (imageUrls_.empty()) {
        scrollView_->setScrollEnabled(false);
        if (bgImageView_ && !bgImageView_->superview()) scrollView_->addSubview(bgImageView_);
        return;
    }
    // One page cannot wrap around itself: it stays in the middle and nothing scrolls.
    scrollView_->setScrollEnabled(imageUrls_.size() > 1);
    removeBG();
    for (const std::string& url : imageUrls_) {
        auto page = PmImageView::create(bounds(), kPageImage);
        page->setAccessibilityIdentifier(kPageImage);
        page->setAccessibilityLabel(url);
        page->updateImage(platform::Value(url));
        viewsArray_.push_back(page);
    }
    reloadData();
}

void EScrollerView::reloadData() {
    for (auto* placed : {&firstImageView_, &middleImageView_, &lastImageView_}) {
        if (*placed) (*placed)->removeFromSuperview();
    }
    const int n = static_cast<int>(viewsArray_.size());
    if (n == 0) return;
    if (currentPage_ < 0 || currentPage_ >= n) currentPage_ = 0;
    const int c = currentPage_;
    if (n == 1) {
        firstImageView_.reset();
        lastImageView_.reset();
        middleImageView_ = viewsArray_[0];
    } else if (c != 0) {
        firstImageView_ = viewsArray_[c - 1];
        middleImageView_ = viewsArray_[c];
        lastImageView_ = viewsArray_[c == n - 1 ? 0 : c + 1];
    } else {
        firstImageView_ = viewsArray_[n - 1];
        middleImageView_ = viewsArray_[0];
        lastImageView_ = viewsArray_[1];
    }

    pageControl_->setCurrentPage(c);
    pageControl_->updateDots();
    if (auto d = delegate()) d->scrollViewScrollAtIndex(*this, c);

    const Size size = scrollView_->bounds().size;
    const std::shared_ptr<PmImageView>* slots[] = {&firstImageView_, &middleImageView_,
                                                   &lastImageView_};
    for (int k = 0; k < 3; ++k) {
        const auto& view = *slots[k];
        if (!view) continue;
        view->setFrame(Rect(size.width * k, 0, size.width, size.height));
        scrollView_->addSubview(view);
    }
    scrollView_->setContentOffset(Point{size.width, 0}, false);
}

void EScrollerView::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
    pauseAutoShow();
    const int n = static_cast<int>(viewsArray_.size());
    if (n == 0) return;
    const int x = static_cast<int>(scrollView.contentOffset().x);
    const double width = bounds().size.width;
    if (x >= 2 * width) {
        currentPage_ = currentPage_ >= n - 1 ? 0 : currentPage_ + 1;
    } else if (x <= 0) {
        currentPage_ = currentPage_ <= 0 ? n - 1 : currentPage_ - 1;
    }
    reloadData();
}

void EScrollerView::scrollViewDidEndScrollingAnimation(UIScrollView&) { reloadData(); }

void EScrollerView::autoShowNext() {
    if (numberOfPages_ < 1 || viewsArray_.empty()) return;
    const int n = static_cast<int>(viewsArray_.size());
    currentPage_ = currentPage_ >= n - 1 ? 0 : currentPage_ + 1;
    if (n == 1) {
        reloadData();
        return;
    }
    scrollView_->setContentOffset(Point{2 * bounds().size.width, 0}, true);
}

void EScrollerView::handleTap(UIGestureRecognizer&) {
    if (auto d = delegate()) d->scrollViewClickedAtIndex(*this, currentPage_);
}

void EScrollerView::changePage(UIControl&) { pageControl_->updateDots(); }

bool EScrollerView::isAutoShowing() const { return autoScrollTimer_ && autoScrollTimer_->isValid(); }

void EScrollerView::startAutoShow() {
    if (isAutoShowing()) return;
    std::weak_ptr<EScrollerView> weak =
        std::static_pointer_cast<EScrollerView>(shared_from_this());
    autoScrollTimer_ =
        platform::Timer::scheduled(autoScrollDelayTime_, true, [weak](platform::Timer&) {
            if (auto banner = weak.lock()) banner->autoShowNext();
        });
}

void EScrollerView::pauseAutoShow() {
    if (isAutoShowing()) autoScrollTimer_->invalidate();
    autoScrollTimer_.reset();
}

void EScrollerView::shouldAutoShow(bool autoShow) {
    if (autoShow) {
        startAutoShow();
    } else {
        pauseAutoShow();
    }
}

}  // namespace application
