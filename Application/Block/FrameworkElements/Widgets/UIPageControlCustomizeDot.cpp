#include "Application/Block/FrameworkElements/Widgets/UIPageControlCustomizeDot.h"

#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIPageControl.h"

using namespace platform::ui;

namespace application::CustomizeDot {

void drawCustomizedDot(UIPageControl& control) {
    const auto views = control.subviews();
    for (int i = 0; i < control.numberOfPages() && i < static_cast<int>(views.size()); ++i) {
        auto dot = std::dynamic_pointer_cast<UIImageView>(views[static_cast<std::size_t>(i)]);
        if (!dot) continue;
        dot->setImage(imageNamed(i == control.currentPage() ? kSelectedDot : kUnselectedDot));
    }
}

void setCurrentSelectedPage(UIPageControl& control, int page) {
    control.setCurrentPage(page);
    drawCustomizedDot(control);
}

int currentSelectedPage(const UIPageControl& control) { return control.currentPage(); }

}  // namespace application::CustomizeDot
