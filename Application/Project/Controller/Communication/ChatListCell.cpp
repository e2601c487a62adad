/*
 * Lays out a conversation row for text, picture and voice messages with one set of views that
 * didCreate() makes. drawChat() leads: it resets the per-message state through takeMessage() when
 * the message is a different one, sizes the bubble, picks the side by sender and calls
 * layoutPicture() or layoutVoice(), either of which may start a download. The avatar comes last,
 * by a path of its own. Picture downloads are counted and shared between rows in one static
 * record, while voice tries are counted in the row.
 */
#include "Application/Project/Controller/Communication/ChatListCell.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Model/QMessageObject.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace application {

using platform::graphics::EdgeInsets;
using platform::graphics::Font;
using platform::graphics::ImagePtr;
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

bool startsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix compares as unequal, so no length check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isRemoteAddress(const std::string& address) {
    return startsWith(address, "http://") || startsWith(address, "https://");
}

// One file name and nothing more: it cannot reach outside the folder it is joined to.
bool isPlainFileName(const std::string& name) {
    // A lone dot needs its own test, as the search for ".." does not catch it. That search also
    // turns away harmless names such as "a..b.png". A zero byte is refused because a C string path
    // would end there.
    return !name.empty() && name != "." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::optional<std::string> pictureAddressOf(const vocen::VocenMessage& m) {
    // Only a QMessageObject carries a picture address, and an empty address counts as none.
    if (auto q = dynamic_cast<const datastore::QMessageObject*>(&m))
        if (q->imageUrl() && !q->imageUrl()->empty()) return q->imageUrl();
    return std::nullopt;
}

// Whether two messages are the same one: the conversation is read again from the store at each
// refresh, so the same message comes back as another object.
bool sameMessage(const vocen::VocenMessage& a, const vocen::VocenMessage& b) {
    // This also covers messages that are not QMessageObject, which can match in no other way.
    if (&a == &b) return true;
    auto q = dynamic_cast<const datastore::QMessageObject*>(&a);
    auto r = dynamic_cast<const datastore::QMessageObject*>(&b);
    if (!q || !r) return false;
    // All these fields must agree, so a message whose stored picture or voice address has changed
    // counts as a new one and the row starts afresh.
    return q->type() == r->type() && q->date() == r->date() && q->senderID() == r->senderID() &&
           q->receiverID() == r->receiverID() && q->text() == r->text() &&
           q->imageUrl() == r->imageUrl() && q->voiceUrl() == r->voiceUrl() &&
           q->videoUrl() == r->videoUrl();
}

// The picture's drawn size from its size in points, or from none (hw 60, hh 0).
Size pictureBox(const ImagePtr& image) {
    const double hw = image ? image->size().width / 2 : 60;
    const double hh = image ? image->size().height / 2 : 0;
    if (hh < 24) return Size(hw > 0 ? hh * 24 / hw : 0, 24);
    // A picture of 280 by 200 halves to 140 by 100 and, being wider than 70, is drawn 70 by 50.
    if (hw > 70) return Size(70, hh * 70 / hw);
    return Size(hw, hh);
}

// Downloads started per picture address in this run, and the one running per address.
struct PictureDownloads {
    // A finished download does not lower its count; only resetDownloadAttempts() clears the
    // counts.
    std::map<std::string, int> attempts;
    // Held weakly, so the record does not keep a download alive; an expired entry reads as not
    // running.
    std::map<std::string, std::weak_ptr<platform::FileDownload>> running;
};
// One record for the whole program, made at first use, so a new or reused row does not start
// counting from nothing. It has no lock, so its users must keep to one thread.
PictureDownloads& pictureDownloads() {
    static PictureDownloads downloads;
    return downloads;
}

}  // namespace

