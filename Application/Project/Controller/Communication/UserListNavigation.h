#pragma once
// What the friend list and the private-letter list do alike when a row is tapped: open the
// private chat with the row's user (clearing the row's badge and marking that user's letters
// read) or the user's member page. Main thread only.

#include <cstdint>
#include <memory>

#include "Application/Project/Controller/Communication/MessageListCell.h"

namespace platform::ui {
class UIViewController;
}
namespace tpvlib {
class TpvRootViewController;
}

namespace application {

class CommunicatChatViewControllerDelegate;
class CommunicationPersonalInfoViewControllerDelegate;

namespace userlist {

// Pushes the screen animated: on the app's navigation controller inside the home container,
// else on the one the list itself sits in.
void push(tpvlib::TpvRootViewController& from,
          const std::shared_ptr<platform::ui::UIViewController>& screen);

// initWithPrivateData:withType:MOC: for the entry, type 2, with the count and the delegate.
void startPrivateChat(tpvlib::TpvRootViewController& from, MessageListCell& cell,
                      const UserListEntry& entry, std::int32_t newMessageCount,
                      std::weak_ptr<CommunicatChatViewControllerDelegate> delegate);

// The member page of the entry's user, not from a chat.
void openMemberPage(tpvlib::TpvRootViewController& from, const UserListEntry& entry,
                    std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate> delegate);

}  // namespace userlist
}  // namespace application
