#pragma once
// The training lists' sort menu: a picture panel (149 x 161) at the top right of a screen's
// view, headed "排序", with one button per sort title (13-point, #666666, white and the
// highlight picture when selected, tagged with its index), hidden at first. The screen owns
// the panel and decides what a tap does.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
class UIButton;
class UIImageView;
class UIView;
}  // namespace platform::ui

namespace training {

struct SortPanel {
    std::shared_ptr<platform::ui::UIImageView> panel;
    std::vector<std::shared_ptr<platform::ui::UIButton>> buttons;

    // Builds the panel into `view`; `onTap` runs with the tapped button.
    static SortPanel build(platform::ui::UIView& view, const std::vector<std::string>& titles,
                           std::weak_ptr<const void> owner,
                           std::function<void(platform::ui::UIButton&)> onTap);
    // Selects the button; the previous current one (when another) is deselected. Returns the
    // new current button.
    static std::shared_ptr<platform::ui::UIButton> choose(
        platform::ui::UIButton& button, const std::shared_ptr<platform::ui::UIButton>& current);
};

}  // namespace training
