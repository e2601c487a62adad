#include "Application/Block/FrameworkElements/Widgets/PmPageControl.h"

#include "platform/uikit/UIImageView.h"

using namespace platform::ui;

namespace application {

void PmPageControl::setImagePageStateNormal(UIImagePtr image) {
    normal_ = std::move(image);
    updateDots();
}

void PmPageControl::setImagePageStateHighlighted(UIImagePtr image) {
    highlighted_ = std::move(image);
    updateDots();
}

void PmPageControl::setCurrentPage(int page) {
    UIPageControl::setCurrentPage(page);
    updateDots();
}

Size PmPageControl::sizeForNumberOfPages(int pages) const {
    return {7.0 * pages + 20, bounds().size.height};
}

Size PmPageControl::sizeThatFits(const Size&) const {
    return sizeForNumberOfPages(numberOfPages());
}

void PmPageControl::updateDots() {
    if (!normal_ && !highlighted_) return;
    const auto views = subviews();
    for (std::size_t i = 0; i < views.size(); ++i) {
        const UIImagePtr& picture = static_cast<int>(i) == currentPage() ? highlighted_ : normal_;
        if (auto dot = std::dynamic_pointer_cast<UIImageView>(views[i])) {
            dot->setImage(picture);
            Rect f = dot->frame();
            dot->setFrame(Rect(f.origin, picture ? picture->size() : Size{}));
        } else if (picture) {
            views[i]->setBackgroundColor(UIColor::pattern(picture));
        } else {
            views[i]->setBackgroundColor(std::nullopt);
        }
    }
}

void PmPageControl::layoutSubviews() {
    UIPageControl::layoutSubviews();
    updateDots();
}

void PmPageControl::endTrackingWithTouch(UITouch& touch, const UIEvent& event) {
    UIPageControl::endTrackingWithTouch(touch, event);
    updateDots();
}

}  // namespace application
