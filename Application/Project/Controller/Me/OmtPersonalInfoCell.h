#pragma once
// OmtPersonalInfoCell: the member's header row of the me screen. It is the member page's header
// cell (style 32): the portrait in its white frame with a light shadow, the default portrait
// until the member's own arrives, the name beside it and the thin line that closes the header;
// under the name the cell's subtitle label, for the member's company. The me screen fills it
// through the cell's own views.

#include <memory>
#include <string>

#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"

namespace application {

class OmtPersonalInfoCell : public PersonalInfoCell {
  public:
    static constexpr double kRowHeight = 110;

    // A header cell as wide as the table it is made for.
    static std::shared_ptr<OmtPersonalInfoCell> create(const std::string& reuseIdentifier,
                                                       double width);
    explicit OmtPersonalInfoCell(std::string reuseIdentifier);
};

}  // namespace application
