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
// dated within or at the ends of the shown range is inserted at its place. A message shown
// before the server numbered it (one sent from here, one received live) moves to the server's
// place when the history brings its copy, so the list reads as the chat opened anew would.
// The input keeps a text longer than one packet carries and says so.
//
// A message of the member's whose send failed (the server refused it, its picture's upload
// failed, the connection went before its answer) leaves the list, with the failed-send banner,
// so nothing reads as said that was not; a text typed here goes back into the input field to be
// sent again (after what the field holds by then, so nothing typed is lost). Several texts told
// failed stay the texts they were: the field shows them side by side, and the return key sends
// each as a message of its own while the member has not changed the field. Should the server
// have had one after all (its answer lost with the connection), the history brings it back: it
// is shown once, as said, and leaves the field again unless the member has changed the field.
// Messages received live are each shown, however alike.
// A send whose result comes after the chat was left is the bridge's to tell.
//
// The conversation's messages are marked read as the chat goes, and when the program ends while
// it is on screen (markChatsOnScreenRead()).
//
// Time headers are decided once per reload, top down: row 0 always shows one; a later row shows
// one when its date is more than 10 s after the last header's (lastMessageTime; the first
// comparison of each pass is made against time 0, so a redrawn or scrolled-back row keeps the
// header it had).
//
// Voice: the hold-to-talk button records through the kit (the recording runs on 0.8 s after
// the release), with the voice-changer mode chosen last; a tap on a voice bubble downloads a
// voice that is not on the device yet (its percentage on the row), plays it, or stops it when
// it plays. Playing another member's voice marks it listened in the chat cache.
//
// Pictures: the picture button offers the camera (the album where the machine has none) and the
// album; the picked picture goes through the kit. A tap on a picture bubble opens the picture
// viewer, downloading a big picture first when it is not on the device (its percentage on the
// row). Files downloaded for a message are named from what the sender sent only when that is a
// plain name (IChatListViewCell::voiceFileName), so no message can write outside Documents.
//
// Taps: a member's picture in a row opens that member's page, and so does the detail button of
// a private chat (a group chat's opens the group's page). A tap on the screen or the list, or a
// drag of the list, puts the keyboard away; a tap on the list with no keyboard up closes the
// rows' copy tips.
//
// It can also listen to the kit itself (VocenAPI::addGeneralListener): a login starts the
// conversation, a failed login or a forced logout shows the notice, a friend list fills the
// in-memory friends and a notice list becomes the messages of the announcement friend "公告".
//
// Main thread only; create with create().

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertViewDelegate.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewControllerDelegate.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "Application/Project/Controller/Communication/iChatListeners.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "Vocen/Dispatch/VocenGeneralDelegate.h"
#include "Vocen/Dispatch/VocenPlaybackDelegate.h"
#include "Vocen/Dispatch/VocenProgressDelegate.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UITextField.h"

namespace datastore {
class ChatGroupDataModal;
}

namespace platform {
class Timer;
}