std::shared_ptr<ChatListCell> ChatListCell::create(
    const MessagePtr& message, const std::string& reuseIdentifier,
    std::weak_ptr<ECClickableElementDelegate> delegate, const std::string& selfId,
    std::int32_t row, const std::optional<datastore::UserBaseInfo>& userInfo) {
    auto cell = BaseTextBoardCell::make<ChatListCell>(reuseIdentifier, std::move(delegate), selfId,
                                                      row);
    cell->message_ = message;
    cell->setUserInfo(userInfo);
    // The cell is its own displayer: imageFetchDone() hands the small avatar to it and
    // saveDisplayedImage() writes the file. The link is weak, so the cell does not keep itself
    // alive.
    cell->imageDisplayerDelegate =
        std::static_pointer_cast<tpvlib::TpvImageDisplayerDelegate>(cell);
    cell->setBackgroundColor(UIColor::clear());
    return cell;
}

ChatListCell::ChatListCell(std::string reuseIdentifier,
                           std::weak_ptr<ECClickableElementDelegate> delegate, std::string selfId,
                           std::int32_t row)
    : IChatListViewCell(std::move(reuseIdentifier), delegate, std::move(selfId), row),
      clickDelegate_(delegate),
      rowIndex_(row) {}

ChatListCell::~ChatListCell() {
    // Only a download that the row still waits for is cancelled; takeMessage(), requestFinished()
    // and requestFailed() let go of the pointer, so a row that has moved on stops nothing.
    if (pictureDownload_) pictureDownload_->cancel();
}

// Makes the views once; drawChat() then fills, places, adds and removes them. None of them is put
// on the content view here, so they do not show before the first drawChat().
void ChatListCell::didCreate() {
    IChatListViewCell::didCreate();
    std::weak_ptr<ChatListCell> weak = std::static_pointer_cast<ChatListCell>(shared_from_this());

    dateLabel_ = UILabel::create();
    dateLabel_->setFont(Font::systemFont(11));
    dateLabel_->setBackgroundColor(UIColor::white(0.65));
    dateLabel_->setOpaque(true);
    dateLabel_->setTextColor(UIColor::whiteColor());
    dateLabel_->setTextAlignment(TextAlignment::Center);
    dateLabel_->layer().setCornerRadius(7);

    userNameLabel_ = UILabel::create();
    userNameLabel_->setFont(Font::systemFont(11));
    userNameLabel_->setBackgroundColor(UIColor::clear());
    userNameLabel_->setTextAlignment(TextAlignment::Center);

    bubbleLabel_ = UILabel::create();
    bubbleLabel_->setFont(Font::systemFont(16));
    bubbleLabel_->setTextColor(UIColor::fromHex("424242"));
    bubbleLabel_->setBackgroundColor(UIColor::clear());
    bubbleLabel_->setNumberOfLines(0);
    bubbleLabel_->setLineBreakMode(LineBreakMode::CharWrap);

    bubbleVoiceImage_ = UIImageView::create();
    bubbleImageView_ = UIImageView::create();
    popView_ = UIView::create();
    popView_->setBackgroundColor(UIColor::clear());

    // Both sides get an avatar view up front, because a reused row can change from the member's
    // own message to another sender's.
    auto avatar = [&](bool own) {
        auto view = UIImageView::create(platform::ui::imageNamed("chat_person_cell_default.png"));
        view->setContentMode(platform::graphics::ContentMode::ScaleAspectFill);
        view->layer().setCornerRadius(6);
        view->setClipsToBounds(true);
        view->setUserInteractionEnabled(true);
        if (!own) view->setBackgroundColor(UIColor::clear());
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(Rect(0, 4, kAvatar, kAvatar));
        button->layer().setCornerRadius(6);
        button->layer().setBorderColor(UIColor::white(0.5));
        button->setClipsToBounds(true);
        button->setShowsTouchWhenHighlighted(true);
        // The message bubble row's profile taps: the member's own with the member's user
        // type, the sender's without one (this conversation's screen ignores both).
        button->addTarget(
            weak,
            [weak, own](platform::ui::UIControl&) {
                auto self = weak.lock();
                // The message is read at the tap and not when the handler is made, since the row
                // may show another one by then.
                if (!self || !self->message_) return;
                auto d = self->clickDelegate_.lock();
                if (!d) return;
                auto& manager = AppManager::instance();
                if (own)
                    d->openProfile(manager.userId().value_or(""),
                                   std::optional<std::string>(manager.userType()));
                else
                    d->openProfile(self->message_->senderID().value_or(""), std::nullopt);
            },
            platform::ui::UIControlEventTouchUpInside);
        view->addSubview(button);
        return std::make_pair(view, button);
    };
    std::tie(selfImgView_, selfImageButton_) = avatar(true);
    std::tie(targetImgView_, targetImageButton_) = avatar(false);

    pictureView_ = UIImageView::create(platform::ui::imageNamed("newsDefaultImage.png"));
    bubbleImageBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    bubbleImageBtn_->addTarget(
        weak,
        [weak](platform::ui::UIControl&) {
            if (auto self = weak.lock()) self->imageButtonClicked();
        },
        platform::ui::UIControlEventTouchUpInside);

    bubbleBG_ = UIButton::buttonWithType(UIButtonType::Custom);
    // The row index travels in the button's tag, which layoutVoice() sets at each layout, so the
    // delegate gets the present row.
    bubbleBG_->addTarget(
        weak,
        [weak](platform::ui::UIControl& control) {
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->clickDelegate_.lock())
                d->voiceBtnClicked(static_cast<std::int32_t>(control.tag()));
        },
        platform::ui::UIControlEventTouchUpInside);
    secbubbleLabel_ = UILabel::create();
    secbubbleLabel_->setFont(Font::systemFont(15));
    secbubbleLabel_->setBackgroundColor(UIColor::clear());
    isListenImage_ = UILabel::create();
    isListenImage_->setBackgroundColor(
        UIColor::pattern(platform::ui::imageNamed("unplay.png")));

    // The copy trigger over a text bubble: the message bubble row's copy tip.
    popViewBut_ = UIButton::buttonWithType(UIButtonType::Custom);
    popViewBut_->layer().setCornerRadius(6);
    popViewBut_->setClipsToBounds(true);
    // The handler is stored in the button itself, so it holds the button weakly; a strong pointer
    // would form a cycle.
    std::weak_ptr<UIButton> trigger = popViewBut_;
    popViewBut_->addTarget(
        weak,
        [weak, trigger](platform::ui::UIControl&) {
            auto self = weak.lock();
            auto sender = trigger.lock();
            if (self && sender) self->doPopView(sender);
        },
        platform::ui::UIControlEventTouchUpInside);
}

