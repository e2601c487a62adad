#include "Application/Project/Controller/Me/OmtMoreCell.h"

namespace application {

using namespace platform::ui;

OmtMoreCell::OmtMoreCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : MoreCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<OmtMoreCell> OmtMoreCell::create(UITableViewCellStyle style,
                                                 std::string reuseIdentifier) {
    auto cell = std::make_shared<OmtMoreCell>(style, std::move(reuseIdentifier));
    cell->initControl();
    return cell;
}

void OmtMoreCell::initControl() {
    // The content view still has the width the row was created with.
    auto line = UIView::create(Rect(0, 47, contentView()->frame().size.width, 1));
    line->setBackgroundColor(UIColor::fromHex("0xc8c7cc"));
    addSubview(line);
}

}  // namespace application
