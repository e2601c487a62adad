#pragma once
// CommunicatGroupMemberListPropertyViewCell: one 45-point row of a group's property table: a
// full-width button with the property's title on the left, its value right-aligned before the
// arrow, the arrow and the action when the row has one (row type "1"), only the value when it
// has none ("2"), and an optional 1-point line at the bottom. A row of any other type stays
// empty.
//
// GroupPropertyRow is the row's description, as the group page keeps it.
//
// Main thread only; create with create().

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace platform::ui {
class UIButton;
class UILabel;
}  // namespace platform::ui

namespace application {

struct GroupPropertyRow {
    std::string contentTitle;
    std::string contentType = "1";  // "1": an action and an arrow; "2": a value only
    std::function<void()> contentSEL;
    std::weak_ptr<const void> contentTarget;
    std::optional<std::string> contentVale;
};

class CommunicatGroupMemberListPropertyViewCell : public platform::ui::UITableViewCell {
  public:
    static constexpr double kRowHeight = 45;

    // initWithStyle:reuseIdentifier:withDictionary:withParentViewWidth:withShowBottomLine:
    static std::shared_ptr<CommunicatGroupMemberListPropertyViewCell> create(
        const std::string& reuseIdentifier, const GroupPropertyRow& row, int width,
        bool showBottomLine);
    explicit CommunicatGroupMemberListPropertyViewCell(std::string reuseIdentifier);

    std::shared_ptr<platform::ui::UIButton> propertyView(
        int y, int height, const std::string& title, const std::string& value,
        std::weak_ptr<const void> target, std::function<void()> action, int type, int width,
        bool showBottomLine);
    void addDefaultLabel(const platform::ui::UILabel& titleLabel, int marginX, int startY,
                         int height, const std::string& value, platform::ui::UIButton& button);
    void updateDefaultValue(const std::optional<std::string>& text);

    const std::shared_ptr<platform::ui::UILabel>& defalutValueLabel() const {
        return defalutValueLabel_;
    }
    const std::shared_ptr<platform::ui::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::UIButton>& rowButton() const { return rowButton_; }
    const std::shared_ptr<platform::ui::UIView>& arrowView() const { return arrow_; }
    const std::shared_ptr<platform::ui::UIView>& bottomLine() const { return bottomLine_; }

  private:
    std::shared_ptr<platform::ui::UILabel> defalutValueLabel_;
    std::shared_ptr<platform::ui::UILabel> titleLabel_;
    std::shared_ptr<platform::ui::UIButton> rowButton_;
    std::shared_ptr<platform::ui::UIView> arrow_;
    std::shared_ptr<platform::ui::UIView> bottomLine_;
};

}  // namespace application
