#pragma once
// EScrollerView: an endless banner of remote pictures. A paging scroll view always holds three
// page views (previous, current, next) and is recentred after every move, so the pages wrap
// around both ways. A page control follows the current page (the owner places it), a default
// picture shows until URLs are set, taps and page changes go to the delegate (not owned), and
// a repeating timer can advance the pages; a swipe by the user stops that timer.
//
// With a single URL the page stands alone in the middle and nothing scrolls; with none the
// default picture stays.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"

namespace platform {
class Timer;
}
namespace platform::ui {
class UIControl;
class UIGestureRecognizer;
class UIImageView;
class UITapGestureRecognizer;
}  // namespace platform::ui

namespace application {

class EScrollerView;
class PmImageView;
class PmPageControl;

class EScrollerViewDelegate {
  public:
    virtual ~EScrollerViewDelegate() = default;
    virtual void scrollViewScrollAtIndex(EScrollerView& /*banner*/, int /*page*/) {}
    virtual void scrollViewClickedAtIndex(EScrollerView& /*banner*/, int /*page*/) {}
};

class EScrollerView : public platform::ui::UIView, public platform::ui::UIScrollViewDelegate {
  public:
    static constexpr const char* kLoadingImage = "defaultLoadingImage.png";
    static constexpr const char* kPageImage = "business_main_default_image.png";
    static constexpr const char* kDotImage = "information_pagecontrol_unselect";
    static constexpr const char* kCurrentDotImage = "information_pagecontrol_selected";

    using UIView::UIView;
    ~EScrollerView() override;
    static std::shared_ptr<EScrollerView> create(const platform::ui::Rect& frame);

    void setImageUrls(const std::vector<std::string>* imageUrls);
    void setImageUrls(const std::vector<std::string>& imageUrls) { setImageUrls(&imageUrls); }
    void reloadData();
    void startAutoShow();
    void pauseAutoShow();
    void shouldAutoShow(bool autoShow);
    void autoShowNext();
    void addBG();
    void removeBG();
    void initViewsArray();
    void changePage(platform::ui::UIControl& sender);
    void handleTap(platform::ui::UIGestureRecognizer& recognizer);

    void scrollViewDidScroll(platform::ui::UIScrollView&) override {}
    void scrollViewDidEndScrollingAnimation(platform::ui::UIScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ui::UIScrollView& scrollView) override;

    const std::shared_ptr<platform::ui::UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<PmPageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<platform::ui::UIImageView>& bgImageView() const { return bgImageView_; }
    void setBgImageView(std::shared_ptr<platform::ui::UIImageView> v) {
        bgImageView_ = std::move(v);
    }
    const std::vector<std::string>& imageUrls() const { return imageUrls_; }
    const std::vector<std::shared_ptr<PmImageView>>& viewsArray() const { return viewsArray_; }
    // The previous, current and next page views now placed (null where none is).
    const std::shared_ptr<PmImageView>& firstImageView() const { return firstImageView_; }
    const std::shared_ptr<PmImageView>& middleImageView() const { return middleImageView_; }
    const std::shared_ptr<PmImageView>& lastImageView() const { return lastImageView_; }
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page) { currentPage_ = page; }
    int numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int n) { numberOfPages_ = n; }
    double marginX() const { return marginX_; }
    void setMarginX(double x) { marginX_ = x; }
    double autoScrollDelayTime() const { return autoScrollDelayTime_; }
    void setAutoScrollDelayTime(double seconds) { autoScrollDelayTime_ = seconds; }
    bool isAutoShowing() const;
    std::shared_ptr<EScrollerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<EScrollerViewDelegate> d) { delegate_ = std::move(d); }

  private:
    void build();

    std::shared_ptr<platform::ui::UIScrollView> scrollView_;
    std::shared_ptr<platform::ui::UIImageView> bgImageView_;
    std::shared_ptr<PmPageControl> pageControl_;
    std::vector<std::string> imageUrls_;
    std::vector<std::shared_ptr<PmImageView>> viewsArray_;
    std::shared_ptr<PmImageView> firstImageView_, middleImageView_, lastImageView_;
    int currentPage_ = 0;
    int numberOfPages_ = 0;
    double marginX_ = 0;
    double autoScrollDelayTime_ = 0;
    std::shared_ptr<platform::Timer> autoScrollTimer_;
    std::shared_ptr<platform::ui::UITapGestureRecognizer> tap_;
    std::weak_ptr<EScrollerViewDelegate> delegate_;
};

}  // namespace application