namespace platform::ui {
class UIBarButtonItem;
class UIButton;
class UIImageView;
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
                                     public platform::ui::UITextFieldDelegate,
                                     public platform::ui::UIActionSheetDelegate,
                                     public platform::ui::UIImagePickerControllerDelegate,
                                     public vocen::VocenPlaybackDelegate,
                                     public vocen::VocenProgressDelegate,
                                     public vocen::VocenGeneralDelegate,
                                     public platform::ui::UIAlertViewDelegate,
                                     public CustomeAlertViewDelegate,
                                     public CommunicationPersonalInfoViewControllerDelegate {
  public:
    static constexpr int kBottomBarHeight = 44;
    static constexpr double kTimeHeaderGap = 10;
    static constexpr const char* kSendFailedText = "未能连接到服务器，发送失败！";
    // The text pool's notice for a text longer than one packet carries.
    static constexpr const char* kTextTooLongKey = "ICchatTextTooLong";
    // The kit goes on recording this long after the hold-to-talk button is let go.
    static constexpr double kRecordTail = 0.8;
    static constexpr double kMicStepInterval = 0.2;
    static constexpr double kMicSize = 72;
    static constexpr int kPictureSourceSheetTag = 1;
    static constexpr int kVoiceChangerSheetTag = 2;
    // Sheets about a member the screen never shows: a private chat, and friendship.
    static constexpr int kPrivateDialogSheetTag = 3;
    static constexpr int kFriendSheetTag = 4;
    static constexpr const char* kDetailButtonImage = "communication_bar_detail.png";
    static constexpr const char* kInputBarBackground = "communication_bottom_background.png";
    static constexpr const char* kJoinBarImage = "communication_bottom_add_to_group.png";
    static constexpr const char* kJoinBarIcon = "communication_bottom_add_to_group_icon.png";
    // The older join banner (showAddGroup): its strip and its button.
    static constexpr const char* kAddGroupStrip = "toolbar_pic_bg_add_group.png";
    static constexpr const char* kAddGroupButtonImage = "add_group_bg.png";
    // An alert with this tag, when pressed, drops the friend and leaves the chat.
    static constexpr int kRemoveFriendAlertTag = 238;
    // The voice-changer sheet's buttons, in mode order (the kit holds each mode's pitch).
    static const std::vector<std::string>& voiceChangerTitles();

    // initWithData:withType:MOC:fromCreate: (the record is read again from the context).
    static std::shared_ptr<CommunicatChatViewController> createForGroup(
        std::shared_ptr<datastore::ChatGroupDataModal> group, std::int32_t chatType, Context moc,
        bool fromCreate = false);
    // initWithPrivateDataWithUserBaseInfo:withType:MOC:
    static std::shared_ptr<CommunicatChatViewController> createForPrivate(
        const datastore::UserBaseInfo& user, std::int32_t chatType, Context moc);

    explicit CommunicatChatViewController(Context moc);
    ~CommunicatChatViewController() override;
    // Text mode on, no downloads (run by the constructor).
    void initwhineOption();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Tells a failed send that came while another screen covered the chat.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // What the chat shows is read: the conversation's messages in the chat cache (as the chat is
    // left).
    void markMessagesRead();
    // The program ends: every chat on screen is left, its messages read (before the stores
    // close).
    static void markChatsOnScreenRead();
    void back() override;
    // Only the base screen's own way home.
    void backToHomepage() override;
    // Back one screen (animated).
    void backToMainView();
    // Nothing: the screen shows the kit's messages, not fetched entities.
    void configureMOCFetchConditions() override {}

    // ---- Conversation ----
    virtual void dochat();
    void loadListData(std::int32_t triggerType, bool forNew) override;
    virtual const std::vector<ChatMessagePtr>& getMsgArray();
    virtual void refreshMsgList(bool scroll);
    // The messages the rows show, in row order.
    virtual const std::vector<ChatMessagePtr>& displayedMessages() const { return allMessages_; }
    // The history count of the next start of the conversation (the opener's unread count).
    void setNewMessageCount(std::int32_t count) { newMessageCount = count; }
    bool isGroupChat() const;
    bool isPrivateChat() const;
    void successfulAddToGroup();
    void initVocenView();
    virtual void getGroupInfo(std::int32_t groupId);

    // ---- Kit events through the bridge ----
    void onReceiveMessage(const ChatMessagePtr& message) override;
    void onDeleteGroupMesssage(const ChatMessagePtr& message) override;
    // The kit's own form of the history report stays as the kit listener has it.
    using vocen::VocenGeneralDelegate::onGetHistoryMessageList;
    void onGetHistoryMessageList(const std::vector<ChatMessagePtr>& messages,
                                 std::int32_t targetType, const std::string& targetID) override;
    std::optional<std::pair<std::string, std::int32_t>> chatForHistory() const override;
    // A failed send of a message shown here takes it off the list and says so.
    void onSendMessage(const ChatMessagePtr& message, bool result) override;
    // Any answer to a history request of the chat (a page, an empty page, a failure) ends a
    // pull for older messages: the list's header closes.
    void onHistoryRequestAnswered(std::int32_t targetType, const std::string& targetID) override;
    // A pull that no answer ends closes its header after this many seconds.
    static constexpr double kPullTimeout = 15;
    // A pull for older messages waits for its answer (the list's header shows it loading).
    bool isPulling() const { return pullTimer_ != nullptr; }

    // ---- Kit events when the screen listens to the kit itself ----
    void onLoginSuccess(bool isRelogin) override;
    void onLoginCanceled() override;
    void onLoginFailed(std::int32_t errorCode) override;
    void onLogout(std::int32_t reason) override;
    void onGetFriendList(const std::optional<std::vector<std::string>>& userIDs) override;
    void onGetNoticeList(const std::optional<std::vector<ChatMessagePtr>>& notices) override;
    void onAddFriend(const std::string&, bool) override {}
    void onDeleteFriend(const std::string&, bool) override {}
    // The member's own id as the screen hands it to the kit and the store (the app's user id).
    std::string selfId() const;

    // ---- Sending ----
    // The input field's return key.
    void sendButtonClicked();
    virtual bool sendTextMsg(const std::string& text);
    // Whether the kit's packet carries the text into this conversation (any text for a
    // conversation that does not go through the kit).
    bool textFitsOnePacket(const std::string& text) const;
    virtual void popSendFailed();
    void showGroupIsDeleted();
    bool textFieldShouldReturn(platform::ui::UITextField& field) override;

    // ---- Voice ----
    void changeMode();
    void voiceButtonDown();
    void voiceButtonUp();
    void stopRecordVoice();
    void initMicView();
    void startShowMicView();
    void stopShowMicView();
    void startShowMicStepViewTimerCallback();
    void whineOptionClicked();
    void voiceBtnClicked(std::int32_t row) override;
    void onStartVoice(const ChatMessagePtr& message) override;
    void onRecording(const ChatMessagePtr& message, std::int32_t size,
                     std::int32_t duration) override;
    void onRecordError(std::int32_t errorCode) override;
    void onStopVoice(const ChatMessagePtr& message) override;
    // Playback: both the bridge's forwarding and the kit's direct calls land here.
    void onPlayStart() override;
    void onPlaying(float milliseconds) override;
    void onPlayStop() override;
    void onError() override;
    void startShowPlayMicView(const std::shared_ptr<IChatListViewCell>& row);
    void stopShowPlayMicView(const std::shared_ptr<IChatListViewCell>& row);
    void startShowPlayMicStepViewTimerCallback(const std::shared_ptr<IChatListViewCell>& row);
    static std::string getVoiceCachePath(const vocen::VocenMessage& message);

    // ---- Pictures ----
    void pictureBtnClicked();
    void actionSheetClickedButtonAtIndex(platform::ui::UIActionSheet& sheet,
                                         int buttonIndex) override;
    void showCamera();
    void showGallery();
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ui::UIImagePickerController& picker,
        const platform::ui::UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::UIImagePickerController& picker) override;
    // A chosen file that is no readable picture: the failure banner; nothing is sent.
    void imagePickerControllerDidFailToReadPicture(platform::ui::UIImagePickerController& picker,
                                                   const std::string& referenceURL) override;
    bool sendPicMsg(const platform::graphics::ImagePtr& image);
    void imageButtonClicked(std::int32_t row) override;
    void openImage(const platform::graphics::ImagePtr& image) override;
    // Where a big picture of the message is kept on the device.
    static std::string bigPictureLocalPath(const vocen::VocenMessage& message);

