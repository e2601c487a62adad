#pragma once
// CommunicationListViewController: the chat tab, the chat groups the member belongs to. It shows
// the offline copy at once, asks the group service for what changed since the last reply (all
// of it on a first load), refreshes on a repeating timer and on the group screens'
// notifications, follows unread counts and order as the chat bridge reports messages, and
// searches by group name or member. A search result is shown in place of the list without
// being written into the offline copy; the next request without a keyword (cancel, timer,
// pull, notification) asks for the whole list again, as a first load does. The state of the
// request goes out as "notify.network.status".
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Project/Controller/Communication/CommunicatAddGroupViewControllerDelegate.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicatGroupMemberListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewCell.h"
#include "Application/Project/Controller/Communication/iChatListeners.h"
#include "platform/uikit/UISearchBar.h"

namespace platform {
class Timer;
}

namespace application {

class CommunicationListViewController : public BaseListViewController,
                                        public CommunicatGroupBriefViewCellDelegate,
                                        public CommunicatChatViewControllerDelegate,
                                        public CommunicatGroupMemberListViewControllerDelegate,
                                        public iChatGroupListListener,
                                        public CommunicatAddGroupViewControllerDelegate,
                                        public platform::ui::UISearchBarDelegate {
  public:
    static constexpr const char* kDeleteGroupNotification = "CommunicationViewControllerDeleteGroup";
    static constexpr const char* kQuitGroupNotification = "CommunicationViewControllerQuiteGroup";
    static constexpr const char* kRefreshGroupNotification =
        "CommunicationViewControllerRefreshGroup";
    static constexpr const char* kSearchPlaceholder = "请输入群名称或群成员搜索";
    static constexpr const char* kPlaceholderReceiver = "-100";

    // initWithMOC:parentVC:
    static std::shared_ptr<CommunicationListViewController> create(
        Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent = {});
    // Makes the home container's chat tab this screen.
    static void registerAsChatTab();

    explicit CommunicationListViewController(Context moc);
    ~CommunicationListViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void configureMOCFetchConditions() override;

    // ---- Navigation bar ----
    void initNavButton();
    void hiddenNavButton();
    // Opens the member picker for a new group.
    void rightNavButtonClicked();
    // The private-letter button's action: pushes the private-letter list.
    void rightMessageNavButtonClicked();
    const std::shared_ptr<platform::ui::UIButton>& privateButton() const { return privateButton_; }
    // Opens the user search.
    void leftNavButtonClicked();

    // ---- Requests ----
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void loadListData(std::int32_t triggerType, bool forNew,
                      const std::optional<std::string>& keyword);
    void refreshGroupList() override;
    void userListChanged(bool changed) override;
    void timerRefreshGroupList();
    void reloadGroupList();
    // The group screens' notices: a group deleted (userInfo "groupId"), a group left, and a
    // refresh asked for (the refresh timer fires at once).
    void deleteSuccessfulGroupFromNewCreate(const platform::Value& userInfo);
    void quiteSuccessfulGroupFromNewCreate(const platform::Value& userInfo);
    void notifierRefreshGroupList();
    void delayRefreshTableView();
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    // ---- Table ----
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return CommunicationListViewCell::kRowHeight;
    }
    std::shared_ptr<CommunicationListViewCell> drawChatListCell(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath);

    // ---- Rows ----
    void startToChat(CommunicationListViewCell& cell,
                     const std::shared_ptr<datastore::ChatGroupDataModal>& group,
                     std::int32_t newMessageCount) override;
    void getMemberList(const std::shared_ptr<datastore::ChatGroupDataModal>& group) override;

    // ---- Group screens ----
    bool answersDeleteSuccessfulGroup() const override { return true; }
    void deleteSuccessfulGroup(std::int32_t groupId) override;
    bool answersRefreshGroupList() const override { return true; }
    bool answersRemoveUserFromGroup() const override { return true; }
    void removeUserFromGroup(std::int32_t) override {}

    // ---- Chat bridge ----
    void onReceiveMessage(const ChatMessagePtr& message) override;
    void onDeleteGroupMesssage(const ChatMessagePtr& message) override;

    // ---- Search ----
    bool searchBarShouldBeginEditing(platform::ui::UISearchBar& bar) override;
    bool searchBarShouldEndEditing(platform::ui::UISearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::ui::UISearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::ui::UISearchBar& bar) override;

    // ---- State ----
    bool isFirstLoad() const { return isFirstLoad_; }
    bool searchResult() const { return searchResult_; }
    bool showsSearchResult() const { return showsSearchResult_; }
    const std::shared_ptr<platform::ui::UISearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::ui::UIButton>& addGroupButton() const { return addButton_; }
    const std::shared_ptr<platform::ui::UIButton>& searchUserButton() const { return searchButton_; }
    const std::shared_ptr<platform::Timer>& refreshTimer() const { return timerRefreshGroupList_; }
    std::size_t groupCount() const;
    // The groups shown, in the table's order.
    std::vector<std::shared_ptr<datastore::ChatGroupDataModal>> groups() const;
    std::shared_ptr<datastore::ChatGroupDataModal> groupAt(std::size_t row) const;

  private:
    std::string requestURL(const std::optional<std::string>& keyword) const;
    void postNetworkStatus(std::int32_t status);
    void deleteContextGroups();
    bool loadOfflineList();
    // Each group's lastMessageTime from its newest stored message.
    void updateLastMessageTimes();

    bool isFirstLoad_ = true;
    bool searchResult_ = false;
    // The groups shown are a search's result rather than the member's list.
    bool showsSearchResult_ = false;
    // What each request in flight asked for, by its address. Replies can come back in another
    // order than their requests went out (each has its own connection): each request is
    // numbered, and a reply to a request older than the one whose reply is shown is dropped, so
    // a late full list never hides a newer search and the reverse.
    struct SentRequest {
        std::uint64_t serial = 0;
        bool search = false;
        // Only the groups changed since the stored time were asked for.
        bool changesOnly = false;
    };
    std::unordered_map<std::string, SentRequest> sentRequests_;
    std::uint64_t nextRequestSerial_ = 0;
    std::uint64_t shownRequestSerial_ = 0;
    std::shared_ptr<platform::Timer> timerRefreshGroupList_;
    std::shared_ptr<platform::ui::UISearchBar> searchBar_;
    std::shared_ptr<platform::ui::UIButton> addButton_;
    std::shared_ptr<platform::ui::UIButton> searchButton_;
    std::shared_ptr<platform::ui::UIButton> privateButton_;
};

}  // namespace application
