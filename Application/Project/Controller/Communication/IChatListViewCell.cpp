#include "Application/Project/Controller/Communication/IChatListViewCell.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "Application/Project/Controller/Communication/UserHeaderCache.h"
#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/FileUtils.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/ImageIO.h"
#include "platform/security/Digest.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIPasteboard.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using platform::graphics::Font;
using platform::graphics::LineBreakMode;
using platform::graphics::Size;
using platform::graphics::TextAlignment;
using platform::ui::Rect;
using platform::ui::UIButton;
using platform::ui::UIButtonType;
using platform::ui::UIColor;
using platform::ui::UIImageView;
using platform::ui::UILabel;
using platform::ui::UIView;

namespace {

constexpr double kAvatar = 35;
// A text bubble's text is measured in this width, and its label is this much wider than the
// widest line measured.
constexpr double kTextWidth = 180;
constexpr double kLabelSlack = 5;

// The size of a text in its bubble: the widest line as measured in the bubble's text width,
// and the height of the lines the text takes where it is drawn, in its label (the widest line
// and the slack), however long the text: the bubble and the row then fit the lines as drawn.
Size textSize(const std::string& text) {
    const Font font = Font::systemFont(16);
    Size size = tpvlib::TpvCommonUtils::sizeForText(
        text, font, Size(kTextWidth, platform::graphics::kUnlimited), LineBreakMode::CharWrap);
    if (size.width <= 0) return size;
    size.height = tpvlib::TpvCommonUtils::sizeForText(
                      text, font, Size(size.width + kLabelSlack, platform::graphics::kUnlimited),
                      LineBreakMode::CharWrap)
                      .height;
    return size;
}

Size contentSize(const vocen::VocenMessage& m, const std::string& shownText) {
    switch (m.type()) {
        case vocen::VocenMessage::kTypeText:
            return textSize(shownText);
        case vocen::VocenMessage::kTypeImage:
        case vocen::VocenMessage::kTypeBigImage:
            return Size(70, 70);
        default:
            return Size(60, 20);
    }
}

// A download of one voice file. The kit holds it until the download ends (either way), so
// while it lives the file is being written; it passes the progress on to whoever asked.
class VoiceDownload : public vocen::VocenProgressDelegate {
  public:
    explicit VoiceDownload(std::weak_ptr<vocen::VocenProgressDelegate> listener)
        : listener_(std::move(listener)) {}
    void onProgressUpdate(const std::shared_ptr<vocen::VocenMessage>& message,
                          float percent) override {
        if (auto l = listener_.lock()) l->onProgressUpdate(message, percent);
    }

  private:
    std::weak_ptr<vocen::VocenProgressDelegate> listener_;
};

// The voice downloads running now, by the file they write.
std::map<std::string, std::weak_ptr<VoiceDownload>>& voiceDownloads() {
    static std::map<std::string, std::weak_ptr<VoiceDownload>> running;
    return running;
}

std::string shownTextOf(const vocen::VocenMessage& m) {
    if (iChatInstance::isGroupDeletedMarker(m))
        return tpvlib::TpvTextPool::textForKey("groupDeleted");
    return m.text().value_or("");
}

}  // namespace

std::shared_ptr<IChatListViewCell> IChatListViewCell::create(
    const MessagePtr& message, const std::string& reuseIdentifier,
    std::weak_ptr<ECClickableElementDelegate> delegate, const std::string& selfId, std::int32_t row,
    const std::optional<datastore::UserBaseInfo>& userInfo) {
    auto cell = BaseTextBoardCell::make<IChatListViewCell>(reuseIdentifier, std::move(delegate),
                                                           selfId, row);
    cell->updateUserBaseInfo(userInfo, message);
    cell->imageDisplayerDelegate =
        std::static_pointer_cast<tpvlib::TpvImageDisplayerDelegate>(cell);
    cell->initSubViews();
    cell->setBackgroundColor(UIColor::clear());
    return cell;
}

IChatListViewCell::IChatListViewCell(std::string reuseIdentifier,
                                     std::weak_ptr<ECClickableElementDelegate> delegate,
                                     std::string selfId, std::int32_t row)
    : ECImageConsumerCell(platform::ui::UITableViewCellStyle::Default, std::move(reuseIdentifier),
                          {}, {}),
      delegate_(std::move(delegate)),
      selfId_(std::move(selfId)),
      row_(row) {}