    // ---- Downloads (voice and big pictures) ----
    void onGetRes(const ChatMessagePtr& message, bool result) override;
    void onProgressUpdate(const ChatMessagePtr& message, float percent) override;

    // ---- Bars and requests ----
    std::shared_ptr<platform::ui::UIView> initBottomChatView(platform::ui::UIView& parent);
    std::shared_ptr<platform::ui::UIView> initBottomAddGroupView(platform::ui::UIView& parent);
    // A W x H picture: the big one stretched over it, the small one at its own size at 30 % of
    // the width, centred vertically.
    static platform::graphics::ImagePtr adjustImage(double width, double height,
                                                    const platform::graphics::ImagePtr& big,
                                                    const platform::graphics::ImagePtr& small);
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
    // The navigation bar's detail button.
    void initRightNavButton();
    // A private chat opens the member's page, a group chat the group's information page.
    void rightNavButtonClicked();
    void notifierNetworkStatus(const platform::Value& userInfo);
    void keyboardShowNotify(const platform::Value& userInfo);
    void keyboardHideNotify(const platform::Value& userInfo);
    void autoMovekeyBoard(double keyboardHeight, double duration);
    bool msgListViewCanScrollWithMatchHeight(double keyboardHeight);
    void viewTapped();
    void messageListViewTapped();
    void scrollViewWillBeginDragging(platform::ui::UIScrollView& scrollView) override;
    void scrollViewDidScroll(platform::ui::UIScrollView& scrollView) override;
    // An avatar tapped in a row: the member's page.
    void openProfile(const std::string& userId,
                     const std::optional<std::string>& userType) override;
    void hideKeyboard() override;
    const std::shared_ptr<platform::ui::UIButton>& detailButton() const { return detailButton_; }

