#include "Application/Block/FrameworkElements/Widgets/PmSearchBar.h"

#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITextField.h"

using namespace platform::ui;

namespace application {

std::shared_ptr<PmSearchBar> PmSearchBar::create(const Rect& frame) {
    auto bar = std::make_shared<PmSearchBar>(frame);
    bar->textField();  // puts the parts in
    return bar;
}

void PmSearchBar::layoutSubviews() {
    std::shared_ptr<UITextField> field;
    for (const auto& view : subviews()) {
        if (auto f = std::dynamic_pointer_cast<UITextField>(view)) field = f;
    }
    if (field) {
        field->setBackground(imageNamed(kFieldBackground));
        UIImagePtr icon = imageNamed(kSearchIcon);
        // A fresh icon view at every layout would mark the field for layout again and again.
        auto shown = std::dynamic_pointer_cast<UIImageView>(field->leftView());
        if (!shown || shown->image() != icon) field->setLeftView(UIImageView::create(icon));
    }
    UISearchBar::layoutSubviews();
}

}  // namespace application
