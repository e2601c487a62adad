#pragma once
// CircleMarketingDetailTitleCell: the event detail's title row: the event title, the (never
// shown) sign-up count button and the sign-up button whose look tells the member's state.
// Made with BaseTextBoardCell::make<...>.

#include <memory>

#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"

namespace platform::ui {
class UIButton;
}

namespace application {

class CircleMarketingDetailTitleCell;

class CircleMarketingDetailTitleCellDelegate {
  public:
    virtual ~CircleMarketingDetailTitleCellDelegate() = default;
    virtual void circleMarketingDetailTitleCellLeftButtonClicked(
        CircleMarketingDetailTitleCell& cell, platform::ui::UIButton& button) = 0;
    virtual void circleMarketingDetailTitleCellRightButtonClicked(
        CircleMarketingDetailTitleCell& cell, platform::ui::UIButton& button) = 0;
};

class CircleMarketingDetailTitleCell : public BaseTextBoardCell {
  public:
    explicit CircleMarketingDetailTitleCell(std::string reuseIdentifier);
    void layoutSubviews() override;

    std::weak_ptr<CircleMarketingDetailTitleCellDelegate> delegate;
    LabelPtr titleLabel;
    std::shared_ptr<platform::ui::UIButton> leftButton;
    std::shared_ptr<platform::ui::UIButton> rightButton;

  protected:
    void didCreate() override;
};

}  // namespace application