    // Kept for callers the screen does not have: each does nothing, or what it names.
    void sendBtnClicked();
    void headBtnClicked() {}
    void exitGroup() {}
    void showSingleChatView() {}
    void privateSubmitPrivateLetter() {}
    void showPrivateDialogTo(const std::string& userId) { (void)userId; }
    void getGroupMemberList(const std::string& groupId) { (void)groupId; }
    void getMemberListValueArray() {}
    // Swaps the items of a toolbar the screen does not build: nothing.
    void switchMode() {}
    // Closes the keyboard of a text field the screen does not build: nothing.
    void backgroundCtrlClicked() {}
    // Keeps the tag of the copy button pressed.
    void copyBtnClicked(std::int32_t senderTag) { copyIndex = senderTag; }
    // The older join banner at the bottom (the toolbar hidden); its button does nothing.
    void showAddGroup();
    void addGroup() {}
    const std::shared_ptr<platform::ui::UIImageView>& addGroupBanner() const {
        return addGroupBanner_;
    }
    const std::shared_ptr<platform::ui::UIButton>& addGroupBannerButton() const {
        return addGroupBannerButton_;
    }
    // The friend of the chat is dropped when he is one, made one otherwise (the kit's overlay
    // shows while the request runs).
    void manageFriendBtnClicked();
    void addFriend(const std::string& userId);
    void deleteFriend(const std::string& userId);
    // The picture address of a member of membersList; nothing for one not listed.
    std::optional<std::string> getGroupUserImgUrl(const std::string& userId) const;
    void alertViewClickedButtonAtIndex(platform::ui::UIAlertView& alert, int buttonIndex) override;
    // A notice went: a group that may not be chatted in (or of type 1) gets the join bar.
    void CustomeAlertViewDismiss(const std::shared_ptr<CustomeAlertView>& alert) override;
    // The conversation again (what a friend-list answer leads to).
    void refreshList() { dochat(); }
    // Back to the navigation root (a screen opened right after its group was made).
    void backToListView();

    // ---- Table ----
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    // Whether message M gets a time header: its date more than `dist` seconds after
    // lastMessageTime, which then becomes its date.
    bool showMessageTime(const vocen::VocenMessage& message, double dist);
    // The header decision of a shown row (row 0 always has one).
    bool rowShowsTime(std::size_t row) const;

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
    double contentOffsetY = 0;
    std::int32_t index = 0;
    // Kept for the opener; the screen does not read it.
    std::int32_t rowIndex = 0;
    bool isTextMode = true;
    // The date of the last message drawn with a time header.
    double lastMessageTime = 0;
    // Left and right margin of the message list.
    std::int32_t marginX = 0;
    std::int32_t bottomBarHeight = kBottomBarHeight;
    // Members of the group for their pictures; nothing fills it.
    std::vector<datastore::UserBaseInfo> membersList;
    std::int32_t copyIndex = -1;
    std::weak_ptr<CommunicatChatViewControllerDelegate> delegate;
    bool isRecording = false;
    std::int32_t currentMode = 0;
    std::int32_t stepIndex = 0;
    std::int32_t stepPlayIndex = 0;
    std::int32_t playingIndex = -1;
    std::int32_t currentClickIndex = -2;
    // Downloads in progress: the voice's resID or the big picture's resURL, and its row.
    std::map<std::string, std::shared_ptr<IChatListViewCell>> downloadingCell;
    std::shared_ptr<platform::ui::UIView> micView;
    std::shared_ptr<platform::ui::UIImageView> micStepImageView;
    std::shared_ptr<platform::Timer> showStepMicTimer;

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
    const std::shared_ptr<platform::ui::UIButton>& voiceButton() const { return voiceButton_; }
    // The text/voice toggle of the input bar.
    const std::shared_ptr<platform::ui::UIButton>& changeModeButton() const {
        return changeModeButton_;
    }
    const std::shared_ptr<platform::ui::UIButton>& pictureButton() const { return pictureButton_; }
    const std::string& micStepImageName() const { return micStepImageName_; }
    std::shared_ptr<platform::ui::UITableView> msgListView() const { return tableView; }
    // The navigation bar's detail item (not put up when isWXMessage).
    const std::shared_ptr<platform::ui::UIBarButtonItem>& rightButton() const {
        return rightButton_;
    }
    const std::vector<ChatMessagePtr>& allMessages() const { return allMessages_; }
    const std::string& conversationTitle() const { return conversationTitle_; }

