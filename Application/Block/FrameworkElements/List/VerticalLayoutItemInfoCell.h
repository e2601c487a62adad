#pragma once
// VerticalLayoutItemInfoCell: a text row with a title, a small rounded badge just after the
// title (bottom-aligned with it) and a content text below; optionally with a drop shadow under
// the row or a dashed bottom line (which stays once set). An empty text counts as no text.
// Made with BaseTextBoardCell::make<VerticalLayoutItemInfoCell>().

#include <cstdint>

#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"

namespace application {

class VerticalLayoutItemInfoCell : public BaseTextBoardCell {
  public:
    static constexpr std::int32_t kDashedSeparator = 2;

    explicit VerticalLayoutItemInfoCell(
        platform::ui::UITableViewCellStyle style = platform::ui::UITableViewCellStyle::Default,
        std::string reuseIdentifier = {});

    void arrangeView(const std::string& title, const std::string& subTitle,
                     const std::string& content, double contentConstrainedHeight, int lineBreakMode,
                     bool clickable);
    void drawNoShadowInfoCell(const std::string& title, const std::string& subTitle,
                              const std::string& content, bool clickable);
    void drawDashSeparatorNoShadowInfoCell(const std::string& title, const std::string& subTitle,
                                           const std::string& content, bool clickable,
                                           double cellHeight);
    void drawShadowInfoCell(const std::string& title, const std::string& subTitle,
                            const std::string& content, double cellHeight, bool clickable);
    void drawShadowInfoCell(const std::string& title, const std::string& subTitle,
                            const std::string& content, double contentConstrainedHeight,
                            double cellheight, int lineBreakMode, bool clickable);
    // A rounded shadow under the row's height h, inset from its sides.
    void drawOutBottomShadow(double height);
    void drawRect(const platform::ui::Rect& rect) override;

    const LabelPtr& titleLabel() const { return titleLabel_; }
    const LabelPtr& subTitleLabel() const { return subTitleLabel_; }
    const LabelPtr& contentLabel() const { return contentLabel_; }
    std::int32_t separatorType() const { return separatorType_; }
    double cellHeight() const { return cellHeight_; }

  protected:
    void didCreate() override;

  private:
    LabelPtr titleLabel_;
    LabelPtr subTitleLabel_;
    LabelPtr contentLabel_;
    std::int32_t separatorType_ = 0;
    double cellHeight_ = 0;
};

}  // namespace application
