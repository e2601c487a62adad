#pragma once
// IChatListViewCell: the row of one message in the chat screen: an optional time header, the
// sender's avatar and name, and a bubble with the text, the picture or the voice of the message.
// Own messages sit on the right, others' on the left. A group text that is the group-deleted
// marker shows the "groupDeleted" text in red.
//
// A text's bubble and the row's height follow the lines the text takes as its label draws it
// (character wrap in the label's width, no limit on the height), so a text of any length shows
// whole in a bubble fitted to it.
//
// Laying the row out again (drawChat, at every display) reuses its views: the tap areas are
// made once and only moved, so nothing piles up. A row shown again for another message keeps
// nothing of the last one (its download tries, its pictures) and takes that message's own
// listened state: a voice marked played (setPlayedIcon) or listened in the chat store shows no
// unplayed mark, whichever message the row showed before.
//
// Taps: an avatar opens the member's page through the delegate (openSelfProfile,
// openTargetProfile); a picture or voice bubble goes to the delegate; a text bubble shows the
// "复制" tip (doPopView), and a tap on the tip puts the text on the pasteboard. The tips of all
// rows are listed in AppManager's visiblePopTipViews, so that one row's tap closes them all.
//
// Voice files: a voice that is not on the device is fetched into getVoiceCachePath(); only one
// download per file runs at a time, whoever asks for it (startVoiceDownload), and a row tries
// at most kMaxDownloadAttempts times for one message.
//
// The file a message's voice is kept in is named by its uuid when that is a plain id (letters,
// digits and "-", at most 64 characters) and by the SHA-256 of the uuid otherwise
// (voiceFileName), so no message can name a path outside the folder.
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"
#include "Application/Block/FrameworkElements/Widgets/PopTipView.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "Vocen/Dispatch/VocenProgressDelegate.h"
#include "platform/foundation/FileDownload.h"
#include "platform/graphics/Image.h"
#include "tpvlib/Controllers/TpvImageDisplayerDelegate.h"

namespace platform {
class Timer;
}

namespace platform::ui {
class UIButton;
class UIImageView;
class UILabel;
class UIView;
}  // namespace platform::ui

namespace vocen {
class VocenMessage;
}

namespace application {

// What the rows tell the chat screen.
class ECClickableElementDelegate {
  public:
    virtual ~ECClickableElementDelegate() = default;
    virtual void openProfile(const std::string& userId,
                             const std::optional<std::string>& userType) {
        (void)userId, (void)userType;
    }
    virtual void imageButtonClicked(std::int32_t row) { (void)row; }
    virtual void voiceBtnClicked(std::int32_t row) { (void)row; }
    virtual void hideKeyboard() {}
    // A picture shown in a row was tapped: its address.
    virtual void openImageUrl(const std::string& url) { (void)url; }
    // The full picture of a row's message, to be shown full screen.
    virtual void openImage(const platform::graphics::ImagePtr& image) { (void)image; }
};

class IChatListViewCell : public ECImageConsumerCell,
                          public vocen::VocenProgressDelegate,
                          public PopTipViewDelegate,
                          public platform::FileDownloadDelegate,
                          public tpvlib::TpvImageDisplayerDelegate {
  public:
    using MessagePtr = std::shared_ptr<vocen::VocenMessage>;
    static constexpr int kMaxDownloadAttempts = 3;
    // The voice icon of a row whose playback failed.
    static constexpr const char* kPlayFailedIcon = "playBtn";
    static constexpr const char* kCopyTipText = "复制";

    static std::shared_ptr<IChatListViewCell> create(
        const MessagePtr& message, const std::string& reuseIdentifier,
        std::weak_ptr<ECClickableElementDelegate> delegate, const std::string& selfId,
        std::int32_t row, const std::optional<datastore::UserBaseInfo>& userInfo);

    IChatListViewCell(std::string reuseIdentifier,
                      std::weak_ptr<ECClickableElementDelegate> delegate, std::string selfId,
                      std::int32_t row);

    void updateUserBaseInfo(const std::optional<datastore::UserBaseInfo>& userInfo,
                            const MessagePtr& message);
    void drawChat(const MessagePtr& message, std::int32_t row, bool showTime);
    void setParentView(std::weak_ptr<platform::ui::UIView> view) { parentView_ = std::move(view); }

    // Height of the row's content for the message (the screen adds 25).
    static double calculateHeightForMsg(const vocen::VocenMessage& message);
    // The text measured for the height: private messages carry a "[私]" prefix.
    static std::optional<std::string> getMsgText(const vocen::VocenMessage& message);
    // The picture of a picture message: its file, else its thumbnail; null when neither.
    static platform::graphics::ImagePtr pictureOf(const vocen::VocenMessage& message);
    static std::string voiceFileName(const std::string& uuid);
    static std::string getVoiceCachePath(const vocen::VocenMessage& message);
    // "%d''" of the whole seconds, from 1 to 60.
    static std::string voiceLengthText(const vocen::VocenMessage& message);
    // Starts fetching the message's voice into the path unless a download of that file runs
    // already; the listener hears its progress. True when a download was started.
    static bool startVoiceDownload(const MessagePtr& message, const std::string& path,
                                   std::weak_ptr<vocen::VocenProgressDelegate> listener);
    // Whether a download into the file runs now.
    static bool voiceDownloadRunning(const std::string& path);

    void onProgressUpdate(const MessagePtr& message, float percent) override;
    void updateTimer(const MessagePtr& message);
    // A download's percentage in the length label; a picture row shows the label beside its
    // bubble for it (it has no length of its own).
    void showDownloadText(const std::string& text);
    // Marks the voice of the message the row holds as played: the unplayed mark goes.
    virtual void setPlayedIcon();
    virtual bool isPlayed() const { return played_; }
    // A free flag the chat screen may keep on the row.
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool playing) { isPlaying_ = playing; }
    // The voice bubble's icon, by picture name (the play animation's frames go through here).
    void updateBubbleVoiceImage(const std::string& imageName);
    const std::string& bubbleVoiceImageName() const { return voiceImageName_; }
    const std::shared_ptr<platform::ui::UIImageView>& bubbleVoiceImage() const {
        return bubbleVoiceImage_;
    }
    // The play animation's timer while the row's voice plays (run by the chat screen).
    const std::shared_ptr<platform::Timer>& voiceIconTimer() const { return voiceIconTimer_; }
    void setVoiceIconTimer(std::shared_ptr<platform::Timer> timer) {
        voiceIconTimer_ = std::move(timer);
    }

