#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"

namespace application {

CommunicationPersonalInfoViewController::CommunicationPersonalInfoViewController(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>&, std::int32_t userId,
    std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate> delegate, bool isFromChatVC)
    : TpvRootViewController(std::move(moc)),
      userId(userId),
      isFromChatVC(isFromChatVC),
      delegate(std::move(delegate)) {}

}  // namespace application
