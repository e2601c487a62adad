#pragma once
// ChatListCell: the row of one message in the customer-service chat: an optional time header,
// the avatar and name of the sender, and a text, picture or voice bubble; own messages on the
// right, the customer's on the left. It is a message bubble row with a layout and a height rule
// of its own.
//
// Where a picture comes from: an http(s) address is downloaded into the image folder under the
// name getLocalDownloadFileName gives it, whoever sent it; a bare file name is read from the
// image folder only for the member's own messages (the member's pictures are kept there under
// their local names), and only when it is one plain name (no "/", "\\" or ".."). Anything else
// a customer sends shows no picture: a message from the service never names a local file.
//
// Laying the row out again reuses its views (nothing piles up); a picture that is not on the
// device is downloaded by the row, one download per address at a time and at most
// kMaxPictureAttempts times per address for the whole run. Voice messages of the service carry
// no media, so nothing is downloaded for them.
//
// The picture, the played state, the voice download tries and the sender's record (name and
// avatar) belong to the message: laid out for another message, the row drops them and takes
// the new message's own (its picture, its listened state, its sender, given by the screen with
// setUserInfo before the layout). prepareForReuse clears what the row shows; a layout for the same message
// (the same content read again from the store counts as the same) keeps the picture it loaded
// and its played state.
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "platform/foundation/FileDownload.h"
#include "platform/graphics/Image.h"

namespace platform::ui {
class UIButton;
class UIImageView;
class UILabel;
class UIView;
}  // namespace platform::ui

namespace application {

// What the customer-service rows tell their screen; both optional.
class ChatListCellDelegate {
  public:
    virtual ~ChatListCellDelegate() = default;
    // Show the picture full-screen.
    virtual void openImage(const platform::graphics::ImagePtr& image) { (void)image; }
    // A download started by a row has ended; the answer is optional (answersDownloadFinished).
    virtual bool answersDownloadFinished() const { return false; }
    virtual void downloadFinished() {}
};

class ChatListCell : public IChatListViewCell {
  public:
    static constexpr int kMaxPictureAttempts = 3;

    static std::shared_ptr<ChatListCell> create(
        const MessagePtr& message, const std::string& reuseIdentifier,
        std::weak_ptr<ECClickableElementDelegate> delegate, const std::string& selfId,
        std::int32_t row, const std::optional<datastore::UserBaseInfo>& userInfo);

    ChatListCell(std::string reuseIdentifier, std::weak_ptr<ECClickableElementDelegate> delegate,
                 std::string selfId, std::int32_t row);
    ~ChatListCell() override;

    void didCreate() override;
    void setUserInfo(const std::optional<datastore::UserBaseInfo>& userInfo) {
        muserInfo_ = userInfo;
    }

    // The row's layout; every call lays the same views out again.
    void drawChat(const MessagePtr& message, std::int32_t row, bool showTime);
    // Height of the row's content (the screen adds 25).
    static double calculateHeightForMsg(const vocen::VocenMessage& message);
    // Whether the message is the member's own (its sender is the signed-in member).
    static bool isOwnMessage(const vocen::VocenMessage& message);
    bool isSelf() const;

    // Where the message's picture lives on the device, and the address to fetch it from when
    // it is remote; nothing when the message names no picture this row may show.
    struct PictureSource {
        std::string localPath;
        std::optional<std::string> remoteURL;
    };
    static std::optional<PictureSource> pictureSourceOf(const vocen::VocenMessage& message);
    // The picture when its file is on the device.
    static platform::graphics::ImagePtr localPicture(const vocen::VocenMessage& message);
    // Forgets the download attempts counted so far (between tests).
    static void resetDownloadAttempts();
    // Whether a picture download from that address is running now.
    static bool isDownloadingPicture(const std::string& url);

    void imageButtonClicked() override;
    void requestFinished(platform::FileDownload& download) override;
    void requestFailed(platform::FileDownload& download, const std::string& reason) override;

    // ---- Avatar ----
    void drawAvatar(const std::optional<std::string>& url) override;
    void fetchImageFromLocal(const std::string& path) override;
    void imageFetchStarted(const std::string& url) override;
    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;
    void imageFetchFailed(const std::optional<platform::URLError>& error,
                          const std::string& url) override;
    void registerImageUrl(const std::string& url) override;
    // Keeps the avatar's thumbnail at localThumbImageURL.
    void saveDisplayedImage(const platform::graphics::ImagePtr& image) override;

