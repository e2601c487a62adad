#pragma once
// EmptyMessageView: the placeholder a list shows instead of an empty table: the screen
// background, the "empty" picture a third of the free height down, and the "emptyListMsg"
// text centred 20 points below it. Made with create().

#include <memory>

#include "platform/uikit/UIView.h"

namespace platform::ui {
class UIImageView;
}
namespace tpvlib {
class TpvLabel;
}

namespace application {

class EmptyMessageView : public platform::ui::UIView {
  public:
    explicit EmptyMessageView(const platform::ui::Rect& frame);
    static std::shared_ptr<EmptyMessageView> create(const platform::ui::Rect& frame);

    const std::shared_ptr<platform::ui::UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<tpvlib::TpvLabel>& messageLabel() const { return messageLabel_; }

  private:
    std::shared_ptr<platform::ui::UIImageView> imageView_;
    std::shared_ptr<tpvlib::TpvLabel> messageLabel_;
};

}  // namespace application
