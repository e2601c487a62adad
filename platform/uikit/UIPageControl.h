#pragma once
// UIPageControl: a row of page dots (one subview per dot). A tap on the right of the current
// dot moves one page on, on the left one page back, and sends ValueChanged.

#include <vector>

#include "platform/uikit/UIControl.h"

namespace platform::ui {

class UIPageControl : public UIControl {
  public:
    static constexpr double kDotSpacing = 16;

    UIPageControl();
    explicit UIPageControl(const Rect& frame);

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSingle_; }
    void setHidesForSinglePage(bool h);
    bool defersCurrentPageDisplay() const { return defers_; }
    void setDefersCurrentPageDisplay(bool d) { defers_ = d; }
    void updateCurrentPageDisplay() { shown_ = current_; }
    // The page the dots show (differs from currentPage while display is deferred).
    int displayedPage() const { return shown_; }
    const std::optional<UIColor>& pageIndicatorTintColor() const { return dotTint_; }
    void setPageIndicatorTintColor(std::optional<UIColor> c) { dotTint_ = std::move(c); }
    const std::optional<UIColor>& currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(std::optional<UIColor> c) { currentTint_ = std::move(c); }

    Size sizeForNumberOfPages(int pages) const { return {pages * kDotSpacing, 36}; }
    Size sizeThatFits(const Size&) const override { return sizeForNumberOfPages(pages_); }
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;
    void layoutSubviews() override;

  protected:
    void endTrackingWithTouch(UITouch& touch, const UIEvent& event) override;

  private:
    void rebuildDots();
    int pages_ = 0;
    int current_ = 0;
    int shown_ = 0;
    bool hidesForSingle_ = false;
    bool defers_ = false;
    std::optional<UIColor> dotTint_;
    std::optional<UIColor> currentTint_;
    std::vector<std::shared_ptr<UIView>> dots_;
};

}  // namespace platform::ui
