/*
 * Builds one table row as a single button that covers the cell and carries the title, value, arrow
 * and bottom line as its subviews. The static create() makes the cell and sets its frame before it
 * calls propertyView(), because the button and the value label take their width from that frame.
 * propertyView() then fits the title first, since addDefaultLabel() places the value from the
 * title's right edge. The value label is kept in a member, so its text can be replaced later
 * without building the row again.
 */
#include "Application/Project/Controller/Communication/CommunicatGroupMemberListPropertyViewCell.h"

#include <cmath>

#include "Application/Project/Utils/CommonMethod.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace application {

using platform::graphics::Font;
using platform::ui::Rect;
using platform::ui::UIColor;

std::shared_ptr<CommunicatGroupMemberListPropertyViewCell>
CommunicatGroupMemberListPropertyViewCell::create(const std::string& reuseIdentifier,
                                                  const GroupPropertyRow& row, int width,
                                                  bool showBottomLine) {
    auto cell = std::make_shared<CommunicatGroupMemberListPropertyViewCell>(reuseIdentifier);
    cell->setFrame(Rect(0, 0, width, kRowHeight));
    int type = 0;
    if (row.contentType == "1") type = 1;
    if (row.contentType == "2") type = 2;
    // Any type other than "1" or "2" leaves the cell without a button, so titleLabel() and the
    // other accessors return null for it.
    if (type == 0) return cell;
    // A missing value becomes an empty string: the label is still created, and
    // updateDefaultValue() can fill it later.
    const std::string value = row.contentVale.value_or("");
    auto button = cell->propertyView(0, static_cast<int>(kRowHeight), row.contentTitle, value,
                                     type == 1 ? row.contentTarget : std::weak_ptr<const void>(),
                                     type == 1 ? row.contentSEL : std::function<void()>(), type,
                                     width, showBottomLine);
    cell->contentView()->addSubview(button);
    return cell;
}

CommunicatGroupMemberListPropertyViewCell::CommunicatGroupMemberListPropertyViewCell(
    std::string reuseIdentifier)
    : UITableViewCell(platform::ui::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

std::shared_ptr<platform::ui::UIButton> CommunicatGroupMemberListPropertyViewCell::propertyView(
    int y, int h, const std::string& title, const std::string& value,
    std::weak_ptr<const void> target, std::function<void()> action, int type, int w,
    bool showBottomLine) {
    auto button = std::make_shared<platform::ui::UIButton>(Rect(0, y, frame().size.width, h));

    titleLabel_ = platform::ui::UILabel::create(Rect(10, 0, 100, h));
    titleLabel_->setNumberOfLines(1);
    titleLabel_->setFont(Font::systemFont(17));
    titleLabel_->setTextColor(UIColor::fromHex("666666"));
    titleLabel_->setBackgroundColor(UIColor::clear());
    titleLabel_->setText(title);
    // Fitting replaces the provisional 100-point width by the text's own size. The height is then
    // used for centring: a label 21 points high in a 45-point row gets y = 12.
    titleLabel_->sizeToFit();
    Rect t = titleLabel_->frame();
    t.origin.y = (h - t.size.height) / 2;
    titleLabel_->setFrame(t);
    button->addSubview(titleLabel_);

    if (type == 1) {
        auto arrow = platform::ui::UIImageView::create(
            platform::ui::imageNamed("information_aloneMarketing_tableview_arrow"));
        arrow->sizeToFit();
        Rect a = arrow->frame();
        // With w = 298 and h = 45 the arrow's origin is (280, 16).
        a.origin = {static_cast<double>(w - 18), (h - 13) / 2.0};
        arrow->setFrame(a);
        button->addSubview(arrow);
        arrow_ = arrow;
        // An empty function must not be wrapped in the handler, because calling it on a tap would
        // throw std::bad_function_call.
        if (action)
            button->addTarget(std::move(target),
                              [action](platform::ui::UIControl&) { action(); },
                              platform::ui::UIControlEventTouchUpInside);
    }
    if (type == 1 || type == 2) addDefaultLabel(*titleLabel_, 5, 0, h, value, *button);

    button->setBackgroundImage(CommonMethod::createImageWithColor(UIColor::clear()),
                               platform::ui::UIControlStateNormal);
    button->setBackgroundImage(CommonMethod::createImageWithColor(UIColor::white(2.0 / 3.0)),
                               platform::ui::UIControlStateHighlighted);
    if (showBottomLine) {
        bottomLine_ = std::make_shared<platform::ui::UIView>(Rect(1, h - 1, w - 2, 1));
        bottomLine_->setBackgroundColor(UIColor::fromHex("CCCCCC"));
        button->addSubview(bottomLine_);
    }
    rowButton_ = button;
    return button;
}

void CommunicatGroupMemberListPropertyViewCell::addDefaultLabel(
    const platform::ui::UILabel& titleLabel, int m, int startY, int height,
    const std::string& value, platform::ui::UIButton& button) {
    const Rect t = titleLabel.frame();
    // A title at x = 10 that is 68 wide gives x = 83; in a 298-point cell with m = 5 the width is
    // 298 - 83 - 20 - 20 = 175. The value thus ends at 258, clear of an arrow that starts at 280.
    const double x = std::floor(t.origin.x + t.size.width + 5);
    const double width = std::floor(frame().size.width - x - 4 * m - 20);
    defalutValueLabel_ = platform::ui::UILabel::create(Rect(x, startY, width, height));
    defalutValueLabel_->setText(value);
    defalutValueLabel_->setTextAlignment(platform::graphics::TextAlignment::Right);
    defalutValueLabel_->setFont(Font::systemFont(17));
    defalutValueLabel_->setTextColor(UIColor::white(1.0 / 3.0));
    defalutValueLabel_->setBackgroundColor(UIColor::clear());
    button.addSubview(defalutValueLabel_);
}

void CommunicatGroupMemberListPropertyViewCell::updateDefaultValue(
    const std::optional<std::string>& text) {
    // The label is null in a row without a button, and a missing text clears the value shown.
    if (defalutValueLabel_) defalutValueLabel_->setText(text.value_or(""));
}

}  // namespace application
