#pragma once
// BadgeView: a pill-shaped coloured badge showing a number in white, or "..." for numbers
// above 99. Its size stays as it was made.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

namespace tpvlib {
class TpvLabel;
}

namespace application {

class BadgeView : public platform::ui::UIView {
  public:
    static constexpr const char* kOverflowText = "...";

    static std::shared_ptr<BadgeView> create(const platform::ui::Rect& frame,
                                             const platform::ui::UIColor& backgroundColor,
                                             const platform::ui::UIFont& font);
    BadgeView(const platform::ui::Rect& frame, const platform::ui::UIColor& backgroundColor,
              const platform::ui::UIFont& font);
    ~BadgeView() override;

    void setNumberWithTitle(const std::optional<std::string>& title);
    void addShadow();

    const std::shared_ptr<tpvlib::TpvLabel>& numberLabel() const { return numberLabel_; }

  private:
    std::shared_ptr<tpvlib::TpvLabel> numberLabel_;
};

}  // namespace application
