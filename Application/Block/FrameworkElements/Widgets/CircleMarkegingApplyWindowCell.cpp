#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindowCell.h"

#include <cmath>

#include "DataStore/Entity/EventApplyList.h"
#include "tpvlib/UIElements/TpvLabel.h"

namespace application {

using namespace platform::ui;

CircleMarkegingApplyWindowCell::CircleMarkegingApplyWindowCell(UITableViewCellStyle style,
                                                               std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<CircleMarkegingApplyWindowCell> CircleMarkegingApplyWindowCell::create(
    UITableViewCellStyle style, const std::string& reuseIdentifier,
    const std::shared_ptr<datastore::EventApplyList>& info, const NSIndexPath& indexPath,
    double width, std::weak_ptr<CircleMarkegingApplyWindowCellDelegate> delegate) {
    auto cell = std::make_shared<CircleMarkegingApplyWindowCell>(style, reuseIdentifier);
    cell->delegate = std::move(delegate);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setFrame(Rect(0, 0, width, kRowHeight));
    cell->initControlsWithInfo(info, indexPath.row, width);
    return cell;
}

void CircleMarkegingApplyWindowCell::initControlsWithInfo(
    const std::shared_ptr<datastore::EventApplyList>& info, int index, double width) {
    applyList = info;
    // A question or an answer the server left out reads as the empty text.
    titleLabel = tpvlib::TpvLabel::create(Rect(0, 0, 60, kRowHeight), UIColor::fromHex(0x333333),
                                          UIColor::clear());
    titleLabel->setText((info ? info->applyTitle().value_or("") : "") + ":");
    titleLabel->setFont(UIFont::systemFont(17));
    titleLabel->setTextAlignment(TextAlignment::Right);
    addSubview(titleLabel);

    const double h = std::floor(0.8 * kRowHeight);
    valueTextField =
        std::make_shared<UITextField>(Rect(60, std::floor((kRowHeight - h) / 2), h, h));
    valueTextField->setFrame(
        Rect(60, std::floor((kRowHeight - h) / 2), std::floor(width - 60 - 80), h));
    valueTextField->setBackgroundColor(UIColor::clear());
    valueTextField->setBorderStyle(UITextBorderStyle::RoundedRect);
    valueTextField->setTag(index);
    valueTextField->setText(info ? info->applyResult().value_or("") : "");
    valueTextField->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    valueTextField->setTextAlignment(TextAlignment::Left);
    valueTextField->setDelegate(sharedAs<CircleMarkegingApplyWindowCell>());
    addSubview(valueTextField);
}

std::shared_ptr<datastore::EventApplyList> CircleMarkegingApplyWindowCell::getApplyList() {
    auto info = applyList.lock();
    if (info) info->setApplyResult(valueTextField->text());
    return info;
}

void CircleMarkegingApplyWindowCell::textFieldDidBeginEditing(UITextField& field) {
    if (auto d = delegate.lock()) d->didBeginEditingWithIndex(static_cast<int>(field.tag()));
}

bool CircleMarkegingApplyWindowCell::textFieldShouldReturn(UITextField& field) {
    field.resignFirstResponder();
    return true;
}

}  // namespace application