  private:
    // False when no request went out (the kit not signed in, or the log not to be read).
    bool requestHistory(const ChatMessagePtr& last);
    bool isOwnHistory(std::int32_t targetType, const std::string& targetID) const;
    // The pull's header closes and its time-out goes.
    void endPull();
    void scrollToLastRow();
    // After rows left the list: a list scrolled past its last row shows it at its foot.
    void keepListOnItsRows();
    // refreshMsgList() for messages received: the displayed list is brought up to date at
    // once, the list itself once for all the messages taken in one turn of the run loop.
    void refreshMsgListSoon(bool scroll);
    void computeTimeHeaders();
    // The message list: the base's table at marginX, above the bottom bar, without separators.
    void initMessageListView(platform::ui::UIView& parent);
    void placeList(double height);
    // The row of message T as shown (made when not on screen); null past the list.
    std::shared_ptr<IChatListViewCell> rowCell(std::int32_t row);
    std::shared_ptr<IChatListViewCell> playingRow();
    void resetPlayingRow(const std::string& icon);
    void presentPicker(platform::ui::UIImagePickerControllerSourceType source);
    void pushScreen(const std::shared_ptr<platform::ui::UIViewController>& screen);

  protected:
    // Forgets the tapped and playing rows and the downloads' rows (each list refresh).
    void resetVoiceRows();

  private:
    static bool sameMessage(const vocen::VocenMessage& a, const vocen::VocenMessage& b);
    // What sameMessage() compares apart from dates and numbers, as one key.
    static std::string contentKey(const vocen::VocenMessage& m);
    // The shown message that m is (itself, or one sameMessage() holds for), or null. A message
    // sent from this screen is only ever itself: nothing shown before it was sent can be a copy
    // of it (the member's last picture or text as the history gave it, say).
    ChatMessagePtr shownCopyOf(const vocen::VocenMessage& m) const;
    void indexShown(const ChatMessagePtr& m);
    // A shown message without the server's number takes the date and number of its copy from
    // the server as its place in the list; true when its place changed.
    bool takeServerPlace(const ChatMessagePtr& shown, const vocen::VocenMessage& copy);
    // Marks a text typed into the field and sent, before the list takes it in.
    void noteTyped(const ChatMessagePtr& m);
    // Marks a message this screen has just sent, before the list takes it in.
    void noteSentHere(const ChatMessagePtr& m);
    // Takes a shown message off the list and out of its indexes, for good.
    void forgetShown(const ChatMessagePtr& m);
    // A message of the member's whose send failed leaves the list (a typed text goes back into
    // the field); `tell`: with the failed-send banner.
    void dropUnsent(ChatMessagePtr message, bool tell);
    // A message from the server that is one the chat was told had failed: the text put back
    // for it leaves the field, unless the member has changed the field since.
    void takeDeliveredBack(const vocen::VocenMessage& m);
    // The server's number of a shown message: its own, or the one it took from its copy from
    // the server (takeServerPlace()); 0 while none is known.
    std::int32_t serverNumber(const vocen::VocenMessage& m) const;

    // When the chat heard of a message it received live or sent, on its own count of events:
    // `first` as it was received or sent, `kept` as it was received (the most there is for one
    // sent). The server numbers messages in the order it takes them: a message the chat had
    // received before another was received or sent has the lower number; so do the texts sent
    // from here among themselves, which go one after the other on one connection.
    struct Heard {
        std::uint64_t first = 0;
        std::uint64_t kept = std::numeric_limits<std::uint64_t>::max();
        bool sentText = false;
    };
    static bool surelyBefore(const Heard& a, const Heard& b);
    // Whether the server's copy numbered `number` can be the message heard as `h`: no shown
    // message whose number is known says otherwise. So a copy is never paired with a message
    // the chat showed long before it, whatever the history's page reaches back to.
    bool couldBeNumbered(const Heard& h, std::int32_t number) const;
    void noteHeard(const ChatMessagePtr& m);