void IChatListViewCell::updateUserBaseInfo(const std::optional<datastore::UserBaseInfo>& userInfo,
                                           const MessagePtr& message) {
    msg_ = message;
    selfImgUrl_ = userInfo ? userInfo->portraitName : std::nullopt;
    targetImgUrl_ = userInfo ? userInfo->portraitName.value_or("") : std::string();
    muserInfo_ = userInfo;
    muserName_ = userInfo ? userInfo->chName.value_or("") : std::string();
}

void IChatListViewCell::initSubViews() {
    auto content = contentView();
    dateLabel_ = UILabel::create();
    dateLabel_->setFont(Font::systemFont(11));
    dateLabel_->setTextColor(UIColor::whiteColor());
    dateLabel_->setTextAlignment(TextAlignment::Center);
    dateLabel_->setBackgroundColor(UIColor::white(0.65));
    dateLabel_->layer().setCornerRadius(7);
    dateLabel_->setClipsToBounds(true);

    userNameLabel_ = UILabel::create();
    userNameLabel_->setFont(Font::systemFont(11));
    userNameLabel_->setTextColor(UIColor::white(1.0 / 3.0));
    userNameLabel_->setTextAlignment(TextAlignment::Center);
    userNameLabel_->setBackgroundColor(UIColor::clear());
    content->addSubview(userNameLabel_);

    std::weak_ptr<IChatListViewCell> weak =
        std::static_pointer_cast<IChatListViewCell>(shared_from_this());
    // An avatar with its transparent tap area on top.
    auto avatar = [&](std::shared_ptr<UIButton>& button, void (IChatListViewCell::*action)()) {
        auto v = UIImageView::create(platform::ui::imageNamed("chat_person_cell_default.png"));
        v->setContentMode(platform::graphics::ContentMode::ScaleAspectFill);
        v->setClipsToBounds(true);
        v->setUserInteractionEnabled(true);
        content->addSubview(v);
        button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(Rect(0, 4, kAvatar, kAvatar));
        button->layer().setCornerRadius(6);
        button->setClipsToBounds(true);
        button->setShowsTouchWhenHighlighted(true);
        button->addTarget(
            weak,
            [weak, action](platform::ui::UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            platform::ui::UIControlEventTouchUpInside);
        v->addSubview(button);
        return v;
    };
    selfImgView_ = avatar(selfImageButton_, &IChatListViewCell::openSelfProfile);
    targetImgView_ = avatar(targetImageButton_, &IChatListViewCell::openTargetProfile);

    popView_ = UIView::create();
    popView_->setBackgroundColor(UIColor::clear());
    bubbleImageView_ = UIImageView::create();
    popView_->addSubview(bubbleImageView_);
    bubbleLabel_ = UILabel::create();
    bubbleLabel_->setFont(Font::systemFont(16));
    bubbleLabel_->setNumberOfLines(0);
    bubbleLabel_->setLineBreakMode(LineBreakMode::CharWrap);
    bubbleLabel_->setBackgroundColor(UIColor::clear());
    bubbleImageView_->addSubview(bubbleLabel_);
    bubbleImage_ = UIImageView::create();
    bubbleImageView_->addSubview(bubbleImage_);
    bubbleVoiceImage_ = UIImageView::create();
    bubbleImageView_->addSubview(bubbleVoiceImage_);
    secbubbleLabel_ = UILabel::create();
    secbubbleLabel_->setFont(Font::systemFont(15));
    secbubbleLabel_->setBackgroundColor(UIColor::clear());
    popView_->addSubview(secbubbleLabel_);
    // The tap areas over a picture and over a voice bubble, made once and moved at each
    // layout; their tag is the row.
    bubbleImageBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    bubbleImageBtn_->addTarget(
        weak,
        [weak](platform::ui::UIControl& sender) {
            auto self = weak.lock();
            auto delegate = self ? self->delegate_.lock() : nullptr;
            if (delegate) delegate->imageButtonClicked(static_cast<std::int32_t>(sender.tag()));
        },
        platform::ui::UIControlEventTouchUpInside);
    popView_->addSubview(bubbleImageBtn_);
    bubbleBG_ = UIButton::buttonWithType(UIButtonType::Custom);
    bubbleBG_->addTarget(
        weak,
        [weak](platform::ui::UIControl& sender) {
            auto self = weak.lock();
            auto delegate = self ? self->delegate_.lock() : nullptr;
            if (delegate) delegate->voiceBtnClicked(static_cast<std::int32_t>(sender.tag()));
        },
        platform::ui::UIControlEventTouchUpInside);
    popView_->addSubview(bubbleBG_);
    content->addSubview(popView_);
    // The copy trigger over a text bubble, made once and moved at each layout.
    popViewBut_ = UIButton::buttonWithType(UIButtonType::Custom);
    popViewBut_->layer().setCornerRadius(6);
    popViewBut_->setClipsToBounds(true);
    std::weak_ptr<UIButton> trigger = popViewBut_;
    popViewBut_->addTarget(
        weak,
        [weak, trigger](platform::ui::UIControl&) {
            auto self = weak.lock();
            auto sender = trigger.lock();
            if (self && sender) self->doPopView(sender);
        },
        platform::ui::UIControlEventTouchUpInside);
    // A finger held on the bubble brings the tip up as soon as the hold is long enough, as the
    // phone's own copy gesture does; the tap that ends the hold then no longer toggles it.
    auto hold = std::make_shared<platform::ui::UILongPressGestureRecognizer>(
        weak, [weak, trigger](platform::ui::UIGestureRecognizer& g) {
            if (g.state() != platform::ui::UIGestureRecognizerState::Began) return;
            auto self = weak.lock();
            auto sender = trigger.lock();
            if (self && sender) self->doPopView(sender);
        });
    popViewBut_->addGestureRecognizer(hold);
    popViewBut_->setHidden(true);
    content->addSubview(popViewBut_);
    isListenImage_ = UILabel::create();
}

std::optional<std::string> IChatListViewCell::getMsgText(const vocen::VocenMessage& m) {
    if (!m.text()) return std::nullopt;
    if (!m.isPrivate()) return m.text();
    if (m.senderID() == VocenDataBase::loginUserID())
        return "[私][to:" + m.receiverID().value_or("") + "]" + *m.text();
    return "[私]" + *m.text();
}

platform::graphics::ImagePtr IChatListViewCell::pictureOf(const vocen::VocenMessage& m) {
    auto picture = m.imageObject();
    if (!picture) return nullptr;
    if (picture->resPath())
        if (auto image = platform::graphics::ImageIO::decodeFile(*picture->resPath(), 1))
            return image;
    if (picture->thumbData() && !picture->thumbData()->empty())
        return platform::graphics::ImageIO::decode(*picture->thumbData());
    return nullptr;
}

void IChatListViewCell::imageButtonClicked() {
    if (!msg_) return;
    auto image = pictureOf(*msg_);
    if (!image) return;
    if (auto d = delegate_.lock()) d->openImage(image);
}

double IChatListViewCell::calculateHeightForMsg(const vocen::VocenMessage& m) {
    switch (m.type()) {
        case vocen::VocenMessage::kTypeText: {
            auto text = getMsgText(m);
            if (!text) return 60;
            const double h = textSize(*text).height;
            return h + 10 < 34 ? 60 : h + 36;
        }
        case vocen::VocenMessage::kTypeImage:
        case vocen::VocenMessage::kTypeBigImage: {
            auto image = pictureOf(m);
            if (!image) return 70;
            const double w = image->size().width, h = image->size().height;
            if (h / 2 < 24) return 70;
            const double scaled = w / 2 <= 70 ? h / 2 : (h / 2) * 70 / (w / 2);
            return scaled + 46;
        }
        default:
            return 60;
    }
}

std::string IChatListViewCell::voiceFileName(const std::string& uuid) {
    const bool plain = !uuid.empty() && uuid.size() <= 64 &&
                       std::all_of(uuid.begin(), uuid.end(), [](unsigned char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '-';
                       });
    return plain ? uuid : platform::Digest::sha256Hex(uuid);
}

std::string IChatListViewCell::getVoiceCachePath(const vocen::VocenMessage& m) {
    return FileUtils::pathOfDocumentDir() + "/" + voiceFileName(m.uuid());
}

std::string IChatListViewCell::voiceLengthText(const vocen::VocenMessage& m) {
    auto voice = m.voiceObject();
    long seconds = voice ? voice->duration() / 1000 : 0;
    seconds = std::clamp(seconds, 1L, 60L);
    return std::to_string(seconds) + "''";
}

void IChatListViewCell::drawChat(const MessagePtr& message, std::int32_t row, bool showTime) {
    if (!message) return;
    const bool sameMessage = drawnMessage_.lock() == message;
    if (!sameMessage) {
        // Another message in this row: nothing of the last one stays, and its listened state
        // is the new message's own.
        played_ = playedStateOf(message);
        downloadAttempts_ = 0;
        voiceImageName_.clear();
        bubbleVoiceImage_->setImage(nullptr);
        bubbleImage_->setImage(nullptr);
        currentPopTipViewTarget_.reset();
        selfImgView_->setImage(platform::ui::imageNamed("chat_person_cell_default.png"));
        targetImgView_->setImage(platform::ui::imageNamed("chat_person_cell_default.png"));
        drawnMessage_ = message;
    }
    msg_ = message;
    row_ = row;
    const vocen::VocenMessage& m = *message;
    isSelf_ = m.senderID() && m.senderID() == AppManager::instance().userId();
    const double W =
        contentView()->frame().size.width > 0 ? contentView()->frame().size.width : 320;
    popView_->setBackgroundColor(UIColor::clear());

    // Time header.
    const std::string time = CommonMethod::getChatFormatedTime(static_cast<double>(m.date()));
    dateLabel_->setText(time);
    const double timeWidth =
        tpvlib::TpvCommonUtils::sizeForText(time, Font::systemFont(11)).width + 25;
    dateLabel_->setFrame(Rect((W - timeWidth) / 2, 2, timeWidth, 14));
    if (showTime)
        contentView()->addSubview(dateLabel_);
    else
        dateLabel_->removeFromSuperview();

    userNameLabel_->setText(muserName_);

    const std::string shown = shownTextOf(m);
    bubbleLabel_->setText(shown);
    const bool marker = iChatInstance::isGroupDeletedMarker(m);
    bubbleLabel_->setTextColor(marker    ? UIColor::fromRGB8(255, 0, 0)
                               : isSelf_ ? UIColor::whiteColor()
                                         : UIColor::white(1.0 / 3.0));
    const Size S = contentSize(m, shown);

    auto bubble = platform::ui::imageNamed(isSelf_ ? "bubble0_normal.png" : "bubble0.png");
    if (bubble) bubble = bubble->withCapInsets({17, 20, 17, 20});
    bubbleImageView_->setImage(bubble);
    Rect bubbleFrame(0, 12, S.width + 40, S.height + 15);

    // Sides.
    selfImgView_->setHidden(!isSelf_);
    targetImgView_->setHidden(isSelf_);
    auto& avatarView = isSelf_ ? selfImgView_ : targetImgView_;
    Rect avatarFrame(isSelf_ ? W - 40 : 5, S.height, kAvatar, kAvatar);
    Rect nameFrame(isSelf_ ? W - 40 : 5, S.height + 35, 35, 24);
    popView_->setFrame(isSelf_ ? Rect(W - 70 - S.width, 6, S.width + 40, S.height + 30)
                               : Rect(45, 6, S.width + 40, S.height + 30));
    bubbleLabel_->setFrame(Rect(0, 0, S.width + kLabelSlack, S.height + 6));

    bubbleLabel_->setHidden(true);
    bubbleImage_->setHidden(true);
    bubbleVoiceImage_->setHidden(true);
    secbubbleLabel_->setHidden(true);
    // The unplayed mark stands only beside a received voice not yet played.
    isListenImage_->removeFromSuperview();
    const bool picture = m.type() == vocen::VocenMessage::kTypeImage ||
                         m.type() == vocen::VocenMessage::kTypeBigImage;
    bubbleImageBtn_->setTag(row);
    bubbleImageBtn_->setHidden(!picture);
    bubbleBG_->setTag(row);
    bubbleBG_->setHidden(m.type() != vocen::VocenMessage::kTypeVoice);
    popViewBut_->setTag(row);
    popViewBut_->setHidden(m.type() != vocen::VocenMessage::kTypeText);
    switch (m.type()) {
        case vocen::VocenMessage::kTypeText:
            bubbleLabel_->setHidden(false);
            bubbleLabel_->setFrame(
                Rect((bubbleFrame.size.width - bubbleLabel_->frame().size.width) / 2,
                     (bubbleFrame.size.height - bubbleLabel_->frame().size.height) / 2,
                     bubbleLabel_->frame().size.width, bubbleLabel_->frame().size.height));
            // The copy trigger covers the bubble; own text bubbles then sit 10 points further
            // left.
            popViewBut_->setFrame(popView_->frame());
            contentView()->bringSubviewToFront(popViewBut_);
            if (isSelf_) bubbleFrame.origin.x -= 10;
            break;
        case vocen::VocenMessage::kTypeImage:
        case vocen::VocenMessage::kTypeBigImage: {
            auto image = pictureOf(m);
            double hw = 60, hh = 0;
            if (image) hw = image->size().width / 2, hh = image->size().height / 2;
            double innerW, innerH;
            if (hh >= 24) {
                innerW = 70;
                innerH = hh * 70 / hw;
            } else {
                innerH = 24;
                // Keep the picture's proportions at the fixed height.
                innerW = std::min(70.0, hh > 0 ? hw * 24 / hh : 70.0);
            }
            bubbleFrame = Rect(isSelf_ ? 3 : 0, 12, innerW + 14, innerH + 11);
            if (isSelf_) {
                avatarFrame = Rect(W - 40, innerH - 14, kAvatar, kAvatar);
                nameFrame = Rect(W - 40, innerH + 21, 35, 24);
            } else {
                avatarFrame = Rect(5, innerH + 11, kAvatar, kAvatar);
            }
            bubbleImage_->setImage(image);
            bubbleImage_->setFrame(Rect(isSelf_ ? 5 : 9, 5, innerW, innerH));
            bubbleImage_->setHidden(false);
            bubbleImageBtn_->setFrame(bubbleFrame);
            break;
        }
        case vocen::VocenMessage::kTypeVoice: {
            bubbleVoiceImage_->setHidden(false);
            // A playing row keeps its animation frame across layouts, and a row whose playback
            // failed keeps its play icon until it plays again.
            if (!voiceIconTimer_ && !(sameMessage && voiceImageName_ == kPlayFailedIcon))
                updateBubbleVoiceImage(isSelf_ ? "voice_right3.png" : "voice_left3.png");
            else if (!voiceImageName_.empty())
                updateBubbleVoiceImage(voiceImageName_);
            bubbleBG_->setFrame(Rect(10, 10, 50, S.height + 26));
            startVoiceDownloadIfNeeded();
            secbubbleLabel_->setHidden(false);
            secbubbleLabel_->setText(voiceLengthText(m));
            bubbleFrame.size.width -= 25;
            if (isSelf_) bubbleFrame.origin.x += 15;
            const double labelY = bubbleFrame.origin.y + (bubbleFrame.size.height - 25) / 2;
            secbubbleLabel_->setFrame(
                Rect(isSelf_ ? std::floor(bubbleFrame.origin.x) - 50
                             : std::floor(bubbleFrame.origin.x + bubbleFrame.size.width) + 1,
                     labelY, 50, 25));
            secbubbleLabel_->setTextAlignment(isSelf_ ? TextAlignment::Right : TextAlignment::Left);
            bubbleVoiceImage_->setFrame(Rect(isSelf_ ? bubbleFrame.size.width - 19 - 8 : 8,
                                             (bubbleFrame.size.height - 20) / 2, 19, 20));
            if (!isSelf_ && !played_) {
                // The unplayed mark, placed from the length label's frame.
                const Rect l = secbubbleLabel_->frame();
                isListenImage_->setFrame(
                    Rect(l.origin.x + l.size.width + 35, l.origin.y + 14, 14, 15));
                isListenImage_->setBackgroundColor(
                    UIColor::pattern(platform::ui::imageNamed("unplay.png")));
                if (isListenImage_->superview() != contentView())
                    contentView()->addSubview(isListenImage_);
                isListenImage_->setHidden(false);
            }
            break;
        }
        default:
            break;
    }
    bubbleImageView_->setFrame(bubbleFrame);
    avatarView->setFrame(avatarFrame);
    userNameLabel_->setFrame(nameFrame);

    // Avatar.
    const std::optional<std::string> portrait =
        muserInfo_ ? muserInfo_->portraitName : std::nullopt;
    const auto local = portrait ? CommonMethod::convertURLToLocal(
                                      platform::Value(*portrait),
                                      std::to_string(muserInfo_ ? muserInfo_->userID : 0))
                                : std::nullopt;
    localImageURL_ = local ? CommonMethod::getLocalImageFolder() + "/" + *local : std::string();
    drawAvatar(portrait);
}

bool IChatListViewCell::playedStateOf(const MessagePtr& message) const {
    if (!message) return false;
    if (playedMessage_.lock() == message) return true;
    return message->type() == vocen::VocenMessage::kTypeVoice &&
           datastore::PelmarDBManager::instance().getVoiceMessageListened(*message) != 0;
}

void IChatListViewCell::notePlayed(const MessagePtr& message) {
    if (message) playedMessage_ = message;
}

void IChatListViewCell::drawAvatar(const std::optional<std::string>& url) {
    auto& view = isSelf_ ? selfImgView_ : targetImgView_;
    if (!view) return;
    if (!url || url->empty()) {
        view->setImage(platform::ui::imageNamed("chat_person_cell_default.png"));
        return;
    }
    if (!localImageURL_.empty() && CommonMethod::isExist(localImageURL_))
        fetchImageFromLocal(localImageURL_);
    else
        fetchImage({*url}, true);
}

void IChatListViewCell::fetchImageFromLocal(const std::string& path) {
    auto& view = isSelf_ ? selfImgView_ : targetImgView_;
    if (!view) return;
    if (auto image = platform::graphics::ImageIO::decodeFile(path, 1))
        view->setImage(tpvlib::TpvCommonUtils::cutCenterPartImage(image, view->frame().size));
}

void IChatListViewCell::imageFetchStarted(const std::string& url) {
    auto& view = isSelf_ ? selfImgView_ : targetImgView_;
    if (!view || !currentUrlMatchCell(url)) return;
    view->setImage(platform::ui::imageNamed("chat_person_cell_default.png"));
}

void IChatListViewCell::imageFetchDone(const platform::graphics::ImagePtr& image,
                                       const std::string& url) {
    auto& view = isSelf_ ? selfImgView_ : targetImgView_;
    if (!image || !view || !currentUrlMatchCell(url)) return;
    auto cut = tpvlib::TpvCommonUtils::cutCenterPartImage(image, view->frame().size);
    view->setImage(cut);
    if (auto displayer = imageDisplayerDelegate.lock()) displayer->saveDisplayedImage(cut);
}

// A failed avatar leaves the default picture the start of the load put there.
void IChatListViewCell::imageFetchFailed(const std::optional<platform::URLError>&,
                                         const std::string&) {}

// The row loads its avatar itself and is let go of with its table: nothing to register.
void IChatListViewCell::registerImageUrl(const std::string&) {}

void IChatListViewCell::saveDisplayedImage(
    const std::shared_ptr<const platform::graphics::Image>& image) {
    if (image && !localImageURL_.empty()) CommonMethod::writeImage(image, localImageURL_);
}

void IChatListViewCell::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                                 const std::string& url) {
    if (!image || !currentUrlMatchCell(url)) return;
    auto& view = isSelf_ ? selfImgView_ : targetImgView_;
    if (!view) return;
    view->setImage(tpvlib::TpvCommonUtils::cutCenterPartImage(image, view->frame().size));
}

