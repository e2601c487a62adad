#pragma once
// TpvBarItemButton: the button the screens place in their navigation bars: the back button
// (the "but_back.png" picture) or a left or right button with a title in bold 13 points, as
// wide as its title plus 20 points.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIButton.h"

namespace tpvlib {

class TpvBarItemButton : public platform::ui::UIButton {
  public:
    using Action = platform::ui::UIControl::Action;

    explicit TpvBarItemButton(const platform::ui::Rect& frame);

    static std::shared_ptr<TpvBarItemButton> initBackStyleButtonWithFrame(
        const platform::ui::Rect& frame);
    static std::shared_ptr<TpvBarItemButton> initRightButtonWithFrame(
        const platform::ui::Rect& frame, const std::optional<std::string>& title,
        std::weak_ptr<const void> target, Action action);
    static std::shared_ptr<TpvBarItemButton> initLeftButtonWithFrame(
        const platform::ui::Rect& frame, const std::optional<std::string>& title,
        std::weak_ptr<const void> target, Action action);

    // Makes this a titled button: glow on touch, the action on touch-up-inside, bold 13-point
    // centred title (black, grey while highlighted), width fitted to the title, the title
    // pushed 10 points away from the screen's edge.
    void setBasicPropertiesWithTitle(const std::optional<std::string>& title,
                                     std::weak_ptr<const void> target, Action action);

    bool forBackStyle() const { return forBackStyle_; }
    bool onRight() const { return onRight_; }
    const std::optional<std::string>& title() const { return title_; }
    void setTitleProperty(std::optional<std::string> title) { title_ = std::move(title); }

  private:
    bool forBackStyle_ = false;
    bool onRight_ = false;
    std::optional<std::string> title_;
};

}  // namespace tpvlib
