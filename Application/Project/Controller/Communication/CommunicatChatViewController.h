#pragma once
// CommunicatChatViewController: the conversation screen over the messaging kit, for a chat
// group (ChatTypeGroup) or a private chat with one member (ChatTypePrivate). It shows the
// conversation's messages oldest first with time headers, asks the kit for history when it
// appears (20 more each time) and for 20 older messages at each pull, sends texts, shows the
// join bar instead of the input bar to members who may not chat in the group, follows the chat
// connection state in its title and refuses to send into a deleted group. It hears the kit
// through the chat bridge while it is visible.
//
// The displayed list merges the in-memory store's list of the conversation into what it shows:
// each message once (by identity: the same object, uuid or content), in date order; a message
// dated within or at the ends of the shown range is inserted at its place.
//
// Time headers are decided once per reload, top down: row 0 always shows one; a later row shows
// one when its date is more than 10 s after the last header's (the first comparison is made
// against time 0).
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "Application/Project/Controller/Communication/iChatListeners.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "platform/uikit/UITextField.h"

namespace datastore {
class ChatGroupDataModal;
}

namespace platform::ui {
class UIButton;
class UIView;
}  // namespace platform::ui

namespace application {

enum ChatType : std::int32_t { ChatTypeGroup = 1, ChatTypePrivate = 2 };

class CommunicatChatViewControllerDelegate {
  public:
    virtual ~CommunicatChatViewControllerDelegate() = default;
    // A message arrived that does not belong to the open group.
    virtual void updateGroupMessageInfo(const ChatMessagePtr& message) { (void)message; }
};

class CommunicatChatViewController : public BaseListViewController,
                                     public iChatConversationListener,
                                     public ECClickableElementDelegate,
                                     public platform::ui::UITextFieldDelegate {
  public:
    static constexpr int kBottomBarHeight = 44;
    static constexpr double kTimeHeaderGap = 10;
    static constexpr const char* kSendFailedText = "未能连接到服务器，发送失败！";

    // initWithData:withType:MOC:fromCreate: (the record is read again from the context).
    static std::shared_ptr<CommunicatChatViewController> createForGroup(
        std::shared_ptr<datastore::ChatGroupDataModal> group, std::int32_t chatType, Context moc,
        bool fromCreate = false);
    // initWithPrivateDataWithUserBaseInfo:withType:MOC:
    static std::shared_ptr<CommunicatChatViewController> createForPrivate(
        const datastore::UserBaseInfo& user, std::int32_t chatType, Context moc);

    explicit CommunicatChatViewController(Context moc);
    ~CommunicatChatViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void back() override;

    // ---- Conversation ----
    virtual void dochat();
    void loadListData(std::int32_t triggerType, bool forNew) override;
    virtual const std::vector<ChatMessagePtr>& getMsgArray();
    virtual void refreshMsgList(bool scroll);
    bool isGroupChat() const;
    bool isPrivateChat() const;
    void successfulAddToGroup();
    void initVocenView();
    virtual void getGroupInfo(std::int32_t groupId);

    // ---- Kit events through the bridge ----
    void onReceiveMessage(const ChatMessagePtr& message) override;
    void onDeleteGroupMesssage(const ChatMessagePtr& message) override;
    void onGetHistoryMessageList(const std::vector<ChatMessagePtr>& messages,
                                 std::int32_t targetType, const std::string& targetID) override;

    // ---- Sending ----
    // The input field's return key.
    void sendButtonClicked();
    virtual bool sendTextMsg(const std::string& text);
    virtual void popSendFailed();
    void showGroupIsDeleted();
    bool textFieldShouldReturn(platform::ui::UITextField& field) override;

    // ---- Bars and requests ----
    std::shared_ptr<platform::ui::UIView> initBottomChatView(platform::ui::UIView& parent);
    std::shared_ptr<platform::ui::UIView> initBottomAddGroupView(platform::ui::UIView& parent);
    void addGroupButtonClicked();
    void loadJoinChatGroup();
    virtual void loadJoinMivra();
    virtual void loadSubmitPrivateLetter(std::int32_t type);
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    // ---- Title, keyboard, taps ----
    void notifierNetworkStatus(const platform::Value& userInfo);
    void autoMovekeyBoard(double keyboardHeight, double duration);
    bool msgListViewCanScrollWithMatchHeight(double keyboardHeight);
    void messageListViewTapped();
    void openProfile(const std::string& userId,
                     const std::optional<std::string>& userType) override;
    void hideKeyboard() override;

    // ---- Table ----
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    bool showMessageTime(std::size_t row) const;

    // ---- State ----
    std::int32_t chatType = 0;
    std::string groupID;
    std::string friendID;
    std::shared_ptr<datastore::ChatGroupDataModal> chatGroupDataModal;
    std::optional<datastore::UserBaseInfo> userBaseInfo;
    bool isFromCreate = false;
    std::int32_t groupIsDeleted = 0;
    bool isInChat = false;
    bool isTakePic = false;
    std::int32_t sendingMessageCount = 0;
    std::int32_t newMessageCount = 0;
    bool dataFromReload = false;
    bool keyboardIsShowing = false;
    bool isWXMessage = false;
    std::int32_t index = 0;
    std::weak_ptr<CommunicatChatViewControllerDelegate> delegate;

    const std::shared_ptr<platform::ui::UIView>& bottomChatView() const { return bottomChatView_; }
    const std::shared_ptr<platform::ui::UIView>& bottomAddGroupView() const {
        return bottomAddGroupView_;
    }
    const std::shared_ptr<platform::ui::UITextField>& chatContentTextField() const {
        return chatContentTextField_;
    }
    const std::shared_ptr<platform::ui::UIButton>& addGroupButton() const {
        return addGroupButton_;
    }
    std::shared_ptr<platform::ui::UITableView> msgListView() const { return tableView; }
    const std::vector<ChatMessagePtr>& allMessages() const { return allMessages_; }
    const std::string& conversationTitle() const { return conversationTitle_; }

  private:
    void requestHistory(const ChatMessagePtr& last);
    void scrollToLastRow();
    void computeTimeHeaders();
    void placeList(double height);
    static bool sameMessage(const vocen::VocenMessage& a, const vocen::VocenMessage& b);
    std::string envelopeJSON(const platform::Value& special) const;
    std::string serviceURL(const std::string& method) const;

    std::vector<ChatMessagePtr> allMessages_;
    std::vector<bool> timeHeaders_;
    std::string conversationTitle_;
    std::shared_ptr<platform::ui::UIView> bottomChatView_;
    std::shared_ptr<platform::ui::UIView> bottomAddGroupView_;
    std::shared_ptr<platform::ui::UITextField> chatContentTextField_;
    std::shared_ptr<platform::ui::UIButton> addGroupButton_;
    bool listGrown_ = false;
    bool observing_ = false;
};

}  // namespace application
