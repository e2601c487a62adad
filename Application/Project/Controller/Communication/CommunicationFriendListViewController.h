#pragma once
// CommunicationFriendListViewController: the signed-in member's friends, grouped under the first
// letter of each friend's name (pinyin for Chinese names) with an alphabet index bar beside the
// table. Each time it is shown it asks the chat-group service for the friend list (page 1,
// "type" 1). A successful reply replaces the friends known before (a shorter list leaves no
// stale friends behind); an error reply keeps them. A row opens the private chat, its avatar
// the member page, and a swipe reveals a delete button that removes the friend from the list
// here only (the next load brings the friend back from the server); the groups are rebuilt at
// once, so no row goes on showing a removed entry.
//
// Friends without a cached contact record, or whose name gives no letter, are not listed, nor
// is the member himself. Messages the chat bridge hands on redraw the table, except private
// messages inside a room.
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/Widgets/AlphabetIndexView.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewControllerDelegate.h"
#include "Application/Project/Controller/Communication/MessageListCell.h"
#include "Application/Project/Controller/Communication/iChatListeners.h"
#include "DataStore/Model/UserBaseInfo.h"

namespace platform::ui {
class UIButton;
}

namespace application {

// One section of the list: a letter and the friends under it, in display order.
struct FriendGroup {
    std::string indexChar;
    std::vector<datastore::UserBaseInfo> valueList;
};

class CommunicationFriendListViewController
    : public BaseListViewController,
      public MessageListCellDelegate,
      public CommunicatChatViewControllerDelegate,
      public CommunicationPersonalInfoViewControllerDelegate,
      public iChatFriendListListener,
      public AlphabetIndexViewDataSource {
  public:
    static constexpr const char* kTitle = "好友列表";
    static constexpr const char* kReuseIdentifier = "reuse_cell_id";
    static constexpr double kHeaderHeight = 20;

    // initWithMOC:parentVC:
    static std::shared_ptr<CommunicationFriendListViewController> create(
        Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent = {});
    explicit CommunicationFriendListViewController(Context moc);
    ~CommunicationFriendListViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void configureMOCFetchConditions() override;
    void initNavButton();
    void rightNavButtonClicked() {}

    // ---- Requests ----
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    // ---- Groups ----
    void initUsers(const std::vector<UserListEntry>& entries);
    const std::vector<FriendGroup>& keys() const { return keys_; }
    const std::vector<std::string>& indexKeys() const { return indexKeys_; }
    const std::vector<std::string>& allKeys() const { return allKeys_; }
    const std::shared_ptr<AlphabetIndexView>& indexView() const { return indexView_; }
    // The fetched entries, in display order.
    std::vector<UserListEntry> entries() const;
    // The section titles of the indexed collation (A to Z and #; a name's letter comes from
    // PYMethod's pinyin). A plain property the screen does not consult.
    std::vector<std::string> collation;

    // ---- Table ----
    int numberOfSectionsInTableView(platform::ui::UITableView&) override;
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return MessageListCell::kRowHeight;
    }
    std::optional<double> tableViewHeightForHeaderInSection(platform::ui::UITableView&,
                                                            int) override {
        return kHeaderHeight;
    }
    std::shared_ptr<platform::ui::UIView> tableViewViewForHeaderInSection(
        platform::ui::UITableView& tableView, int section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(platform::ui::UITableView&,
                                                                int section) override;

    // ---- Index bar ----
    std::vector<std::string> sectionIndexTitlesForIndexView(AlphabetIndexView&) override {
        return allKeys_;
    }
    void sectionForSectionIndexTitle(AlphabetIndexView& view, const std::string& title,
                                     int index) override;

    // ---- Rows ----
    void getMemberInfo(const UserListEntry& entry) override;
    void startToChat(MessageListCell& cell, const UserListEntry& entry,
                     std::int32_t newMessageCount) override;
    void deleteUserInfo(const UserListEntry& entry) override;
    void hiddenOtherCellDeleteButton() override;
    void viewTapped() { hiddenOtherCellDeleteButton(); }
    // Removes the friend's entries from the context (nothing goes to the server).
    void deleteFriendUser(std::int32_t userId) override;

    // ---- Chat bridge ----
    void onReceiveMessage(const ChatMessagePtr& message) override;
    void onDeleteGroupMesssage(const ChatMessagePtr&) {}

  private:
    std::string requestURL() const;

    std::vector<std::string> indexKeys_;
    std::vector<std::string> allKeys_;
    std::vector<FriendGroup> keys_;
    std::shared_ptr<AlphabetIndexView> indexView_;
    std::shared_ptr<platform::ui::UIButton> navButton_;
};

}  // namespace application