// When either id is missing the message counts as the other side's.
bool ChatListCell::isOwnMessage(const vocen::VocenMessage& m) {
    const auto& me = AppManager::instance().userId();
    return me && m.senderID() && *m.senderID() == *me;
}

bool ChatListCell::isSelf() const { return message_ && isOwnMessage(*message_); }

// Turns the picture address into a local path and, for a web address, also the address to fetch it
// from. No result means that the message has no usable picture, and then nothing is read or
// downloaded.
std::optional<ChatListCell::PictureSource> ChatListCell::pictureSourceOf(
    const vocen::VocenMessage& m) {
    const auto address = pictureAddressOf(m);
    if (!address) return std::nullopt;
    if (isRemoteAddress(*address)) {
        auto local = CommonMethod::getLocalDownloadFileName(platform::Value(*address), "");
        if (!local) return std::nullopt;
        return PictureSource{*local, *address};
    }
    // A bare name is one of the member's own pictures; a customer never names a local file.
    if (!isOwnMessage(m) || !isPlainFileName(*address)) return std::nullopt;
    // There is no remote address in this case, so when the file is missing layoutPicture() starts
    // no download and shows the placeholder.
    return PictureSource{CommonMethod::getLocalImageFolder() + "/" + *address, std::nullopt};
}

// Reads only what is on the device and starts no download. A message without a usable picture and
// a file that is not there both give null.
ImagePtr ChatListCell::localPicture(const vocen::VocenMessage& m) {
    auto source = pictureSourceOf(m);
    if (!source || !CommonMethod::isExist(source->localPath)) return nullptr;
    return platform::graphics::ImageIO::decodeFile(source->localPath, 1);
}

// Nothing is cancelled here. A download still under way is merely forgotten:
// isDownloadingPicture() answers false for it, and the next row to ask for that address counts a
// new attempt.
void ChatListCell::resetDownloadAttempts() {
    pictureDownloads().attempts.clear();
    pictureDownloads().running.clear();
}

