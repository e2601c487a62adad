#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"

#include "tpvlib/UIElements/TpvLabel.h"

namespace application {

using namespace platform::ui;

BaseTextBoardCell::BaseTextBoardCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {}

BaseTextBoardCell::LabelPtr BaseTextBoardCell::initLabel(const Rect& frame,
                                                         const UIColor& textColor,
                                                         const UIColor& shadowColor) {
    auto label = tpvlib::TpvLabel::create(frame, textColor, shadowColor);
    labelsContainer_.push_back(label);
    return label;
}

void BaseTextBoardCell::applyLabelsShadow(bool show) {
    for (const auto& label : labelsContainer_) {
        if (!label) continue;
        if (!show || label->isNoShadow()) {
            label->setShadowColor(std::nullopt);
        } else {
            label->setShadowColor(UIColor::whiteColor());
        }
    }
}

void BaseTextBoardCell::setHighlighted(bool highlighted, bool animated) {
    UITableViewCell::setHighlighted(highlighted, animated);
    applyLabelsShadow(!highlighted);
}

void BaseTextBoardCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    applyLabelsShadow(!selected);
}

}  // namespace application
