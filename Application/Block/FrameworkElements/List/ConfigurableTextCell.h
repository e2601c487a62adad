#pragma once
// ConfigurableTextCell: the standard row of the lists: a title, an optional grey badge at the
// right of the title and an optional content text below, laid out from the texts and the row
// height. Its labels follow BaseTextBoardCell's shadow rules. As a grouped-table cell it knows
// whether its table is grouped (prepareForTableView) and paints its background as a vertical
// gradient when one is set (the header look sets one; it stays when the cell is reused).
// An empty text counts as no text. Made with BaseTextBoardCell::make<ConfigurableTextCell>().

#include <optional>

#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"
#include "platform/uikit/NSIndexPath.h"

namespace platform::ui {
class UITableView;
}

namespace application {

class ConfigurableTextCell : public BaseTextBoardCell {
  public:
    explicit ConfigurableTextCell(
        platform::ui::UITableViewCellStyle style = platform::ui::UITableViewCellStyle::Default,
        std::string reuseIdentifier = {});

    // The width the title is measured in.
    static double titleWidthLimit(bool clickable, bool grouped, bool hasTitleImage);

    void drawCellWithTitle(const std::string& title, const std::string& subTitle,
                           const std::string& content, int contentLineBreakMode, double cellHeight,
                           bool clickable, bool hasTitleImage);
    void drawCommonCellWithTitle(const std::string& title, const std::string& subTitle,
                                 const std::string& content, int contentLineBreakMode,
                                 double cellHeight, bool clickable);
    void drawHeaderCellWithTitle(const std::string& title, const std::string& subTitle,
                                 const std::string& content, double cellHeight);

    // Takes the table's style (grouped or plain) for the title width.
    void prepareForTableView(const platform::ui::UITableView& tableView,
                             const platform::ui::NSIndexPath& indexPath);
    bool isGrouped() const { return grouped_; }
    void setGrouped(bool grouped) { grouped_ = grouped; }
    const std::optional<platform::ui::UIColor>& gradientStartColor() const { return startColor_; }
    const std::optional<platform::ui::UIColor>& gradientEndColor() const { return endColor_; }
    void setGradientColors(platform::ui::UIColor start, platform::ui::UIColor end);
    // The grouped-row look the list builders give a new cell: a drop shadow under the row and
    // rounded corners; the plain builder also clears the row's separator.
    bool dropShadow() const { return dropShadow_; }
    void setDropShadow(bool dropShadow);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    const std::optional<platform::ui::UIColor>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<platform::ui::UIColor> color) {
        separatorColor_ = std::move(color);
    }
    // Extra height a row needs for its place in a grouped section; rows here draw their own
    // background without insets, so none.
    static double tableViewNeededHeightForIndexPath(const platform::ui::UITableView&,
                                                    const platform::ui::NSIndexPath&) {
        return 0;
    }

    const LabelPtr& titleLabel() const { return titleLabel_; }
    const LabelPtr& subTitleLabel() const { return subTitleLabel_; }
    const LabelPtr& contentLabel() const { return contentLabel_; }

    void drawRect(const platform::ui::Rect& rect) override;

  protected:
    void didCreate() override;

  private:
    LabelPtr titleLabel_;
    LabelPtr subTitleLabel_;
    LabelPtr contentLabel_;
    bool grouped_ = false;
    bool dropShadow_ = false;
    double cornerRadius_ = 0;
    std::optional<platform::ui::UIColor> separatorColor_;
    std::optional<platform::ui::UIColor> startColor_;
    std::optional<platform::ui::UIColor> endColor_;
};

}  // namespace application
