#include "tpvlib/UIElements/TpvPageIndexPill.h"

#include <string>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace tpvlib {

using namespace platform::ui;

void TpvPageIndexPill::show(int index, int totalCount) {
    std::string text = std::to_string(index) + "/" + std::to_string(totalCount);
    auto windows = UIApplication::sharedApplication().windows();
    std::shared_ptr<UIWindow> window = windows.empty() ? nullptr : windows.front();
    double windowWidth = window ? window->frame().size.width : 0;
    auto label = label_.lock();
    auto container = container_.lock();
    UIFont font = label ? label->font() : TpvCommonUtils::boldFontWithSize(12);
    Size size = TpvCommonUtils::sizeForText(text, font);
    Rect labelFrame(10, 0, size.width, size.height);
    Rect containerFrame((windowWidth - (size.width + 20)) / 2, 450, size.width + 20, size.height);
    if (label || container) {
        if (label) {
            label->setText(text);
            label->setFrame(labelFrame);
        }
        if (container) container->setFrame(containerFrame);
        return;
    }
    label = UILabel::create(labelFrame);
    label->setBackgroundColor(UIColor::clear());
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(TextAlignment::Center);
    label->setText(text);
    container = UIView::create(containerFrame);
    container->setBackgroundColor(UIColor::black());
    container->layer().setCornerRadius(size.height / 2);
    container->setAlpha(0);
    container->addSubview(label);
    if (window) window->addSubview(container);
    label_ = label;
    container_ = container;
    UIView::animateWithDuration(
        0.5, [container] { container->setAlpha(0.7); },
        [this, container, label](bool) {
            UIView::animateWithDuration(
                0.5, 2.0, 0, [container] { container->setAlpha(0); },
                [this, container, label](bool) {
                    label->removeFromSuperview();
                    container->removeFromSuperview();
                    label_.reset();
                    container_.reset();
                });
        });
}

}  // namespace tpvlib