    void onProgressUpdate(const MessagePtr& message, float percent) override;
    void setPlayedIcon() override;
    void prepareForReuse() override;

    void setChatDelegate(std::weak_ptr<ChatListCellDelegate> d) { chatDelegate_ = std::move(d); }

    // ---- Parts ----
    const MessagePtr& message() const { return message_; }
    const platform::graphics::ImagePtr& image() const { return image_; }
    const std::shared_ptr<platform::ui::UILabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& bubbleLabel() const { return bubbleLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& secbubbleLabel() const override {
        return secbubbleLabel_;
    }
    const std::shared_ptr<platform::ui::UIView>& popView() const { return popView_; }
    const std::shared_ptr<platform::ui::UIImageView>& bubbleImageView() const {
        return bubbleImageView_;
    }
    const std::shared_ptr<platform::ui::UIImageView>& pictureView() const { return pictureView_; }
    const std::shared_ptr<platform::ui::UIImageView>& selfImgView() const { return selfImgView_; }
    const std::shared_ptr<platform::ui::UIImageView>& targetImgView() const {
        return targetImgView_;
    }
    const std::shared_ptr<platform::ui::UIButton>& bubbleImageBtn() const {
        return bubbleImageBtn_;
    }
    const std::shared_ptr<platform::ui::UIButton>& bubbleBG() const { return bubbleBG_; }
    const std::shared_ptr<platform::ui::UIButton>& popViewBut() const { return popViewBut_; }
    const std::shared_ptr<platform::ui::UILabel>& isListenImage() const override {
        return isListenImage_;
    }
    bool isPlayed() const override { return played_; }
    int voiceAttempts() const { return voiceAttempts_; }

  protected:
    std::shared_ptr<platform::ui::UILabel> copyLabel() const override { return bubbleLabel_; }

  private:
    void startPictureDownload(const PictureSource& source);
    void layoutPicture(bool own);
    void layoutVoice(bool own, double contentHeight);
    void startVoiceDownloadIfNeeded();
    // The row shows another message than at its last layout: what belonged to the last goes.
    void takeMessage(const MessagePtr& message);

    MessagePtr message_;
    // The message of the last layout.
    std::weak_ptr<vocen::VocenMessage> drawnMessage_;
    std::optional<datastore::UserBaseInfo> muserInfo_;
    std::weak_ptr<ECClickableElementDelegate> clickDelegate_;
    std::weak_ptr<ChatListCellDelegate> chatDelegate_;
    platform::graphics::ImagePtr image_;
    std::string imageFile_;
    std::string avatarURL_;
    // The avatar address each side's view was last laid out for.
    std::string selfAvatarShown_;
    std::string targetAvatarShown_;
    std::int32_t rowIndex_ = 0;
    bool played_ = false;
    int voiceAttempts_ = 0;
    bool voiceDownloading_ = false;
    std::shared_ptr<platform::FileDownload> pictureDownload_;

    std::shared_ptr<platform::ui::UILabel> dateLabel_;
    std::shared_ptr<platform::ui::UILabel> userNameLabel_;
    std::shared_ptr<platform::ui::UIImageView> selfImgView_;
    std::shared_ptr<platform::ui::UIImageView> targetImgView_;
    std::shared_ptr<platform::ui::UIButton> selfImageButton_;
    std::shared_ptr<platform::ui::UIButton> targetImageButton_;
    std::shared_ptr<platform::ui::UIView> popView_;
    std::shared_ptr<platform::ui::UIImageView> bubbleImageView_;
    std::shared_ptr<platform::ui::UILabel> bubbleLabel_;
    std::shared_ptr<platform::ui::UIImageView> bubbleVoiceImage_;
    std::shared_ptr<platform::ui::UIImageView> pictureView_;
    std::shared_ptr<platform::ui::UIButton> bubbleImageBtn_;
    std::shared_ptr<platform::ui::UIButton> bubbleBG_;
    std::shared_ptr<platform::ui::UILabel> secbubbleLabel_;
    std::shared_ptr<platform::ui::UILabel> isListenImage_;
    std::shared_ptr<platform::ui::UIButton> popViewBut_;
};

}  // namespace application
