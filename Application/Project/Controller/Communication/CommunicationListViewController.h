#pragma once
// CommunicationListViewController: the chat tab: the chat groups the member belongs to, as the
// chat-group service reports them (GetChatGroup), each row with the group's name, its last
// stored message and its unread count; a tap opens the group's chat screen with that count. The
// list hears new messages through the chat bridge and redraws its counts; a message for a group
// it does not know makes it ask the server again. It publishes the request's state on
// "notify.network.status" (4 while asking, 1 on a good answer, 0 on a failure).
//
// This first cut leaves out the search bar, the refresh timer, the offline copy of the list and
// the new-group and group-page buttons.
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/iChatListeners.h"

namespace datastore {
class ChatGroupDataModal;
}

namespace application {

class CommunicationListViewController : public BaseListViewController,
                                        public iChatGroupListListener,
                                        public CommunicatChatViewControllerDelegate {
  public:
    static constexpr double kRowHeight = 64;

    static std::shared_ptr<CommunicationListViewController> create(Context moc);
    // Makes the home container show this list in its chat tab.
    static void registerAsChatTab();
    explicit CommunicationListViewController(Context moc);
    ~CommunicationListViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void loadListData(std::int32_t triggerType, bool forNew) override;
    void reloadGroups();
    void startToChat(const std::shared_ptr<datastore::ChatGroupDataModal>& group,
                     std::int32_t newMessageCount);

    void onReceiveMessage(const ChatMessagePtr& message) override;
    void onDeleteGroupMesssage(const ChatMessagePtr& message) override {
        onReceiveMessage(message);
    }

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return kRowHeight;
    }
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& tableView,
                                          const platform::ui::NSIndexPath& indexPath) override;

    const std::vector<std::shared_ptr<datastore::ChatGroupDataModal>>& groups() const {
        return groups_;
    }

  private:
    std::vector<std::shared_ptr<datastore::ChatGroupDataModal>> groups_;
};

}  // namespace application
