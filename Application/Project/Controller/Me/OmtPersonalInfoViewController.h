#pragma once
// OmtPersonalInfoViewController: the me area's member page. It is the member information page
// itself, under the me area's own name; it adds nothing to it. Main thread only; create with
// std::make_shared.

#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"

namespace application {

class OmtPersonalInfoViewController : public CommunicationPersonalInfoViewController {
  public:
    using CommunicationPersonalInfoViewController::CommunicationPersonalInfoViewController;
};

}  // namespace application
