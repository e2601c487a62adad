#pragma once
// CircleMarketingView: a banner tile for the marketing events (a background picture with a
// bar along its bottom holding a label); a touch that ends on it runs its action while the
// target lives. No screen shows it yet. Create with create().

#include <functional>
#include <memory>

#include "platform/uikit/UIView.h"

namespace platform::ui {
class UILabel;
}

namespace application {

class CircleMarketingView : public platform::ui::UIView {
  public:
    explicit CircleMarketingView(const platform::ui::Rect& frame);
    // initWithFrame:
    static std::shared_ptr<CircleMarketingView> create(const platform::ui::Rect& frame);
    // initWithFrame:target:action:
    static std::shared_ptr<CircleMarketingView> create(const platform::ui::Rect& frame,
                                                       std::weak_ptr<const void> target,
                                                       std::function<void()> action);

    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;

    std::weak_ptr<const void> target;
    std::function<void()> action;
    std::shared_ptr<platform::ui::UILabel> bottomLabel;

  private:
    bool hasTarget_ = false;
    void addBG();
    void addBottomView();
};

}  // namespace application
