/*
 * Fills a chat row from one message and sizes the bubble to fit it. initWithMessage makes the row,
 * loadContentView sets the stretchable bubble background, and setCellInfo then branches on the
 * message type: 1 and 2 are pictures, 3 is voice, 0 is text. calculateHeightForMsg works out a row
 * height without a row, so its arithmetic has to stay in step with the bubble sizes in
 * setCellInfo. Both go through getMsgText and pictureOf, so what is measured is also what is
 * shown.
 */
#include "Application/Project/Controller/Communication/VocenBubbleCell.h"

#include <algorithm>

#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::UIColor;
using platform::ui::UIFont;

namespace {

// This equals the smallest text bubble, 34, plus the 26 that setCellInfo adds around a bubble.
constexpr double kMinRowHeight = 60;

bool isPicture(std::int32_t type) { return type == 1 || type == 2; }

// Measures the text with its private prefix, since the prefix can push the text onto another line.
// Width is limited to 185 and height to 1000.
Size measuredText(const vocen::VocenMessage& message) {
    return tpvlib::TpvCommonUtils::sizeForText(VocenBubbleCell::getMsgText(message),
                                               UIFont::systemFont(14),
                                               Size(VocenBubbleCell::kTextWidth, 1000),
                                               platform::graphics::LineBreakMode::WordWrap);
}

// The picture's size inside the bubble.
Size innerPictureSize(const platform::ui::UIImagePtr& picture) {
    if (!picture) return Size(0, 24);
    const Size size = picture->size();
    // Pictures are shown at half size and then limited to a width of 170: 400 x 300 becomes 200 x
    // 150 and ends as 170 x 127.5.
    const double hw = size.width / 2, hh = size.height / 2;
    // A width of zero has to leave here, because the lines below divide by it.
    if (hw <= 0) return Size(0, 24);
    if (hh < 24) return Size(hh * 24 / hw, 24);
    if (hw <= VocenBubbleCell::kMaxPictureWidth) return Size(hw, hh);
    return Size(VocenBubbleCell::kMaxPictureWidth, hh * VocenBubbleCell::kMaxPictureWidth / hw);
}

}  // namespace

std::shared_ptr<VocenBubbleCell> VocenBubbleCell::initWithMessage(const MessagePtr& message,
                                                                  const std::string& reuseIdentifier,
                                                                  Outlets outlets) {
    // The row is only made when the designed layout brought its content view.
    if (!outlets.customContentView) return nullptr;
    auto cell = std::make_shared<VocenBubbleCell>(reuseIdentifier, std::move(outlets));
    // A null message still gives a row with its bubble background, but setCellInfo is skipped, so
    // the outlets keep what the layout put in them.
    cell->loadContentView(message ? message->type() : 0);
    if (message) cell->setCellInfo(message);
    return cell;
}

VocenBubbleCell::VocenBubbleCell(std::string reuseIdentifier, Outlets outlets)
    : UITableViewCell(platform::ui::UITableViewCellStyle::Default, std::move(reuseIdentifier)),
      outlets_(std::move(outlets)) {}

void VocenBubbleCell::loadContentView(std::int32_t) {
    if (!outlets_.bubbleBG) return;
    auto image = platform::ui::imageNamed("TextBubbleLeft");
    if (image) {
        // The insets leave a strip one unit wide and high to stretch, so the corners keep their
        // shape. An image of 40 x 50 gets 28 + 1 + 21 = 50 vertically and 13 + 1 + 26 = 40
        // horizontally. The max calls stop a smaller image from producing negative insets.
        const Size size = image->size();
        image = image->withCapInsets(platform::graphics::EdgeInsets{
            28, 13, std::max(size.height - 28 - 1, 0.0), std::max(size.width - 13 - 1, 0.0)});
    }
    outlets_.bubbleBG->setBackgroundImage(image, platform::ui::UIControlStateNormal);
}

// Public text is returned unchanged. A private "hi" becomes "[私][to:42]hi" when the logged-in user
// sent it to 42, and "[私]hi" when someone else sent it. The login id comes from VocenDataBase, so
// it must be set there before rows are measured or filled.
std::string VocenBubbleCell::getMsgText(const vocen::VocenMessage& message) {
    const std::string text = message.text().value_or("");
    if (!message.isPrivate()) return text;
    if (message.senderID().value_or("") == VocenDataBase::loginUserID())
        return "[私][to:" + message.receiverID().value_or("") + "]" + text;
    return "[私]" + text;
}

platform::ui::UIImagePtr VocenBubbleCell::pictureOf(const vocen::VocenMessage& message) {
    auto picture = message.imageObject();
    if (!picture) return nullptr;
    if (picture->resPath()) {
        // A file that is there but cannot be decoded does not end the search; the thumbnail is
        // tried next.
        if (auto image = platform::graphics::ImageIO::decodeFile(*picture->resPath(), 1))
            return image;
    }
    if (picture->thumbData()) return platform::graphics::ImageIO::decode(*picture->thumbData());
    return nullptr;
}

