#pragma once
// CommunicationMessageListViewController: the users with whom the signed-in member exchanges
// private letters, one row each with the last one-to-one message, its time and the number of
// unread letters. Each time it is shown it forgets its entries (the table is emptied at once)
// and asks the chat-group service for the list again (page 1, "type" 0). A row opens the
// private chat, its avatar the member page, a swipe reveals a delete button that asks the
// server to drop the user (SubmitPrivateLetter "type" 3) and removes the row once the server
// agrees; the navigation button opens the friend list.
//
// While it is shown, a one-to-one message from a member whose row is on screen redraws the
// table; from anyone else it puts the sender at the top of the list (by the cached contact
// record; a sender the cache does not know is listed by id). Group and room messages add no
// one.
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewControllerDelegate.h"
#include "Application/Project/Controller/Communication/MessageListCell.h"
#include "Application/Project/Controller/Communication/iChatListeners.h"

namespace platform::ui {
class UIButton;
}

namespace application {

class CommunicationMessageListViewController
    : public BaseListViewController,
      public MessageListCellDelegate,
      public CommunicatChatViewControllerDelegate,
      public CommunicationPersonalInfoViewControllerDelegate,
      public iChatLetterListListener {
  public:
    static constexpr const char* kTitle = "私信";
    static constexpr const char* kReuseIdentifier = "reuse_cell_id";
    static constexpr const char* kDeletedText = "操作成功";

    // initWithMOC:parentVC:
    static std::shared_ptr<CommunicationMessageListViewController> create(
        Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent = {});
    explicit CommunicationMessageListViewController(Context moc);
    ~CommunicationMessageListViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void configureMOCFetchConditions() override;
    void initNavButton();
    // Opens the friend list.
    void rightNavButtonClicked();

    // ---- Requests ----
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void loadSubmitPrivateLetter(std::int32_t type, std::int32_t userId);
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    void removePrivateUserFromEntityWithUserId(std::int32_t userId);
    void isShowEmptyBackground();

    // ---- Table ----
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return MessageListCell::kRowHeight;
    }
    std::shared_ptr<MessageListCell> drawEventCell(platform::ui::UITableView& tableView,
                                                   const platform::ui::NSIndexPath& indexPath);
    // The fetched entries, in display order.
    std::vector<UserListEntry> entries() const;

    // ---- Rows ----
    void getMemberInfo(const UserListEntry& entry) override;
    void startToChat(MessageListCell& cell, const UserListEntry& entry,
                     std::int32_t newMessageCount) override;
    void deleteUserInfo(const UserListEntry& entry) override;
    void hiddenOtherCellDeleteButton() override;
    void viewTapped() { hiddenOtherCellDeleteButton(); }

    // ---- Chat bridge ----
    void onReceiveMessage(const ChatMessagePtr& message) override;
    void onDeleteGroupMesssage(const ChatMessagePtr&) {}

    std::int32_t lastUserId() const { return lastUserId_; }
    const std::shared_ptr<platform::ui::UIButton>& rightButton() const { return rightButton_; }

  private:
    std::string serviceURL(const std::string& method) const;
    // The rows on screen among the entries' rows.
    std::vector<std::shared_ptr<MessageListCell>> entryRowsOnScreen() const;

    std::shared_ptr<platform::ui::UIButton> rightButton_;
    std::int32_t lastUserId_ = 0;
};

}  // namespace application
