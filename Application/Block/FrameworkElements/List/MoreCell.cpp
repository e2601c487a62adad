#include "Application/Block/FrameworkElements/List/MoreCell.h"

#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"

namespace application {

using namespace platform::ui;

MoreCell::MoreCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setFrame(Rect(10, 0, 300, 44));
    setBackgroundColor(UIColor::whiteColor());
}

std::shared_ptr<MoreCell> MoreCell::create(UITableViewCellStyle style,
                                           std::string reuseIdentifier) {
    return std::make_shared<MoreCell>(style, std::move(reuseIdentifier));
}

void MoreCell::showRedDot(bool show) {
    if (!show) return;
    auto dot = std::make_shared<UIImageView>(Rect(118, 0, 20, 20));
    dot->setImage(imageNamed("communication_group_cell_pop.png"));
    addSubview(dot);
}

}  // namespace application