bool IChatListViewCell::voiceDownloadRunning(const std::string& path) {
    auto& running = voiceDownloads();
    auto found = running.find(path);
    if (found == running.end()) return false;
    if (found->second.expired()) {
        running.erase(found);
        return false;
    }
    return true;
}

bool IChatListViewCell::startVoiceDownload(const MessagePtr& message, const std::string& path,
                                           std::weak_ptr<vocen::VocenProgressDelegate> listener) {
    if (!message || path.empty() || voiceDownloadRunning(path)) return false;
    auto download = std::make_shared<VoiceDownload>(std::move(listener));
    if (!vocen::VocenAPI::downloadRes(message, path, download)) return false;
    voiceDownloads()[path] = download;
    return true;
}

void IChatListViewCell::startVoiceDownloadIfNeeded() {
    auto voice = msg_ ? msg_->voiceObject() : nullptr;
    if (!voice || (voice->resPath() && !voice->resPath()->empty()) ||
        downloadAttempts_ >= kMaxDownloadAttempts)
        return;
    const std::string path = getVoiceCachePath(*msg_);
    if (voiceDownloadRunning(path)) return;
    std::weak_ptr<vocen::VocenProgressDelegate> self =
        std::static_pointer_cast<IChatListViewCell>(shared_from_this());
    if (startVoiceDownload(msg_, path, self)) ++downloadAttempts_;
}