bool ChatListCell::isDownloadingPicture(const std::string& url) {
    auto& running = pictureDownloads().running;
    // Looked up with find(), as the index operator would leave an empty entry behind for each
    // address asked about.
    auto found = running.find(url);
    if (found == running.end()) return false;
    auto download = found->second.lock();
    return download && download->isRunning();
}

double ChatListCell::calculateHeightForMsg(const vocen::VocenMessage& m) {
    switch (m.type()) {
        case vocen::VocenMessage::kTypeBigImage: {
            // Only a picture already on the device counts; the row downloads a missing one.
            const ImagePtr image = localPicture(m);
            // Follows the height steps of pictureBox(), and the two must stay in step. A picture
            // of 280 by 200 gives 50, so the row is 86 high; with no picture on the device it is
            // 24 + 36 = 60.
            const double hw = image ? image->size().width / 2 : 60;
            const double hh = image ? image->size().height / 2 : 0;
            const double inner = hh < 24 ? 24 : (hw > 70 ? hh * 70 / hw : hh);
            return inner + 36;
        }
        case vocen::VocenMessage::kTypeText: {
            auto text = getMsgText(m);
            if (!text) return 60;
            const double t = tpvlib::TpvCommonUtils::sizeForText(text, Font::systemFont(15),
                                                                 Size(180, 1000),
                                                                 LineBreakMode::WordWrap)
                                 .height;
            // A text 20 high gives 30, which is under 34, so the row keeps the least height of 60;
            // one 58 high gives 94. At 24 both branches come to 60, so the height does not jump.
            return t + 10 < 34 ? 60 : t + 36;
        }
        default:
            // A voice row needs no measuring, since drawChat() gives its content a fixed size of
            // 60 by 30.
            return 60;
    }
}

// Clears what belongs to the last message: the loaded picture, the played state and the voice
// tries. drawChat() calls it only for a different message, so drawing the same one again keeps a
// loaded picture and does not renew the tries.
void ChatListCell::takeMessage(const MessagePtr& message) {
    drawnMessage_ = message;
    message_ = message;
    image_.reset();
    // A download still running for the last message's picture goes on for whoever joined it;
    // this row no longer waits for it.
    pictureDownload_.reset();
    pictureView_->setImage(platform::ui::imageNamed("newsDefaultImage.png"));
    played_ = playedStateOf(message);
    voiceAttempts_ = 0;
    voiceDownloading_ = false;
    secbubbleLabel_->setText("");
}