    // The input field as the chat last set it: what was in it that is no text told failed
    // (`fieldTyped_`), then the texts told failed and put back, as they were, joined by spaces.
    // While the field shows exactly that, the return key sends each as the message it was.
    std::string fieldShowing() const;
    // False, and the field taken as one text the member wrote, once he has changed it.
    bool fieldUnchanged();
    void showField();
    // Sends a text typed in the field (should it fail, it goes back into the field).
    bool sendTyped(const std::string& text);
    // The return key on a field still showing texts put back: each goes on its own.
    void sendPutBack();
    std::string envelopeJSON(const platform::Value& special) const;
    std::string serviceURL(const std::string& method) const;

    // The height of a row with one line of text.
    static constexpr double kOneLineRowHeight = 85;
    std::vector<ChatMessagePtr> allMessages_;
    // The shown messages indexed by uuid, by the server's number and by content, so a message
    // of the store is matched against them in constant time rather than against each.
    std::unordered_map<std::string, ChatMessagePtr> shownUuids_;
    std::unordered_map<std::int32_t, ChatMessagePtr> shownMsgids_;
    std::unordered_map<std::string, std::vector<ChatMessagePtr>> shownByContent_;
    // The uuids of the messages sent from here that the list has not taken in yet.
    std::unordered_set<std::string> sentHere_;
    // The uuids of the texts sent from the input field (which go back to it should they fail),
    // and of the messages whose send failed (which the list never takes in again).
    std::unordered_set<std::string> typedHere_;
    std::unordered_set<std::string> unsent_;
    // The messages sent from here whose result has not come (handed to the bridge while the
    // chat is away, so that a failure is told all the same).
    std::set<std::string> unanswered_;
    // How the chat heard of the live messages it shows, sends or was told failed, by uuid.
    std::unordered_map<std::string, Heard> heard_;
    std::uint64_t heardCount_ = 0;
    // A typed text told failed, in the field, and how the chat heard of it as it was sent.
    struct PutBack {
        ChatMessagePtr message;
        Heard heard;
    };
    std::string fieldTyped_;
    std::vector<PutBack> fieldPutBack_;
    static constexpr std::size_t kPutBackKept = 50;
    bool sendingTyped_ = false;
    // A failed send waiting for the chat to show again to be told.
    bool sendFailedUntold_ = false;
    // The store's list merged last and how many of its messages were merged: the store only
    // appends to a list (or drops it), so a refresh walks the messages added since.
    std::weak_ptr<std::vector<ChatMessagePtr>> mergedSource_;
    std::size_t mergedCount_ = 0;
    // Where a shown message stands in the list: by date, then by the server's number (none
    // for a message that has none, after those of its second that have one). The date and
    // number are the message's own; for the member's own message sent from here, the date of
    // the message it was shown after, until the server's copy gives it the server's date and
    // number, as for any message first shown without a number.
    using OrderKey = std::pair<std::int32_t, std::int32_t>;
    static constexpr std::int32_t kUnnumbered = std::numeric_limits<std::int32_t>::max();
    OrderKey orderKey(const vocen::VocenMessage& m) const;
    std::unordered_map<const vocen::VocenMessage*, OrderKey> orderKeys_;
    // Row heights of the text messages shown, measured once each.
    std::unordered_map<const vocen::VocenMessage*, double> textRowHeights_;
    std::vector<bool> timeHeaders_;
    // A list refresh waits for the end of the run loop's turn (refreshMsgListSoon()).
    bool refreshPosted_ = false;
    bool scrollWhenRefreshed_ = false;
    std::string conversationTitle_;
    std::shared_ptr<platform::ui::UIView> bottomChatView_;
    std::shared_ptr<platform::ui::UIView> bottomAddGroupView_;
    std::shared_ptr<platform::ui::UITextField> chatContentTextField_;
    std::shared_ptr<platform::ui::UIButton> addGroupButton_;
    std::shared_ptr<platform::ui::UIButton> voiceButton_;
    std::shared_ptr<platform::ui::UIButton> changeModeButton_;
    std::shared_ptr<platform::ui::UIButton> pictureButton_;
    std::shared_ptr<platform::ui::UIButton> detailButton_;
    std::shared_ptr<platform::ui::UIBarButtonItem> rightButton_;
    std::shared_ptr<platform::ui::UIImageView> addGroupBanner_;
    std::shared_ptr<platform::ui::UIButton> addGroupBannerButton_;
    std::shared_ptr<platform::Timer> stopRecordTimer_;
    // The time-out of the pull waiting for its answer; null when none waits.
    std::shared_ptr<platform::Timer> pullTimer_;
    std::string micStepImageName_;
    bool listGrown_ = false;
    bool observing_ = false;
};

}  // namespace application
