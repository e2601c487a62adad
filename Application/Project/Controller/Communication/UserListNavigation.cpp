#include "Application/Project/Controller/Communication/UserListNavigation.h"

#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "platform/uikit/UINavigationController.h"

namespace application::userlist {

void push(tpvlib::TpvRootViewController& from,
          const std::shared_ptr<platform::ui::UIViewController>& screen) {
    if (CommonMethod::getInstance().navigationRootViewController()) {
        CommonMethod::pushViewController(screen, true);
    } else if (auto nav = from.navigationController()) {
        nav->pushViewController(screen, true);
    }
}

void startPrivateChat(tpvlib::TpvRootViewController& from, MessageListCell& cell,
                      const UserListEntry& entry, std::int32_t newMessageCount,
                      std::weak_ptr<CommunicatChatViewControllerDelegate> delegate) {
    if (!entry) return;
    datastore::UserBaseInfo user;
    user.userID = entry->userId();
    user.chName = entry->userName();
    user.portraitName = entry->userImageUrl();
    auto chat = CommunicatChatViewController::createForPrivate(user, ChatTypePrivate, from.MOC);
    chat->delegate = std::move(delegate);
    chat->newMessageCount = newMessageCount;
    cell.updateMessageCount(0);
    datastore::PelmarDBManager::instance().setPrivateMessageReaded(std::to_string(user.userID));
    push(from, chat);
}

void openMemberPage(tpvlib::TpvRootViewController& from, const UserListEntry& entry,
                    std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate> delegate) {
    if (!entry) return;
    auto page = std::make_shared<CommunicationPersonalInfoViewController>(
        from.MOC, from.sharedAs<tpvlib::TpvRootViewController>(), entry->userId(),
        std::move(delegate), false);
    push(from, page);
}

}  // namespace application::userlist
