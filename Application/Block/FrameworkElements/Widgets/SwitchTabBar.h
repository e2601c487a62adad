#pragma once
// SwitchTabBar: a row of equal-width title buttons, optionally with one-point separators, and
// an underline that slides under the chosen one. The first button is chosen from the start;
// the delegate (not owned) hears only real changes, with the chosen index.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {
class UIButton;
class UILabel;
}  // namespace platform::ui

namespace application {

class SwitchTabBarDelegate {
  public:
    virtual ~SwitchTabBarDelegate() = default;
    virtual void tabBarSelectedAtIndex(int index) = 0;
    // Colours of the chosen button's title and of the other buttons' background; nothing
    // keeps the bar's grey.
    virtual std::optional<platform::ui::UIColor> selectedButtonTextColor() { return std::nullopt; }
    virtual std::optional<platform::ui::UIColor> selectedButtonColor() { return std::nullopt; }
};

class SwitchTabBar : public platform::ui::UIView {
  public:
    static constexpr const char* kBackgroundImage = "tabBar_bg.png";
    static constexpr const char* kDefaultColor = "0x666666";
    static constexpr double kUnderlineDelay = 0.05;
    static constexpr double kUnderlineDuration = 0.2;

    using UIView::UIView;
    static std::shared_ptr<SwitchTabBar> create(const platform::ui::Rect& frame,
                                                const std::vector<std::string>& titleArray,
                                                bool hasSeparatorLine,
                                                std::weak_ptr<SwitchTabBarDelegate> delegate = {});

    std::shared_ptr<SwitchTabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SwitchTabBarDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void initViewsWithArray(const std::vector<std::string>& titleArray, bool hasSeparatorLine);
    void buttonClicked(platform::ui::UIButton& button);
    void setButtonUnseleted(platform::ui::UIButton* button);

    int numberOfItems() const { return numberOfItems_; }
    std::shared_ptr<platform::ui::UIButton> currentButton() const { return currentButton_.lock(); }
    const std::shared_ptr<platform::ui::UILabel>& colorLabel() const { return colorLabel_; }
    const std::vector<std::shared_ptr<platform::ui::UIButton>>& buttons() const {
        return buttons_;
    }

  private:
    std::weak_ptr<SwitchTabBarDelegate> delegate_;
    int numberOfItems_ = 0;
    std::weak_ptr<platform::ui::UIButton> currentButton_;
    std::shared_ptr<platform::ui::UILabel> colorLabel_;
    std::vector<std::shared_ptr<platform::ui::UIButton>> buttons_;
};

}  // namespace application
