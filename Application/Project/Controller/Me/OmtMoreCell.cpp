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
    // The phone lays the content view out only with the row, so here it still has the width
    // the row was created with; the line follows the row's width as the table sets it.
    auto line = UIView::create(Rect(0, 47, contentView()->frame().size.width, 1));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    line->setBackgroundColor(UIColor::fromHex("0xc8c7cc"));
    addSubview(line);
}

}  // namespace application