void IChatListViewCell::onProgressUpdate(const MessagePtr& message, float percent) {
    if (!message || !msg_ || message.get() != msg_.get()) return;
    const int whole = static_cast<int>(percent * 100);
    if (whole >= 100)
        secbubbleLabel_->setText(voiceLengthText(*message));
    else
        secbubbleLabel_->setText(std::to_string(whole) + "%");
}

void IChatListViewCell::updateTimer(const MessagePtr& message) {
    if (message && message->type() == vocen::VocenMessage::kTypeVoice)
        secbubbleLabel_->setText(voiceLengthText(*message));
}

void IChatListViewCell::showDownloadText(const std::string& text) {
    secbubbleLabel_->setText(text);
    if (!secbubbleLabel_->isHidden()) return;
    const Rect b = bubbleImageView_->frame();
    secbubbleLabel_->setTextAlignment(isSelf_ ? TextAlignment::Right : TextAlignment::Left);
    secbubbleLabel_->setFrame(Rect(isSelf_ ? std::floor(b.origin.x) - 52 : std::floor(b.maxX()) + 2,
                                   b.origin.y + (b.size.height - 25) / 2, 50, 25));
    secbubbleLabel_->setHidden(false);
}

void IChatListViewCell::setPlayedIcon() {
    played_ = true;
    notePlayed(msg_);
    isListenImage_->removeFromSuperview();
    isListenImage_->setBackgroundColor(UIColor::clear());
}