void ChatListCell::drawChat(const MessagePtr& message, std::int32_t row, bool showTime) {
    if (!message) return;
    // When the object drawn last no longer exists there is nothing to compare with, and the
    // message is taken as new.
    auto drawn = drawnMessage_.lock();
    if (!drawn || !sameMessage(*drawn, *message)) takeMessage(message);
    // The newer object replaces the old one even for the same message, so the row goes on with
    // what was last read from the store.
    drawnMessage_ = message;
    message_ = message;
    rowIndex_ = row;
    const vocen::VocenMessage& m = *message;
    const bool own = isOwnMessage(m);
    auto content = contentView();
    // A content view that has no width yet is taken to be 320 points wide.
    const double W = content->frame().size.width > 0 ? content->frame().size.width : 320;
    popView_->setBackgroundColor(UIColor::clear());

    // Time header.
    const std::string time = CommonMethod::getFormatedTime(static_cast<double>(m.date()));
    dateLabel_->setText(time);
    const double timeWidth =
        tpvlib::TpvCommonUtils::sizeForText(time, dateLabel_->font()).width + 25;
    // Centred in the row: a text 75 wide makes a label of 100, which starts at 110 in a 320 point
    // row.
    dateLabel_->setFrame(Rect((W - timeWidth) / 2, 2, timeWidth, 14));
    if (showTime)
        content->addSubview(dateLabel_);
    else
        dateLabel_->removeFromSuperview();

    const bool isPicture = m.type() == vocen::VocenMessage::kTypeImage ||
                           m.type() == vocen::VocenMessage::kTypeBigImage;
    const bool isVoice = m.type() == vocen::VocenMessage::kTypeVoice;
    // Text is the fallback, so a message of any other type still shows whatever text it has.
    const bool isText = !isPicture && !isVoice;

    bubbleLabel_->setText(m.text().value_or(""));
    bubbleVoiceImage_->setImage(platform::ui::imageNamed(own ? "voice2_right" : "voice2_left"));
    bubbleVoiceImage_->setFrame(Rect(own ? 50 : 15, 22, 19, 25));

    // The size of the content, from which the bubble, the container and their offsets follow. For
    // a picture 70 by 70 is only a start, as layoutPicture() sets the bubble again from the real
    // picture.
    Size S;
    if (isPicture)
        S = Size(70, 70);
    else if (isVoice)
        S = Size(60, 30);
    else
        S = tpvlib::TpvCommonUtils::sizeForText(bubbleLabel_->text(), bubbleLabel_->font(),
                                                Size(180, 100000), LineBreakMode::CharWrap);
    bubbleLabel_->setFrame(isVoice ? Rect(25, 29, 65, 36)
                                   : Rect(25, 29, S.width + 5, S.height + 6));

    auto bubble = platform::ui::imageNamed(own ? "bubble0_normal.png" : "bubble0.png");
    // The caps keep the edges of the bubble picture from being stretched when the bubble grows
    // with its text.
    bubbleImageView_->setImage(bubble ? bubble->withCapInsets(EdgeInsets(17, 20, 17, 20))
                                      : nullptr);
    bubbleImageView_->setFrame(Rect(0, 12, S.width + 30, S.height + 15));

    // Sides.
    auto avatarView = own ? selfImgView_ : targetImgView_;
    (own ? targetImgView_ : selfImgView_)->removeFromSuperview();
    avatarView->setFrame(own ? Rect(W - 40, 19, kAvatar, kAvatar) : Rect(5, 19, kAvatar, kAvatar));
    content->addSubview(avatarView);
    popView_->setFrame(own ? Rect(W - 65 - S.width, 6, S.width + 40, S.height + 30)
                           : Rect(45, 6, S.width + 40, S.height + 30));
    if (!isVoice)
        bubbleLabel_->setFrame(own ? Rect(2, 12, S.width + 5, S.height + 6)
                                   : Rect(14, 14, S.width + 5, S.height + 6));
    userNameLabel_->setFrame(own ? Rect(W - 40, 52, 35, 24) : Rect(5, 54, 35, 24));
    userNameLabel_->setText(muserInfo_ ? muserInfo_->chName.value_or("") : std::string());
    content->addSubview(userNameLabel_);

    // The container holds only what this kind of message shows.
    for (const auto& v : std::initializer_list<std::shared_ptr<UIView>>{
             bubbleImageView_, bubbleLabel_, pictureView_, bubbleImageBtn_, bubbleBG_,
             secbubbleLabel_, bubbleVoiceImage_})
        v->removeFromSuperview();
    // These two sit on the content view and not in the container, so they are removed on their
    // own; layoutVoice() and the text branch below put them back where needed.
    isListenImage_->removeFromSuperview();
    popViewBut_->removeFromSuperview();
    // Goes in first, so that the text, picture or voice views added later lie above it.
    popView_->addSubview(bubbleImageView_);
    if (isText) popView_->addSubview(bubbleLabel_);

    if (isPicture) layoutPicture(own);
    if (isVoice) layoutVoice(own, S.height);
    content->addSubview(popView_);

    if (isText) {
        popViewBut_->setFrame(popView_->frame());
        popViewBut_->setTag(row);
        // Added after the container, so the trigger lies over the bubble and receives the touches.
        content->addSubview(popViewBut_);
        if (own) {
            Rect f = bubbleImageView_->frame();
            // In a 320 point row with text 100 wide the container starts at 155. The bubble is 130
            // wide, so moved left by 10 it ends at 275, 5 points before the avatar at 280.
            f.origin.x -= 10;
            bubbleImageView_->setFrame(f);
        }
    }

    // Avatar.
    const std::optional<std::string> portrait =
        muserInfo_ ? muserInfo_->portraitName : std::nullopt;
    auto local = portrait ? CommonMethod::convertURLToLocal(platform::Value(*portrait), "")
                          : std::nullopt;
    // Both paths become empty when there is no portrait, so drawAvatar() and saveDisplayedImage()
    // cannot use the last sender's file.
    localImageURL_ = local ? CommonMethod::getLocalImageFolder() + "/" + *local : std::string();
    localThumbImageURL_ = localImageURL_.empty() ? std::string() : localImageURL_ + "thumb";
    // Another sender's face does not stay while this sender's picture is on its way.
    std::string& shownAvatar = own ? selfAvatarShown_ : targetAvatarShown_;
    // Each side remembers the address it last showed, so a redraw for the same portrait does not
    // flash the stock picture.
    if (shownAvatar != portrait.value_or("")) {
        avatarView->setImage(platform::ui::imageNamed("chat_person_cell_default.png"));
        shownAvatar = portrait.value_or("");
    }
    drawAvatar(portrait);
}

