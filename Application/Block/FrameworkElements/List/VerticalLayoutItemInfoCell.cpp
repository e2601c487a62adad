#include "Application/Block/FrameworkElements/List/VerticalLayoutItemInfoCell.h"

#include <limits>

#include "platform/uikit/CALayer.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace {
constexpr double kUnlimited = std::numeric_limits<double>::max();
}  // namespace

VerticalLayoutItemInfoCell::VerticalLayoutItemInfoCell(UITableViewCellStyle style,
                                                       std::string reuseIdentifier)
    : BaseTextBoardCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::fromRGB8(239, 239, 239));

    titleLabel_ = initLabel(Rect(), UIColor::fromRGB8(30, 30, 30), UIColor::whiteColor());
    titleLabel_->setFont(TpvCommonUtils::boldFontWithSize(14));

    subTitleLabel_ = initLabel(Rect(), UIColor::whiteColor(), UIColor::clear());
    subTitleLabel_->setBackgroundColor(UIColor::fromRGB8(130, 130, 140));
    subTitleLabel_->setClipsToBounds(true);
    subTitleLabel_->setFont(TpvCommonUtils::boldFontWithSize(10));
    subTitleLabel_->setNumberOfLines(0);
    subTitleLabel_->setLineBreakMode(LineBreakMode::WordWrap);
    subTitleLabel_->setTextAlignment(TextAlignment::Center);
    subTitleLabel_->setBaselineAdjustment(UIBaselineAdjustment::AlignBaselines);

    contentLabel_ = initLabel(Rect(), UIColor::fromRGB8(130, 130, 140), UIColor::whiteColor());
    contentLabel_->setFont(TpvCommonUtils::boldFontWithSize(13));
    contentLabel_->setNumberOfLines(0);
    contentLabel_->setLineBreakMode(LineBreakMode::WordWrap);
}

void VerticalLayoutItemInfoCell::didCreate() {
    BaseTextBoardCell::didCreate();
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(subTitleLabel_);
    contentView()->addSubview(contentLabel_);
}

void VerticalLayoutItemInfoCell::arrangeView(const std::string& title, const std::string& subTitle,
                                             const std::string& content,
                                             double contentConstrainedHeight, int lineBreakMode,
                                             bool clickable) {
    layer().setShadowPath(std::nullopt);
    setAccessoryType(clickable ? UITableViewCellAccessoryType::DisclosureIndicator
                               : UITableViewCellAccessoryType::None);
    setSelectionStyle(clickable ? UITableViewCellSelectionStyle::Blue
                                : UITableViewCellSelectionStyle::None);
    double w = clickable ? 266 : 280;

    titleLabel_->setText(title);
    Size t = TpvCommonUtils::sizeForText(title, titleLabel_->font(), {w, kUnlimited},
                                         LineBreakMode::WordWrap);
    Rect titleFrame(10, 10, t.width, t.height);
    titleLabel_->setFrame(titleFrame);

    if (subTitle.empty()) {
        subTitleLabel_->setHidden(true);
    } else {
        subTitleLabel_->setHidden(false);
        subTitleLabel_->setText(subTitle);
        double room = contentView()->frame().size.width - (titleFrame.origin.x + t.width + 20);
        Size s = TpvCommonUtils::sizeForText(subTitle, subTitleLabel_->font(), {room, kUnlimited},
                                             LineBreakMode::WordWrap);
        // A pill after the title, its bottom two points above the title's.
        subTitleLabel_->setFrame(Rect(titleFrame.origin.x + t.width + 10,
                                      titleFrame.origin.y + t.height - s.height - 2, s.width + 20,
                                      s.height));
        subTitleLabel_->layer().setCornerRadius(s.height / 2);
    }

    if (content.empty()) {
        contentLabel_->setHidden(true);
    } else {
        auto mode = static_cast<LineBreakMode>(lineBreakMode);
        contentLabel_->setHidden(false);
        contentLabel_->setText(content);
        contentLabel_->setLineBreakMode(mode);
        Size c = TpvCommonUtils::sizeForText(content, contentLabel_->font(),
                                             {w, contentConstrainedHeight}, mode);
        contentLabel_->setFrame(Rect(10, titleFrame.origin.y + t.height + 5, c.width, c.height));
    }
}

void VerticalLayoutItemInfoCell::drawNoShadowInfoCell(const std::string& title,
                                                      const std::string& subTitle,
                                                      const std::string& content, bool clickable) {
    arrangeView(title, subTitle, content, kUnlimited, static_cast<int>(LineBreakMode::WordWrap),
                clickable);
}

void VerticalLayoutItemInfoCell::drawDashSeparatorNoShadowInfoCell(const std::string& title,
                                                                   const std::string& subTitle,
                                                                   const std::string& content,
                                                                   bool clickable,
                                                                   double cellHeight) {
    separatorType_ = kDashedSeparator;
    cellHeight_ = cellHeight;
    setNeedsDisplay();
    drawNoShadowInfoCell(title, subTitle, content, clickable);
}

void VerticalLayoutItemInfoCell::drawShadowInfoCell(const std::string& title,
                                                    const std::string& subTitle,
                                                    const std::string& content, double cellHeight,
                                                    bool clickable) {
    drawNoShadowInfoCell(title, subTitle, content, clickable);
    drawOutBottomShadow(cellHeight);
}

void VerticalLayoutItemInfoCell::drawShadowInfoCell(
    const std::string& title, const std::string& subTitle, const std::string& content,
    double contentConstrainedHeight, double cellheight, int lineBreakMode, bool clickable) {
    arrangeView(title, subTitle, content, contentConstrainedHeight, lineBreakMode, clickable);
    drawOutBottomShadow(cellheight);
}

void VerticalLayoutItemInfoCell::drawOutBottomShadow(double height) {
    Rect b = bounds();
    // A card's shadow: its path's corners are rounded by 10.
    layer().setShadowPath(Rect(b.origin.x + 12, b.origin.y + 5, b.size.width - 26, height - 8), 10);
    layer().setShadowColor(UIColor::black());
    layer().setShadowOffset(Size{1, 1});
    layer().setShadowOpacity(0.9);
    layer().setMasksToBounds(false);
}

void VerticalLayoutItemInfoCell::drawRect(const Rect& rect) {
    BaseTextBoardCell::drawRect(rect);
    if (separatorType_ != kDashedSeparator) return;
    const double pattern[2] = {1, 2};
    double y = cellHeight_ - 1.5;
    tpvlib::TpvUIUtils::draw1PxDashLine(nullptr, Point{0, y}, Point{frame().size.width, y},
                                        UIColor::fromRGB8(158, 161, 168), Size{0, 1},
                                        UIColor::whiteColor(), pattern);
}

}  // namespace application
