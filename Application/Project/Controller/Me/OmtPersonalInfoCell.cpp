#include "Application/Project/Controller/Me/OmtPersonalInfoCell.h"

namespace application {

std::shared_ptr<OmtPersonalInfoCell> OmtPersonalInfoCell::create(const std::string& reuseIdentifier,
                                                                 double width) {
    auto cell = std::make_shared<OmtPersonalInfoCell>(reuseIdentifier);
    cell->initWithStyle(width);
    // The me screen's header carries the member's company under the name.
    cell->addHeaderSubtitle();
    return cell;
}

OmtPersonalInfoCell::OmtPersonalInfoCell(std::string reuseIdentifier)
    : PersonalInfoCell(kHeader, std::move(reuseIdentifier)) {}

}  // namespace application
