#pragma once
// CommunicationPersonalInfoViewController: one member's information page, given only the
// member's user id. So far it stands as the screen the other features open for a member (the
// event member list, the chat screens later): it keeps the member, the opener's delegate and
// whether it was opened from a private chat. The profile rows and the footer buttons join with
// the communication screens. Main thread only; create with std::make_shared.

#include <cstdint>
#include <memory>

#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewControllerDelegate.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace application {

class CommunicationPersonalInfoViewController : public tpvlib::TpvRootViewController {
  public:
    // initWithMOC:parentVC:userId:withDelegate:isFromChatVC: (the parent is not kept).
    CommunicationPersonalInfoViewController(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        std::int32_t userId,
        std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate> delegate, bool isFromChatVC);

    std::int32_t userId = 0;
    bool isFromChatVC = false;
    std::int32_t index = 0;
    std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate> delegate;
};

}  // namespace application