double VocenBubbleCell::calculateHeightForMsg(const vocen::VocenMessage& message) {
    if (isPicture(message.type())) {
        auto picture = pictureOf(message);
        if (!picture) return kMinRowHeight;
        const Size size = picture->size();
        const double hw = size.width / 2, hh = size.height / 2;
        if (hh < 24 || hw <= 0) return kMinRowHeight;
        // The 36 is the bubble's 10 plus the row's 26. A 400 x 300 picture gives 127.5 + 36 =
        // 163.5. The minimum is no floor here: 1000 x 60 halves to 500 x 30, scales to a height of
        // 10.2 and gives 46.2, the same as setCellInfo.
        return (hw > kMaxPictureWidth ? hh * kMaxPictureWidth / hw : hh) + 36;
    }
    if (message.type() == 0) {
        if (!message.text()) return kMinRowHeight;
        const double h = measuredText(message).height;
        // Matches the bubble's minimum of 34: a text height of 17 gives 27, so the row is 60,
        // while 51 gives 87, which is the bubble's 61 plus 26.
        return h + 10 < 34 ? kMinRowHeight : h + 36;
    }
    return kMinRowHeight;
}

void VocenBubbleCell::setCellInfo(const MessagePtr& message) {
    if (!message) return;
    auto content = contentView();
    // The loop runs over a copy because removeFromSuperview changes the list of subviews. The
    // designed content view survives its removal since outlets_ still holds it, and it is added
    // again below.
    for (const auto& view : std::vector(content->subviews())) view->removeFromSuperview();
    if (outlets_.nickLabel) outlets_.nickLabel->setText(message->senderID().value_or(""));
    auto& bubble = outlets_.bubbleView;

    if (isPicture(message->type())) {
        if (outlets_.infoLabel) outlets_.infoLabel->setHidden(true);
        auto picture = pictureOf(*message);
        const Size inner = innerPictureSize(picture);
        if (bubble) {
            const Rect b = bubble->frame();
            bubble->setFrame(Rect(b.origin.x, b.origin.y, inner.width + 75, inner.height + 10));
        }
        if (outlets_.contentImageView) {
            const Rect f = outlets_.contentImageView->frame();
            outlets_.contentImageView->setImage(picture);
            outlets_.contentImageView->setFrame(Rect(f.origin.x, f.origin.y, inner.width,
                                                     inner.height));
        }
    } else if (message->type() == 3) {
        auto voice = message->voiceObject();
        // The duration is divided by 1000 in whole numbers and kept between 1 and 60: 2500 shows
        // as 2, 400 as 1 and 90000 as 60. A message without a voice object counts as 1. The bubble
        // is therefore 101 to 160 wide.
        const int seconds = std::clamp((voice ? voice->duration() : 0) / 1000, 1, 60);
        if (bubble) {
            const Rect b = bubble->frame();
            bubble->setFrame(Rect(b.origin.x, b.origin.y, seconds + 100, b.size.height));
        }
        if (outlets_.infoLabel) outlets_.infoLabel->setText(std::to_string(seconds) + "''");
        const bool onDevice = voice && voice->resPath();
        if (outlets_.bubbleBG) {
            // The title is set in both cases, so a row filled again once the recording is on the
            // device loses its download prompt.
            outlets_.bubbleBG->setTitle(std::string(onDevice ? "" : "   点击下载"),
                                        platform::ui::UIControlStateNormal);
            if (!onDevice) outlets_.bubbleBG->titleLabel()->setFont(UIFont::systemFont(10));
        }
        if (outlets_.contentVoiceView) outlets_.contentVoiceView->setHidden(!onDevice);
    } else if (message->type() == 0) {
        const Size measured = measuredText(*message);
        if (bubble) {
            const Rect b = bubble->frame();
            bubble->setFrame(Rect(b.origin.x, b.origin.y, measured.width + 30,
                                  std::max(measured.height + 10, 34.0)));
        }
        if (outlets_.contentLabel) {
            outlets_.contentLabel->setText(message->text().value_or(""));
            if (message->isPrivate()) {
                outlets_.contentLabel->setTextColor(UIColor(1, 0, 1, 1));
                // Replaces the plain text set just above with the prefixed form that measuredText
                // used for the bubble.
                outlets_.contentLabel->setText(getMsgText(*message));
            }
        }
    }

    type_ = message->type();
    content->addSubview(outlets_.customContentView);
    // Read only after the branches above have resized the bubble. For a voice message the bubble
    // keeps the height it had, and without a bubble the row is just 26 high.
    const double height = (bubble ? bubble->frame().size.height : 0) + 26;
    Rect row = frame();
    setFrame(Rect(row.origin.x, row.origin.y, kRowWidth, height));
    const Rect c = outlets_.customContentView->frame();
    outlets_.customContentView->setFrame(Rect(c.origin.x, c.origin.y, kRowWidth, height));
}

}  // namespace application