void IChatListViewCell::updateBubbleVoiceImage(const std::string& imageName) {
    voiceImageName_ = imageName;
    if (bubbleVoiceImage_) bubbleVoiceImage_->setImage(platform::ui::imageNamed(imageName));
}

const std::shared_ptr<UIButton>& IChatListViewCell::bubbleButton() const {
    const bool picture = msg_ && (msg_->type() == vocen::VocenMessage::kTypeImage ||
                                  msg_->type() == vocen::VocenMessage::kTypeBigImage);
    return picture ? bubbleImageBtn_ : bubbleBG_;
}

// ---- Taps ----

void IChatListViewCell::openSelfProfile() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    auto& manager = AppManager::instance();
    delegate->openProfile(manager.userId().value_or(""),
                          std::optional<std::string>(manager.userType()));
}

void IChatListViewCell::openTargetProfile() {
    auto delegate = delegate_.lock();
    if (!delegate || !msg_) return;
    delegate->openProfile(msg_->senderID().value_or(""), std::nullopt);
}

void IChatListViewCell::dismissAllPopTipViews() {
    auto& tips = AppManager::instance().visiblePopTipViews();
    while (!tips.empty()) {
        auto tip = tips.front();
        tips.erase(tips.begin());
        if (auto popTip = std::dynamic_pointer_cast<PopTipView>(tip))
            popTip->dismissAnimated(true);
        else if (tip)
            tip->removeFromSuperview();
    }
}