void ChatListCell::layoutPicture(bool own) {
    // A decoded picture is kept, so a redraw does not read the file again. When the file is
    // missing a download starts and this pass shows the placeholder; the delegate hears of the end
    // through requestFinished().
    if (!image_) {
        if (auto source = pictureSourceOf(*message_)) {
            if (CommonMethod::isExist(source->localPath))
                image_ = platform::graphics::ImageIO::decodeFile(source->localPath, 1);
            else if (source->remoteURL)
                startPictureDownload(*source);
        }
    }
    const Size box = pictureBox(image_);
    Rect bubble = bubbleImageView_->frame();
    bubble = Rect(own ? 3 : bubble.origin.x, 12, box.width + 18, box.height + 15);
    bubbleImageView_->setFrame(bubble);
    // The width test guards the division in the scale factor: a 280 wide picture drawn 70 wide is
    // scaled by 0.25.
    if (image_ && image_->size().width > 0) {
        if (auto scaled = CommonMethod::scaleImage(image_, box.width / image_->size().width))
            pictureView_->setImage(scaled);
        else
            pictureView_->setImage(image_);
    } else {
        pictureView_->setImage(platform::ui::imageNamed("newsDefaultImage.png"));
    }
    pictureView_->setFrame(Rect(10, 19, box.width, box.height));
    popView_->addSubview(pictureView_);
    // The tap button covers the whole bubble and not just the picture, and it is added last so
    // that it lies on top.
    bubbleImageBtn_->setFrame(bubble);
    bubbleImageBtn_->setTag(rowIndex_);
    popView_->addSubview(bubbleImageBtn_);
}

void ChatListCell::layoutVoice(bool own, double contentHeight) {
    bubbleBG_->setFrame(Rect(10, 10, 50, contentHeight + 26));
    bubbleBG_->setTag(rowIndex_);
    auto voice = message_->voiceObject();
    // A voice object with a resource path needs no fetch. A message with no voice object also
    // takes the other branch, where startVoiceDownloadIfNeeded() turns it away.
    if (voice && voice->resPath()) {
        bubbleBG_->setTitle(std::string(), platform::ui::UIControlStateNormal);
        bubbleBG_->setTitleColor(UIColor::black(), platform::ui::UIControlStateNormal);
        bubbleVoiceImage_->setHidden(false);
    } else {
        startVoiceDownloadIfNeeded();
    }
    secbubbleLabel_->setText(voiceLengthText(*message_));
    Rect bubble = bubbleImageView_->frame();
    // The bubble shrinks from 90 to 65 points. An own one also moves right by 15 and spans 15 to
    // 80 in its container, which starts at 195 in a 320 point row, so it ends at 275, just before
    // the avatar.
    bubble.size.width -= 25;
    if (own) bubble.origin.x += 15;
    bubbleImageView_->setFrame(bubble);
    const double bx = std::trunc(bubble.origin.x);
    // The length stands on the side away from the avatar: at 15 - 23 = -8 for an own message and
    // at 65 + 13 = 78 for the other side.
    secbubbleLabel_->setFrame(own ? Rect(bx - 23, 20, 50, 25)
                                  : Rect(std::trunc(bubble.origin.x + bubble.size.width) + 13, 20,
                                         50, 25));
    popView_->addSubview(bubbleBG_);
    popView_->addSubview(secbubbleLabel_);
    popView_->addSubview(bubbleVoiceImage_);
    // The member's own messages carry no unplayed mark.
    if (!own && !played_) {
        const Rect l = secbubbleLabel_->frame();
        // The label's frame is in the container's coordinates, but the mark goes on the content
        // view, where 78 + 50 + 35 puts it at x 163.
        isListenImage_->setFrame(Rect(l.origin.x + l.size.width + 35, l.origin.y + 14, 14, 15));
        contentView()->addSubview(isListenImage_);
    }
}

