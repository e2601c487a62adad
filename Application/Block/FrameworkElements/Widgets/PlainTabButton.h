#pragma once
// PlainTabButton: one tab of the plain tab row: a centred title of up to two lines. A touch
// that ends on it runs the row's selection action with its index (a number), while the row
// lives. The row colours it through select() and deselect().

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

namespace tpvlib {
class TpvLabel;
}

namespace application {

class PlainTabButton : public platform::ui::UIView {
  public:
    // The accent of the selected tab.
    static constexpr const char* kSelectedColor = "0xe83e0b";
    using SelectionAction = std::function<void(const platform::Value& index)>;

    static std::shared_ptr<PlainTabButton> create(const platform::ui::Rect& frame,
                                                  bool needLeftBorder, const std::string& title,
                                                  std::weak_ptr<const void> parent,
                                                  SelectionAction selectionAction,
                                                  int buttonIndex);
    // Use create(): the title joins the view only once the view is shared.
    PlainTabButton(const platform::ui::Rect& frame, bool needLeftBorder, const std::string& title,
                   std::weak_ptr<const void> parent, SelectionAction selectionAction,
                   int buttonIndex);
    ~PlainTabButton() override;

    void select();
    void deselect();
    void changeBackgroundColor();

    bool isSelected() const { return selected_; }
    bool needLeftBorder() const { return needLeftBorder_; }
    int buttonIndex() const { return buttonIndex_; }
    const std::shared_ptr<tpvlib::TpvLabel>& titleLabel() const { return titleLabel_; }

    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;

  private:
    bool selected_ = false;
    bool needLeftBorder_ = false;
    std::shared_ptr<tpvlib::TpvLabel> titleLabel_;
    int buttonIndex_ = 0;
    std::weak_ptr<const void> parent_;
    bool hasParent_ = false;
    SelectionAction selectinAction_;
};

}  // namespace application