void IChatListViewCell::doPopView(const std::shared_ptr<UIView>& sender) {
    // The same bubble again while its tip shows: the tip closes and none opens. (A tip that
    // another bubble's tap or the list closed meanwhile does not count: the tap shows it anew.)
    auto& tips = AppManager::instance().visiblePopTipViews();
    auto mine = currentPopTipView_.lock();
    const bool showing =
        mine && std::find(tips.begin(), tips.end(), std::static_pointer_cast<UIView>(mine)) !=
                    tips.end();
    dismissAllPopTipViews();
    if (sender && showing && currentPopTipViewTarget_.lock() == sender) {
        currentPopTipViewTarget_.reset();
        currentPopTipView_.reset();
        return;
    }
    auto container = parentView_.lock();
    auto label = copyLabel();
    if (!container || !label) return;
    auto tip = PopTipView::create(kCopyTipText);
    tip->delegate = std::static_pointer_cast<IChatListViewCell>(shared_from_this());
    tip->setTipColor(UIColor::black());
    tip->setTextColor(UIColor::whiteColor());
    static std::minstd_rand bits(std::random_device{}());
    tip->animationStyle =
        (bits() & 1) ? PopTipView::AnimationStyle::Pop : PopTipView::AnimationStyle::Slide;
    tip->presentPointingAtView(label, container, true);
    tips.push_back(tip);
    currentPopTipViewTarget_ = sender;
    currentPopTipView_ = tip;
}

