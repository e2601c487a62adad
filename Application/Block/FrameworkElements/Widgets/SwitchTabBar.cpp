#include "Application/Block/FrameworkElements/Widgets/SwitchTabBar.h"

#include <cmath>

#include "Application/Project/Utils/CommonMethod.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"

using namespace platform::ui;

namespace application {

namespace {

double luminance(const UIColor& c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue(); }

// The other buttons' title: the bar's grey, unless their background is about as dark as it
// (as the grey background the bar has without the delegate's colour is); then white or black,
// whichever reads on that background.
UIColor unselectedTitleColor(const UIColor& background) {
    UIColor grey = UIColor::fromHex(SwitchTabBar::kDefaultColor);
    if (std::abs(luminance(background) - luminance(grey)) >= 0.25) return grey;
    return luminance(background) < 0.5 ? UIColor::whiteColor() : UIColor::black();
}

}  // namespace

std::shared_ptr<SwitchTabBar> SwitchTabBar::create(const Rect& frame,
                                                   const std::vector<std::string>& titleArray,
                                                   bool hasSeparatorLine,
                                                   std::weak_ptr<SwitchTabBarDelegate> delegate) {
    auto bar = std::make_shared<SwitchTabBar>(frame);
    bar->setAccessibilityIdentifier(kBackgroundImage);
    if (UIImagePtr picture = imageNamed(kBackgroundImage)) {
        bar->setBackgroundColor(UIColor::pattern(picture));
    }
    bar->delegate_ = std::move(delegate);
    bar->initViewsWithArray(titleArray, hasSeparatorLine);
    return bar;
}

void SwitchTabBar::initViewsWithArray(const std::vector<std::string>& titleArray,
                                      bool hasSeparatorLine) {
    const Size size = bounds().size;
    const int n = static_cast<int>(titleArray.size());
    numberOfItems_ = n;
    if (n == 0) return;
    const double itemWidth = hasSeparatorLine ? (size.width - n + 1) / n : size.width / n;

    auto d = delegate();
    UIColor textColor = UIColor::fromHex(kDefaultColor);
    UIColor buttonColor = UIColor::fromHex(kDefaultColor);
    if (d) {
        if (auto c = d->selectedButtonTextColor()) textColor = *c;
        if (auto c = d->selectedButtonColor()) buttonColor = *c;
    }
    auto normalBackground = CommonMethod::createImageWithColor(buttonColor);
    auto selectedBackground = CommonMethod::createImageWithColor(UIColor::whiteColor());

    std::weak_ptr<SwitchTabBar> weak =
        std::static_pointer_cast<SwitchTabBar>(shared_from_this());
    for (int j = 0; j < n; ++j) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(Rect((hasSeparatorLine ? j : 0) + itemWidth * j, 0, itemWidth,
                              size.height - 1));
        button->titleLabel()->setFont(UIFont::systemFont(15));
        button->setTitle(titleArray[j], UIControlStateNormal);
        button->setTitleColor(unselectedTitleColor(buttonColor), UIControlStateNormal);
        button->setTitleColor(textColor, UIControlStateHighlighted);
        button->setTitleColor(textColor, UIControlStateSelected);
        button->setBackgroundImage(normalBackground, UIControlStateNormal);
        button->setBackgroundImage(selectedBackground, UIControlStateSelected);
        button->setAdjustsImageWhenHighlighted(false);
        button->setTag(j);
        button->addTarget(
            weak,
            [weak](UIControl& sender) {
                if (auto bar = weak.lock()) bar->buttonClicked(static_cast<UIButton&>(sender));
            },
            UIControlEventTouchUpInside);
        addSubview(button);
        buttons_.push_back(button);

        if (hasSeparatorLine) {
            Rect f = button->frame();
            auto separator = UIView::create(Rect(f.origin.x + f.size.width, 0, 1, size.height));
            // The system's light grey (two thirds white), as the app's other lines.
            separator->setBackgroundColor(UIColor::white(2.0 / 3.0));
            addSubview(separator);
        }
        if (j == 0) {
            colorLabel_ = UILabel::create(Rect(0, size.height - 2, button->frame().size.width, 2));
            colorLabel_->setBackgroundColor(UIColor::clear());
            addSubview(colorLabel_);
            currentButton_ = button;
            button->setSelected(true);
        }
    }
}

void SwitchTabBar::setButtonUnseleted(UIButton* button) {
    if (button && button->isSelected()) button->setSelected(false);
}

void SwitchTabBar::buttonClicked(UIButton& button) {
    auto current = currentButton_.lock();
    if (current.get() == &button) return;
    button.setSelected(true);
    setButtonUnseleted(current.get());
    auto self = std::static_pointer_cast<UIButton>(button.shared_from_this());
    currentButton_ = self;
    const double x = button.frame().origin.x;
    std::weak_ptr<SwitchTabBar> weak =
        std::static_pointer_cast<SwitchTabBar>(shared_from_this());
    UIView::animateWithDuration(kUnderlineDuration, kUnderlineDelay,
                                UIViewAnimationOptionBeginFromCurrentState, [weak, x] {
                                    auto bar = weak.lock();
                                    if (!bar || !bar->colorLabel_) return;
                                    Rect f = bar->colorLabel_->frame();
                                    f.origin.x = x;
                                    bar->colorLabel_->setFrame(f);
                                    bar->bringSubviewToFront(bar->colorLabel_);
                                });
    if (auto d = delegate()) d->tabBarSelectedAtIndex(static_cast<int>(button.tag()));
}

}  // namespace application