void ChatListCell::startVoiceDownloadIfNeeded() {
    // Only a voice message that carries its media can be fetched; once at a time, and a few
    // times at most.
    if (!message_->voiceObject() || voiceDownloading_ || voiceAttempts_ >= kMaxDownloadAttempts)
        return;
    // Counted before the call, so a start that is refused uses up a try as well.
    ++voiceAttempts_;
    // When the start is refused the flag stays false, and the next layout may try again within the
    // limit.
    voiceDownloading_ = vocen::VocenAPI::downloadRes(
        message_, getVoiceCachePath(*message_),
        std::static_pointer_cast<ChatListCell>(shared_from_this()));
}

void ChatListCell::onProgressUpdate(const MessagePtr& message, float percent) {
    // The end of a download for a message the row no longer shows changes nothing here.
    if (!message || message != message_) return;
    // The share runs from 0 to 1 and the fraction is cut off: 0.456 shows as "45%". Only a full
    // 100 counts as the end.
    const int whole = static_cast<int>(percent * 100);
    if (whole < 100) {
        secbubbleLabel_->setText(std::to_string(whole) + "%");
        return;
    }
    // Clears the way for another start, and the voice length takes the place of the percentage.
    voiceDownloading_ = false;
    secbubbleLabel_->setText(voiceLengthText(*message));
}

void ChatListCell::prepareForReuse() {
    IChatListViewCell::prepareForReuse();
    // What the row shows goes; what belongs to its message (the loaded picture, the played
    // state, the download tries) stays until a layout for another message.
    userNameLabel_->setText("");
    secbubbleLabel_->setText("");
    isListenImage_->setText("");
    isListenImage_->removeFromSuperview();
    bubbleVoiceImage_->setImage(nullptr);
    bubbleLabel_->setText("");
    // Only the view goes back to the placeholder; image_ still has the picture, and
    // layoutPicture() puts it back for the same message.
    pictureView_->setImage(platform::ui::imageNamed("newsDefaultImage.png"));
}

void ChatListCell::setPlayedIcon() {
    // Keeps the mark away when this message is laid out again; playedStateOf() is asked only when
    // takeMessage() takes another one.
    played_ = true;
    notePlayed(message_);
    isListenImage_->removeFromSuperview();
}

// The source must have a remote address, which layoutPicture() checks before it calls.
void ChatListCell::startPictureDownload(const PictureSource& source) {
    auto& downloads = pictureDownloads();
    const std::string& url = *source.remoteURL;
    // The completion callback captures this pointer, so the row lives at least as long as the
    // callback is kept.
    auto self = std::static_pointer_cast<ChatListCell>(shared_from_this());
    if (pictureDownload_ && pictureDownload_->isRunning()) return;
    // Joining a running download costs no attempt; only a fresh start is counted against
    // kMaxPictureAttempts.
    auto running = downloads.running[url].lock();
    if (!running || !running->isRunning()) {
        if (downloads.attempts[url] >= kMaxPictureAttempts) return;
        ++downloads.attempts[url];
    }
    // A download of the same file that is running already is joined, not repeated.
    pictureDownload_ = CommonMethod::loadImageWithURL(url, self, source.localPath, [self] {
        // Reads the picture of the message that the row holds when the download ends, which need
        // not be the one it was started for.
        self->image_ = localPicture(*self->message_);
    });
    // Recorded so that other rows with the same address can join. Without a download object
    // nothing is recorded, but the attempt stays counted.
    if (pictureDownload_) downloads.running[url] = pictureDownload_;
}