    bool isSelf() const { return isSelf_; }
    const MessagePtr& msg() const { return msg_; }
    std::int32_t row() const { return row_; }
    const std::shared_ptr<platform::ui::UILabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& bubbleLabel() const { return bubbleLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& userNameLabel() const { return userNameLabel_; }
    // The length (or download percentage) label; a subclass with its own layout answers its own.
    virtual const std::shared_ptr<platform::ui::UILabel>& secbubbleLabel() const {
        return secbubbleLabel_;
    }
    const std::shared_ptr<platform::ui::UIView>& popView() const { return popView_; }
    const std::shared_ptr<platform::ui::UIImageView>& bubbleImage() const { return bubbleImage_; }
    // The stretchable bubble background inside the container.
    const std::shared_ptr<platform::ui::UIImageView>& bubbleImageView() const {
        return bubbleImageView_;
    }
    // Hands the message's full picture (its file, else its thumbnail) to the delegate's
    // openImage(); nothing without a picture.
    virtual void imageButtonClicked();
    const std::shared_ptr<platform::ui::UIImageView>& selfImgView() const { return selfImgView_; }
    const std::shared_ptr<platform::ui::UIImageView>& targetImgView() const {
        return targetImgView_;
    }
    const std::shared_ptr<platform::ui::UIButton>& selfImageButton() const {
        return selfImageButton_;
    }
    const std::shared_ptr<platform::ui::UIButton>& targetImageButton() const {
        return targetImageButton_;
    }
    // The tap area of the avatar shown.
    const std::shared_ptr<platform::ui::UIButton>& avatarButton() const {
        return isSelf_ ? selfImageButton_ : targetImageButton_;
    }
    // The tap area of a voice bubble, and the one over a picture bubble.
    const std::shared_ptr<platform::ui::UIButton>& bubbleBG() const { return bubbleBG_; }
    const std::shared_ptr<platform::ui::UIButton>& bubbleImageBtn() const {
        return bubbleImageBtn_;
    }
    // The tap area of the bubble shown: the picture's for a picture, else the voice's.
    const std::shared_ptr<platform::ui::UIButton>& bubbleButton() const;
    // The copy trigger over a text bubble.
    const std::shared_ptr<platform::ui::UIButton>& popViewBut() const { return popViewBut_; }
    // The unplayed mark beside a received voice.
    virtual const std::shared_ptr<platform::ui::UILabel>& isListenImage() const {
        return isListenImage_;
    }
    int downloadAttempts() const { return downloadAttempts_; }
    const std::string& muserName() const { return muserName_; }
    // The sender's avatar address (nil without a user record), and the same for the other's
    // avatar (empty without a record).
    const std::optional<std::string>& selfImgUrl() const { return selfImgUrl_; }
    const std::string& targetImgUrl() const { return targetImgUrl_; }
    // Where the avatar is kept on the device, and its thumbnail (the customer-service row's).
    const std::string& localImageURL() const { return localImageURL_; }
    const std::string& localThumbImageURL() const { return localThumbImageURL_; }

    // ---- Taps ----
    void openSelfProfile();
    void openTargetProfile();
    // Shows the copy tip over the text bubble, or only forgets it when the same trigger showed
    // the last one.
    void doPopView(const std::shared_ptr<platform::ui::UIView>& sender);
    void popTipViewWasDismissedByUser(PopTipView& popTipView) override;
    // The bubble moved under its tip: the tip has gone, as the phone's edit menu does.
    void popTipViewTargetMoved(PopTipView& popTipView) override;
    // Closes every row's tip, first listed first.
    static void dismissAllPopTipViews();
    void setHighlighted(bool highlighted, bool animated = false) override;
    void prepareForReuse() override;

    // ---- Avatars ----
    // The avatar at the address: the default picture without one, the file kept at
    // localImageURL when there is one, else a fresh download.
    virtual void drawAvatar(const std::optional<std::string>& url);
    // Shows the avatar kept in the file, cut to the avatar view's size.
    virtual void fetchImageFromLocal(const std::string& path);
    void imageFetchStarted(const std::string& url) override;
    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;
    void imageFetchFailed(const std::optional<platform::URLError>& error,
                          const std::string& url) override;
    // The row is its own image displayer: it registers nothing and keeps a downloaded avatar
    // at localImageURL.
    void registerImageUrl(const std::string& url) override;
    void saveDisplayedImage(const std::shared_ptr<const platform::graphics::Image>& image) override;
    // The second way to the avatar: the picture downloaded into the image folder once, then
    // read through UserHeaderCache.
    void drawUserIcon();
    void updateImage();
    void requestFinished(platform::FileDownload& download) override;
    void requestFailed(platform::FileDownload& download, const std::string& reason) override;

  protected:
    // The label whose text the copy tip copies (and points at).
    virtual std::shared_ptr<platform::ui::UILabel> copyLabel() const { return bubbleLabel_; }
    // Whether the row shows the message as played: marked so on this row or listened in the
    // chat store.
    bool playedStateOf(const MessagePtr& message) const;
    void notePlayed(const MessagePtr& message);

    std::string localImageURL_;
    std::string localThumbImageURL_;

  private:
    void initSubViews();
    void startVoiceDownloadIfNeeded();

    MessagePtr msg_;
    std::optional<datastore::UserBaseInfo> muserInfo_;
    std::weak_ptr<ECClickableElementDelegate> delegate_;
    std::weak_ptr<platform::ui::UIView> parentView_;
    std::string selfId_;
    std::int32_t row_ = 0;
    bool isSelf_ = false;
    bool isPlaying_ = false;
    std::optional<std::string> selfImgUrl_;
    std::string targetImgUrl_;
    std::string muserName_;
    std::string downloadFile_;
    std::shared_ptr<platform::FileDownload> iconDownload_;
    std::shared_ptr<platform::Timer> voiceIconTimer_;
    std::weak_ptr<platform::ui::UIView> currentPopTipViewTarget_;
    std::weak_ptr<PopTipView> currentPopTipView_;
    std::weak_ptr<vocen::VocenMessage> drawnMessage_;
    // The message the row was told is played (setPlayedIcon).
    std::weak_ptr<vocen::VocenMessage> playedMessage_;
    int downloadAttempts_ = 0;
    bool played_ = false;
    std::string voiceImageName_;

    std::shared_ptr<platform::ui::UILabel> dateLabel_;
    std::shared_ptr<platform::ui::UILabel> userNameLabel_;
    std::shared_ptr<platform::ui::UIImageView> selfImgView_;
    std::shared_ptr<platform::ui::UIImageView> targetImgView_;
    std::shared_ptr<platform::ui::UIButton> selfImageButton_;
    std::shared_ptr<platform::ui::UIButton> targetImageButton_;
    std::shared_ptr<platform::ui::UIButton> popViewBut_;
    std::shared_ptr<platform::ui::UIView> popView_;
    std::shared_ptr<platform::ui::UIImageView> bubbleImageView_;
    std::shared_ptr<platform::ui::UILabel> bubbleLabel_;
    std::shared_ptr<platform::ui::UIImageView> bubbleImage_;
    std::shared_ptr<platform::ui::UIImageView> bubbleVoiceImage_;
    std::shared_ptr<platform::ui::UIButton> bubbleImageBtn_;
    std::shared_ptr<platform::ui::UIButton> bubbleBG_;
    std::shared_ptr<platform::ui::UILabel> secbubbleLabel_;
    std::shared_ptr<platform::ui::UILabel> isListenImage_;
};

}  // namespace application