void IChatListViewCell::popTipViewWasDismissedByUser(PopTipView& popTipView) {
    auto label = copyLabel();
    const std::string text = label ? label->text() : std::string();
    // The debug log travels with the error logs: a member's chat text stays out of it, as
    // the messaging bridge's receive line keeps only its length.
    TPV_LOG("bubbleLabel text is %zu bytes long", text.size());
    AppManager::instance().setChartContent(text);
    platform::ui::UIPasteboard::generalPasteboard().setString(text);
    auto& tips = AppManager::instance().visiblePopTipViews();
    tips.erase(std::remove_if(tips.begin(), tips.end(),
                              [&](const auto& v) { return v.get() == &popTipView; }),
               tips.end());
    currentPopTipViewTarget_.reset();
}

void IChatListViewCell::popTipViewTargetMoved(PopTipView& popTipView) {
    auto& tips = AppManager::instance().visiblePopTipViews();
    tips.erase(std::remove_if(tips.begin(), tips.end(),
                              [&](const auto& v) { return v.get() == &popTipView; }),
               tips.end());
    if (currentPopTipView_.lock().get() == &popTipView) {
        currentPopTipViewTarget_.reset();
        currentPopTipView_.reset();
    }
}

void IChatListViewCell::setHighlighted(bool highlighted, bool animated) {
    ECImageConsumerCell::setHighlighted(highlighted, animated);
    // Only a touch on the row counts, not the table putting the row back to normal.
    if (!highlighted) return;
    dismissAllPopTipViews();
    if (auto delegate = delegate_.lock()) delegate->hideKeyboard();
}