void ChatListCell::requestFinished(platform::FileDownload& download) {
    TPV_LOG("download finished! URL: %s", download.url().c_str());
    // Only the download that the row waits for now is let go; the end of an earlier one leaves a
    // newer one in place.
    if (pictureDownload_.get() == &download) pictureDownload_.reset();
    // The delegate is told whichever download has ended, provided it says that it answers this
    // call.
    if (auto d = chatDelegate_.lock())
        if (d->answersDownloadFinished()) d->downloadFinished();
}

void ChatListCell::requestFailed(platform::FileDownload& download, const std::string&) {
    // The attempt stays counted, so later layouts can try again only until the limit is reached.
    if (pictureDownload_.get() == &download) pictureDownload_.reset();
}

void ChatListCell::imageButtonClicked() {
    if (!message_) return;
    // The picture is read from its file at the tap. When the file is not there the delegate is
    // still called, with null.
    ImagePtr picture = localPicture(*message_);
    if (auto d = chatDelegate_.lock()) d->openImage(picture);
}

// ---- Avatar ----

void ChatListCell::drawAvatar(const std::optional<std::string>& url) {
    avatarURL_ = url.value_or("");
    // The side follows from message_, so drawChat() must have set the message before this runs.
    if (avatarURL_.empty()) {
        (isSelf() ? selfImgView_ : targetImgView_)
            ->setImage(platform::ui::imageNamed("chat_person_cell_default.png"));
        return;
    }
    // A saved thumbnail spares the fetch; imageFetchDone() makes one the first time the portrait
    // arrives.
    if (!localThumbImageURL_.empty() && CommonMethod::isExist(localThumbImageURL_))
        fetchImageFromLocal(localThumbImageURL_);
    else
        fetchImage({avatarURL_}, true);
}

void ChatListCell::fetchImageFromLocal(const std::string& path) {
    if (auto displayer = imageDisplayerDelegate.lock()) displayer->registerImageUrl(path);
    // The file read is localThumbImageURL_ and not path; drawAvatar(), the caller here, passes
    // that same path.
    if (CommonMethod::isExist(localThumbImageURL_))
        if (auto image = platform::graphics::ImageIO::decodeFile(localThumbImageURL_, 1))
            (isSelf() ? selfImgView_ : targetImgView_)->setImage(image);
}

// The avatar stays as it was until a picture comes.
void ChatListCell::imageFetchStarted(const std::string&) {}

void ChatListCell::imageFetchDone(const ImagePtr& image, const std::string& url) {
    // A late answer for an address that the cell no longer shows must not replace the present
    // sender's face.
    if (!image || !currentUrlMatchCell(url)) return;
    auto view = isSelf() ? selfImgView_ : targetImgView_;
    auto shown = tpvlib::TpvCommonUtils::cutCenterPartImage(image, view->frame().size);
    // When the cut gives nothing the whole picture is shown instead.
    view->setImage(shown ? shown : image);
    // With the displayer that create() sets, this ends in saveDisplayedImage() below, and the next
    // drawAvatar() finds the 35 by 35 file.
    if (auto displayer = imageDisplayerDelegate.lock())
        displayer->saveDisplayedImage(
            tpvlib::TpvCommonUtils::cutMiddlePartImage(shown ? shown : image, 35, 35));
}

// Shows the picture as imageFetchDone() does, but saves no thumbnail.
void ChatListCell::imageFetchFromeCacheDone(const ImagePtr& image, const std::string& url) {
    if (!image || !currentUrlMatchCell(url)) return;
    auto view = isSelf() ? selfImgView_ : targetImgView_;
    auto shown = tpvlib::TpvCommonUtils::cutCenterPartImage(image, view->frame().size);
    view->setImage(shown ? shown : image);
}

// A failed avatar leaves the avatar view as it was.
void ChatListCell::imageFetchFailed(const std::optional<platform::URLError>&, const std::string&) {}

// Has nothing to do, as the row acts as its own displayer and already knows the path.
void ChatListCell::registerImageUrl(const std::string&) {}

void ChatListCell::saveDisplayedImage(const ImagePtr& image) {
    // The path is that of the sender now shown; it is empty without a portrait, and then nothing
    // is written.
    if (image && !localThumbImageURL_.empty())
        CommonMethod::writeImage(image, localThumbImageURL_);
}

}  // namespace application
