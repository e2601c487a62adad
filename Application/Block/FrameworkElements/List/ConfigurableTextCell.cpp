#include "Application/Block/FrameworkElements/List/ConfigurableTextCell.h"

#include <limits>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UITableView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace {

constexpr double kUnlimited = std::numeric_limits<double>::max();

Size measure(const std::string& text, const UIFont& font, Size within, LineBreakMode mode) {
    return TpvCommonUtils::sizeForText(text, font, within, mode);
}

}  // namespace

ConfigurableTextCell::ConfigurableTextCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : BaseTextBoardCell(style, std::move(reuseIdentifier)) {
    titleLabel_ = initLabel(Rect(), UIColor::white(30 / 255.0), UIColor::whiteColor());
    titleLabel_->setFont(TpvCommonUtils::boldFontWithSize(14));
    titleLabel_->setNumberOfLines(0);

    subTitleLabel_ = initLabel(Rect(), UIColor::whiteColor(), UIColor::clear());
    subTitleLabel_->setBackgroundColor(UIColor::white(204 / 255.0));
    subTitleLabel_->setClipsToBounds(true);
    subTitleLabel_->setFont(TpvCommonUtils::boldFontWithSize(12));
    subTitleLabel_->setNumberOfLines(0);
    subTitleLabel_->setLineBreakMode(LineBreakMode::WordWrap);
    subTitleLabel_->setTextAlignment(TextAlignment::Center);
    subTitleLabel_->setBaselineAdjustment(UIBaselineAdjustment::None);

    contentLabel_ = initLabel(Rect(), UIColor::fromRGB8(130, 130, 140), UIColor::whiteColor());
    contentLabel_->setFont(TpvCommonUtils::boldFontWithSize(13));
    contentLabel_->setNumberOfLines(0);
    contentLabel_->setLineBreakMode(LineBreakMode::WordWrap);
}

void ConfigurableTextCell::didCreate() {
    BaseTextBoardCell::didCreate();
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(subTitleLabel_);
    contentView()->addSubview(contentLabel_);
}

double ConfigurableTextCell::titleWidthLimit(bool clickable, bool grouped, bool hasTitleImage) {
    if (clickable) {
        if (hasTitleImage) return 232;
        return grouped ? 216 : 266;
    }
    if (hasTitleImage) return grouped ? 236 : 246;
    return grouped ? 270 : 300;
}

void ConfigurableTextCell::drawCellWithTitle(const std::string& title, const std::string& subTitle,
                                             const std::string& content, int contentLineBreakMode,
                                             double cellHeight, bool clickable,
                                             bool hasTitleImage) {
    setAccessoryType(clickable ? UITableViewCellAccessoryType::DisclosureIndicator
                               : UITableViewCellAccessoryType::None);
    setSelectionStyle(clickable ? UITableViewCellSelectionStyle::Blue
                                : UITableViewCellSelectionStyle::None);
    double w = titleWidthLimit(clickable, grouped_, hasTitleImage);

    titleLabel_->setText(title);
    Size t = measure(title, titleLabel_->font(), {w, kUnlimited}, LineBreakMode::WordWrap);
    Rect titleFrame(hasTitleImage ? 44 : 10, 10, t.width, t.height);
    if (subTitle.empty() && content.empty()) {
        // A lone title sits in the middle of the row, a little above centre.
        titleFrame.origin.y = (cellHeight - t.height) / 2 - 5;
    }
    titleLabel_->setFrame(titleFrame);

    if (subTitle.empty()) {
        subTitleLabel_->setHidden(true);
    } else {
        subTitleLabel_->setHidden(false);
        subTitleLabel_->setText(subTitle);
        double room = contentView()->frame().size.width - (titleFrame.origin.x + t.width + 20);
        Size s =
            measure(subTitle, subTitleLabel_->font(), {room, kUnlimited}, LineBreakMode::WordWrap);
        bool modern = TpvCommonUtils::currentOSVersion() >= 7;
        double right = frame().size.width - (modern ? 30 : 40);
        double dy = modern ? 1 : -3;
        subTitleLabel_->setFrame(Rect(right - (s.width + 20) - 10,
                                      titleFrame.origin.y + (t.height - s.height) / 2 + dy,
                                      s.width + 20, s.height + 4));
        subTitleLabel_->layer().setCornerRadius(4);
    }

    if (content.empty()) {
        contentLabel_->setHidden(true);
    } else {
        auto mode = static_cast<LineBreakMode>(contentLineBreakMode);
        contentLabel_->setHidden(false);
        contentLabel_->setText(content);
        contentLabel_->setLineBreakMode(mode);
        Size c = measure(content, contentLabel_->font(), {w, cellHeight}, mode);
        contentLabel_->setFrame(Rect(10, titleFrame.origin.y + t.height + 5, c.width, c.height));
    }
}

void ConfigurableTextCell::drawCommonCellWithTitle(const std::string& title,
                                                   const std::string& subTitle,
                                                   const std::string& content,
                                                   int contentLineBreakMode, double cellHeight,
                                                   bool clickable) {
    drawCellWithTitle(title, subTitle, content, contentLineBreakMode, cellHeight, clickable, false);
}

void ConfigurableTextCell::drawHeaderCellWithTitle(const std::string& title,
                                                   const std::string& subTitle,
                                                   const std::string& content, double cellHeight) {
    titleLabel_->setFont(TpvCommonUtils::boldFontWithSize(13));
    titleLabel_->setTextColor(UIColor::fromRGB8(98, 87, 87));
    setGradientColors(UIColor::fromRGB8(246, 244, 241), UIColor::fromRGB8(241, 238, 234));
    drawCellWithTitle(title, subTitle, content, static_cast<int>(LineBreakMode::WordWrap),
                      cellHeight, false, false);
}

void ConfigurableTextCell::setDropShadow(bool dropShadow) {
    dropShadow_ = dropShadow;
    layer().setShadowOpacity(dropShadow ? 0.5 : 0);
    layer().setShadowOffset(dropShadow ? Size(0, 1) : Size(0, 0));
}

void ConfigurableTextCell::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    layer().setCornerRadius(radius);
}

void ConfigurableTextCell::prepareForTableView(const UITableView& tableView, const NSIndexPath&) {
    grouped_ = tableView.style() == UITableViewStyle::Grouped;
}

void ConfigurableTextCell::setGradientColors(UIColor start, UIColor end) {
    startColor_ = std::move(start);
    endColor_ = std::move(end);
    setNeedsDisplay();
}

void ConfigurableTextCell::drawRect(const Rect& rect) {
    if (startColor_ && endColor_) {
        tpvlib::TpvUIUtils::drawGradient(bounds(), *startColor_, *endColor_);
    } else {
        BaseTextBoardCell::drawRect(rect);
    }
}

}  // namespace application