void IChatListViewCell::prepareForReuse() {
    ECImageConsumerCell::prepareForReuse();
    muserName_.clear();
    // A subclass with a layout of its own may not have made these views.
    if (userNameLabel_) userNameLabel_->setText("");
    if (secbubbleLabel_) secbubbleLabel_->setText("");
    if (isListenImage_) isListenImage_->setText("");
    if (bubbleVoiceImage_) bubbleVoiceImage_->setImage(nullptr);
    if (bubbleImage_) bubbleImage_->setImage(nullptr);
}

// ---- The second way to the avatar ----

void IChatListViewCell::drawUserIcon() {
    const std::string id = std::to_string(muserInfo_ ? muserInfo_->userID : 0);
    const std::string url = selfImgUrl_.value_or("");
    const auto file = CommonMethod::getLocalDownloadFileName(platform::Value(url), id);
    if (!file) return;
    downloadFile_ = *file;
    std::weak_ptr<IChatListViewCell> weak =
        std::static_pointer_cast<IChatListViewCell>(shared_from_this());
    iconDownload_ = CommonMethod::loadImageWithURL(url, weak, downloadFile_, [weak] {
        if (auto self = weak.lock()) self->updateImage();
    });
}

void IChatListViewCell::updateImage() {
    if (downloadFile_.empty()) return;
    auto& cache = UserHeaderCache::instance();
    auto image = cache.getImageCache(downloadFile_);
    if (!image) {
        image = platform::graphics::ImageIO::decodeFile(downloadFile_, 1);
        if (!image) return;
        cache.addImageCache(downloadFile_, image);
    }
    (isSelf_ ? selfImgView_ : targetImgView_)->setImage(image);
}

void IChatListViewCell::requestFinished(platform::FileDownload&) {
    TPV_LOG("download finished!");
    iconDownload_.reset();
    updateImage();
}

void IChatListViewCell::requestFailed(platform::FileDownload&, const std::string&) {
    iconDownload_.reset();
}

}  // namespace application
