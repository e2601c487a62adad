/*
 * Builds a hidden panel of sort buttons in a screen's view and moves the selection from one button
 * to another. Taps all run the one callback given at build time; the screen hands the tapped
 * button to choose() and keeps the returned pointer for the next call.
 */
#include "Application/Project/Controller/Training/SortPanel.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace training {

using namespace platform::ui;

SortPanel SortPanel::build(UIView& view, const std::vector<std::string>& titles,
                           std::weak_ptr<const void> owner, std::function<void(UIButton&)> onTap) {
    SortPanel result;
    result.panel = UIImageView::create(imageNamed("training_filter_view_bg"));
    result.panel->setFrame(Rect(view.bounds().size.width - 149, 0, 149, 161));
    result.panel->setUserInteractionEnabled(true);
    view.addSubview(result.panel);
    result.panel->setHidden(true);

    auto heading = UILabel::create(Rect(2, 1, 149, 30));
    heading->setText("排序");
    heading->setFont(UIFont::systemFont(16));
    heading->setTextColor(UIColor::whiteColor());
    heading->setBackgroundColor(UIColor::clear());
    heading->setTextAlignment(TextAlignment::Center);
    result.panel->addSubview(heading);

    // One shared copy of the callback serves all the buttons, so any state it carries is common to
    // them.
    auto shared = std::make_shared<std::function<void(UIButton&)>>(std::move(onTap));
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // The first button sits at y 33, the next ones at 64, 96 and 128, so four 30-point buttons
        // end at 158, inside the 161-point panel.
        const double y = i == 0 ? (30 + 3) * 1 : (30 + 2) * static_cast<double>(i + 1);
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(Rect(5, y, 144, 30));
        button->setTag(static_cast<int>(i));
        button->setTitle(titles[i], UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFont(13));
        button->setTitleColor(UIColor::fromHex("0x666666"), UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateSelected);
        button->setBackgroundImage(imageNamed("training_filter_view_cell_selected"),
                                   UIControlStateSelected);
        button->setTitleEdgeInsets(EdgeInsets{0, 0, 0, 70});
        button->addTarget(
            owner, [shared](UIControl& control) { (*shared)(static_cast<UIButton&>(control)); },
            UIControlEventTouchUpInside);
        result.panel->addSubview(button);
        result.buttons.push_back(button);
    }
    view.bringSubviewToFront(result.panel);
    return result;
}

// `current` may be null on the first choice. The button must be owned by a shared_ptr, because
// shared_from_this() supplies the result.
std::shared_ptr<UIButton> SortPanel::choose(UIButton& button,
                                            const std::shared_ptr<UIButton>& current) {
    button.setSelected(true);
    // Choosing the current button again must return here, or the next line would deselect it.
    if (current.get() == &button) return current;
    if (current && current->isSelected()) current->setSelected(false);
    return std::static_pointer_cast<UIButton>(button.shared_from_this());
}

}  // namespace training
