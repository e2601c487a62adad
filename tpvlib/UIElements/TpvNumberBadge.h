#pragma once
// TpvNumberBadge: a rounded count badge (tab bar items). It widens to its text: max(text width
// + 6, 20), keeping its origin and height, with the text centred.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

namespace tpvlib {

class TpvLabel;

// Made with create(): the number label joins the badge once it is owned.
class TpvNumberBadge : public platform::ui::UIView {
  public:
    TpvNumberBadge(const platform::ui::Rect& frame, const platform::ui::UIColor& backgroundColor,
                   const platform::ui::UIFont& font);
    static std::shared_ptr<TpvNumberBadge> create(const platform::ui::Rect& frame,
                                                  const platform::ui::UIColor& backgroundColor,
                                                  const platform::ui::UIFont& font);

    void setNumberWithTitle(const std::optional<std::string>& title);
    // A dark-gray shadow around the badge, offset by (1, 1).
    void addShadow();
    // The badge's subview, owned by the badge.
    std::shared_ptr<TpvLabel> numberLabel() const { return numberLabel_.lock(); }

  private:
    void addNumberLabel();

    platform::ui::UIFont font_;
    std::weak_ptr<TpvLabel> numberLabel_;
};

}  // namespace tpvlib
