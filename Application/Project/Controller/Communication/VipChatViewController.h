#pragma once
// VipChatViewController: the conversation between the signed-in member and one customer of the
// customer service. It is the chat screen with another message source: the messages travel
// through the order and customer-service message service (listed with a GET, each new one
// posted), pictures go to the image upload page first, and everything shown is read from the
// local store at each question of the table. The messaging kit and groups play no part: the
// mode switch is greyed, and kit chat, group information, the chat-login report, private
// letters and profile pages do nothing here.
//
// Posting: a text or a picture goes out as one POST whose result is known before sendMessage()
// or sendPic() returns; the main run loop keeps running meanwhile, so the screen goes on
// drawing, but a second post while one is out is refused. Nothing is posted while the member's
// VIP id is unknown. A post that is not accepted shows "发送失败" and stores nothing; it is the
// screen's whole failure handling (the messaging kit is not asked to log in again).
//
// The list is fetched when the push listener reports a new customer-service message while the
// screen is visible and when the application becomes active; opening the screen shows what the
// store holds. Time headers are decided once per reload, top down: row 0 always shows one; a
// later row shows one when it is more than 10 minutes after the last header's time (the first
// comparison is made against time 0).
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Project/Controller/Communication/ChatListCell.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Utils/PushListener.h"
#include "DataStore/Model/VipObject.h"
#include "platform/uikit/UIImagePickerController.h"

namespace datastore {
struct ImageObject;
}

namespace application {

class VipChatViewController : public CommunicatChatViewController,
                              public ChatListCellDelegate,
                              public PushListener::ServiceScreen {
  public:
    static constexpr double kTimeHeaderGap = 600;
    static constexpr int kPageSize = 20;

    // initWithMOC:withVip:userId:
    static std::shared_ptr<VipChatViewController> create(Context moc,
                                                         const datastore::VipObject& vip,
                                                         std::int32_t userId);
    explicit VipChatViewController(Context moc);
    ~VipChatViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void back() override;

    // ---- Messages ----
    void didBecomeActive();
    void hasNewMessage() override;
    void loadNewMessage();
    void configureMOCFetchConditions() override;
    const std::vector<ChatMessagePtr>& getMsgArray() override;
    void refreshMsgList(bool scroll) override;
    const std::vector<ChatMessagePtr>& displayedMessages() const override { return messages_; }
    std::optional<std::string> lastMessageId();
    bool showsTimeHeader(std::size_t row) const;

    // ---- Sending ----
    bool sendTextMsg(const std::string& text) override;
    // YES when the service accepted the text.
    bool sendMessage(const std::string& text);
    // YES when the service accepted the picture message.
    bool sendPic();
    void getImageUrl(const platform::ui::UIImagePtr& image);
    void saveSelectedImage(const platform::ui::UIImagePtr& image);
    // The picker's report of a picked photo, and of a cancel. Where the chat screen is itself
    // the picker's delegate (its picture button's picker), these take the place of its own
    // handling; imagePickerDelegate() hands a delegate that leads here to any other picker.
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ui::UIImagePickerController& picker,
        const platform::ui::UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::UIImagePickerController& picker) override;
    std::shared_ptr<platform::ui::UIImagePickerControllerDelegate> imagePickerDelegate();
    bool isPosting() const { return posting_; }

    // ---- Switched off here ----
    void dochat() override {}
    void getGroupInfo(std::int32_t) override {}
    void loadJoinMivra() override {}
    void loadSubmitPrivateLetter(std::int32_t) override {}
    // A refused post has shown its own banner already.
    void popSendFailed() override {}
    void openProfile(const std::string&, const std::optional<std::string>&) override {}
    // Neither the base's picture tap nor the end of a playback changes anything here.
    void imageButtonClicked(std::int32_t) override {}
    void onPlayStop() override {}
    void onReceiveMessage(const ChatMessagePtr& message) override;
    void onDeleteGroupMesssage(const ChatMessagePtr& message) override;
    void onGetHistoryMessageList(const std::vector<ChatMessagePtr>& messages,
                                 std::int32_t targetType, const std::string& targetID) override;

    // ---- Rows ----
    void openImage(const platform::graphics::ImagePtr& image) override;
    std::shared_ptr<platform::ui::UITableViewCell> drawChatListCell(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath);
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& tableView,
                                          const platform::ui::NSIndexPath& indexPath) override;

    // ---- Requests ----
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    // The greyed text/voice switch of the input bar.
    std::shared_ptr<platform::ui::UIButton> modeSwitchButton() const;

    datastore::VipObject vipObj;
    platform::ui::UIImagePtr selectedImage;
    std::string imageName;
    std::shared_ptr<datastore::ImageObject> imageObj;

  private:
    // Posts one message of the conversation; true when the service accepted it.
    bool post(const std::string& text, const std::string& imageUrl, const std::string& messageId);
    void scrollToBottom();
    void computeHeaders();

    std::shared_ptr<platform::ui::UIImagePickerControllerDelegate> pickerDelegate_;
    std::vector<ChatMessagePtr> messages_;
    std::vector<bool> headers_;
    bool posting_ = false;
    bool observingActive_ = false;
};

}  // namespace application
