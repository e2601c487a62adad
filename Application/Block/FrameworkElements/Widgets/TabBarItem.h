#pragma once
// TabBarItem: one item of the home container's bottom tab bar: an icon over a title, a
// number badge at the top right once a count has been set, and a tap that calls the owner's
// selection action with the item's tag (a number). The owner is not owned; an item whose
// owner has gone, or that has no action, ignores taps.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {
class UIImageView;
}

namespace tpvlib {
class TpvLabel;
class TpvNumberBadge;
}  // namespace tpvlib

namespace application {

class TabBarItem : public platform::ui::UIView {
  public:
    static constexpr double kIconSize = 24;
    using SelectionAction = std::function<void(const platform::Value& tag)>;

    static std::shared_ptr<TabBarItem> create(const platform::ui::Rect& frame,
                                              std::weak_ptr<const void> delegate,
                                              SelectionAction selectionAction, int tag);
    TabBarItem(const platform::ui::Rect& frame, std::weak_ptr<const void> delegate,
               SelectionAction selectionAction, int tag);
    ~TabBarItem() override;

    void setTitle(const std::string& title, platform::ui::UIImagePtr image);
    void setImage(platform::ui::UIImagePtr image);
    void setTitleColorForHighlight();
    void setNumberBadgeWithCount(int count);

    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;

    const std::shared_ptr<tpvlib::TpvLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::UIImageView>& imageView() const { return imageView_; }
    // Null until the first count.
    const std::shared_ptr<tpvlib::TpvNumberBadge>& numberBadge() const { return numberBadge_; }

  private:
    std::shared_ptr<tpvlib::TpvLabel> titleLabel_;
    std::shared_ptr<platform::ui::UIImageView> imageView_;
    std::shared_ptr<tpvlib::TpvNumberBadge> numberBadge_;
    std::weak_ptr<const void> delegate_;
    bool hasDelegate_ = false;
    SelectionAction selectionAction_;
};

}  // namespace application
