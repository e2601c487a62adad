#pragma once
// PlainTabView: a bordered row of equal text tabs, of which the last validly chosen one is
// selected (none right after creation). Tapping a tab selects it and reports its index to the
// delegate, which is not owned.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

namespace application {

class PlainTabButton;
class TapSwitchDelegate;

class PlainTabView : public platform::ui::UIView {
  public:
    static constexpr const char* kBorderColor = "0xEA5123";

    static std::shared_ptr<PlainTabView> create(const platform::ui::Rect& frame,
                                                std::vector<std::string> titles,
                                                std::weak_ptr<TapSwitchDelegate> delegate);
    PlainTabView(const platform::ui::Rect& frame, std::vector<std::string> titles,
                 std::weak_ptr<TapSwitchDelegate> delegate);
    ~PlainTabView() override;

    void selectButtonWithIndex(int index);
    void selectButtonWithIndexWithoutTriggerEvent(int index);
    void selectButtonWithTag(const platform::Value& tag);

    std::shared_ptr<TapSwitchDelegate> tapSwitchDelegate() const {
        return tapSwitchDelegate_.lock();
    }
    void setTapSwitchDelegate(std::weak_ptr<TapSwitchDelegate> d) {
        tapSwitchDelegate_ = std::move(d);
    }
    const std::vector<std::string>& titles() const { return titles_; }
    const std::map<int, std::shared_ptr<PlainTabButton>>& buttonDic() const { return buttonDic_; }

  private:
    void buildTabs();

    std::weak_ptr<TapSwitchDelegate> tapSwitchDelegate_;
    std::vector<std::string> titles_;
    std::map<int, std::shared_ptr<PlainTabButton>> buttonDic_;
};

}  // namespace application
