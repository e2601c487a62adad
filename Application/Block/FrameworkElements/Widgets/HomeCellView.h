#pragma once
// HomeCellView: a coloured tile of the information home: a logo picture and a caption with
// insets. A touch that ends on the tile runs its action while its target lives.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

namespace platform::ui {
class UIImageView;
}

namespace application {

class InsertLabel;

class HomeCellView : public platform::ui::UIView {
  public:
    using Action = std::function<void()>;

    using UIView::UIView;
    // Colours are hexadecimal texts ("0xee6e47"); the logo is an app picture's name, kept on
    // the logo view even when the bundle lacks it.
    static std::shared_ptr<HomeCellView> create(
        const platform::ui::Rect& frame, std::weak_ptr<const void> target, Action action,
        const std::string& backColor, const platform::ui::Rect& logoFrame,
        const std::string& logoImg, const platform::ui::Rect& labelFrame,
        const platform::ui::EdgeInsets& labelEdge, const std::string& labelText,
        const std::string& labelColor);

    const std::shared_ptr<platform::ui::UIImageView>& logoView() const { return logo_; }
    const std::shared_ptr<InsertLabel>& label() const { return label_; }

    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;

  private:
    std::weak_ptr<const void> target_;
    bool hasTarget_ = false;
    Action action_;
    std::shared_ptr<platform::ui::UIImageView> logo_;
    std::shared_ptr<InsertLabel> label_;
};

}  // namespace application
