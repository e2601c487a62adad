#include "Application/Block/FrameworkElements/Widgets/PlainTabView.h"

#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/PlainTabButton.h"
#include "Application/Block/FrameworkElements/Widgets/TapSwitchDelegate.h"
#include "platform/uikit/CALayer.h"

using namespace platform::ui;

namespace application {

PlainTabView::PlainTabView(const Rect& frame, std::vector<std::string> titles,
                           std::weak_ptr<TapSwitchDelegate> delegate)
    : UIView(frame), tapSwitchDelegate_(std::move(delegate)), titles_(std::move(titles)) {
    layer().setBorderWidth(1);
    layer().setBorderColor(UIColor::fromHex(kBorderColor));
    layer().setCornerRadius(6);
    setClipsToBounds(true);
    setBackgroundColor(UIColor::clear());
}

std::shared_ptr<PlainTabView> PlainTabView::create(const Rect& frame,
                                                   std::vector<std::string> titles,
                                                   std::weak_ptr<TapSwitchDelegate> delegate) {
    auto row = std::make_shared<PlainTabView>(frame, std::move(titles), std::move(delegate));
    if (!row->titles_.empty()) row->buildTabs();
    return row;
}

PlainTabView::~PlainTabView() = default;

void PlainTabView::buildTabs() {
    const double n = static_cast<double>(titles_.size());
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    const double b = std::floor((w + n - 1) / n);
    std::weak_ptr<PlainTabView> weak = std::static_pointer_cast<PlainTabView>(shared_from_this());
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        const bool last = i + 1 == titles_.size();
        const double width = last ? std::floor(w - b * (n - 1)) : b;
        auto tab = PlainTabButton::create(
            Rect(static_cast<double>(i) * b, 0, width, h), !last, titles_[i], weak,
            [weak](const platform::Value& index) {
                if (auto self = weak.lock()) self->selectButtonWithTag(index);
            },
            static_cast<int>(i));
        addSubview(tab);
        buttonDic_[static_cast<int>(i)] = tab;
    }
}

void PlainTabView::selectButtonWithIndex(int index) {
    selectButtonWithIndexWithoutTriggerEvent(index);
    if (auto d = tapSwitchDelegate()) d->selectTapByIndex(index);
}

void PlainTabView::selectButtonWithIndexWithoutTriggerEvent(int index) {
    if (index < 0 || index >= static_cast<int>(buttonDic_.size())) return;
    for (auto& [i, tab] : buttonDic_) {
        if (i == index) {
            tab->select();
        } else {
            tab->deselect();
        }
    }
}

void PlainTabView::selectButtonWithTag(const platform::Value& tag) {
    selectButtonWithIndex(static_cast<int>(tag.intValue()));
}

}  // namespace application
