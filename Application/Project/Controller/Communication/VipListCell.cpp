/*
 * Fills one row of the customer conversation list with the head image, name, last message preview,
 * time and unread badge. create() builds the controls and then the badge, and updateCellInfo()
 * fills the row for one customer. The head image is drawn from a local file when it exists;
 * otherwise a download is started, and its end leads back to updateImage(). Both paths share
 * imageFile_, which names the file of the customer shown now. A tap hands the stored customer and
 * count to the list delegate.
 */
#include "Application/Project/Controller/Communication/VipListCell.h"

#include "Application/Block/FrameworkElements/Widgets/BadgeView.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Model/QMessageObject.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace application {

using platform::ui::Rect;
using platform::ui::UIColor;

namespace {

bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

std::shared_ptr<VipListCell> VipListCell::create(const std::string& reuseIdentifier,
                                                 double width) {
    // The order matters: addBadge() reads the avatar's frame, so initControls() has to come first.
    // updateMessageCount() in turn uses badge_ without a null check.
    auto cell = std::make_shared<VipListCell>(reuseIdentifier, width);
    cell->initControls(width);
    cell->addBadge();
    return cell;
}

VipListCell::VipListCell(std::string reuseIdentifier, double width)
    : CommunicationListViewCell(std::move(reuseIdentifier), width) {}

VipListCell::~VipListCell() {
    if (headDownload_) headDownload_->cancel();
}

// Centres a 10 by 10 badge on the avatar's top right corner: an avatar at (10, 8) and 40 wide has
// that corner at (50, 8), so the badge starts at (45, 3).
void VipListCell::addBadge() {
    const Rect avatar = avataImageView()->frame();
    badge_ = BadgeView::create(
        Rect(avatar.origin.x + avatar.size.width - 5, avatar.origin.y - 5, 10, 10),
        UIColor::fromRGB8(255, 0, 0), platform::graphics::Font::systemFont(9));
    badge_->setHidden(true);
    contentView()->addSubview(badge_);
    contentView()->bringSubviewToFront(badge_);
}

// updateCellInfo() sets the time only for a date above 0 and the picture only once a file decodes,
// so without this reset a reused row could keep those of the previous customer.
void VipListCell::prepareForReuse() {
    CommunicationListViewCell::prepareForReuse();
    titleLabel()->setText("");
    dateLabel()->setText("");
    lastSpeakMemberNameLabel()->setText("");
    avataImageView()->setImage(platform::ui::imageNamed("chat_group_cell_default.png"));
}

void VipListCell::updateCellInfo(const datastore::VipObject& vip,
                                 const std::shared_ptr<vocen::VocenMessage>& lastMessage) {
    vObject_ = vip;
    newMessageButton()->setHidden(true);
    newMessageLabel()->setHidden(true);

    // Head image: only a web address is fetched, into the image folder.
    const std::string url = vip.headImageUrl.value_or("");
    // Anything but a web address leaves imageFile_ empty, which skips the download and makes
    // updateImage() return at once.
    auto file = isWebAddress(url) ? CommonMethod::getLocalDownloadFileName(platform::Value(url), "")
                                  : std::nullopt;
    imageFile_ = file.value_or("");
    if (!imageFile_.empty()) {
        // Attempts are counted per address, so a new address starts again from 0 while repeated
        // updates with the same one use up the limit.
        if (attemptsUrl_ != url) {
            attemptsUrl_ = url;
            headAttempts_ = 0;
        }
        const bool running = headDownload_ && headDownload_->isRunning();
        if (CommonMethod::isExist(imageFile_)) {
            updateImage();
        } else if (!running && headAttempts_ < kMaxHeadImageAttempts) {
            ++headAttempts_;
            // The callback holds the cell weakly, so a pending download does not keep it alive and
            // a late result is dropped.
            std::weak_ptr<VipListCell> weak = sharedAs<VipListCell>();
            headDownload_ = CommonMethod::loadImageWithURL(url, weak, imageFile_, [weak] {
                if (auto self = weak.lock()) self->updateImage();
            });
        }
    }

    vipId_ = vip.vipId.value_or("");
    titleLabel()->setText(vip.vipName.value_or(""));

    // Text wins over a picture, and voice is what remains: "Hi" shows as "Hi", while empty text
    // with an image address shows "[图片]".
    std::string preview = "[语音]";
    if (lastMessage) {
        auto q = std::dynamic_pointer_cast<datastore::QMessageObject>(lastMessage);
        if (lastMessage->text() && !lastMessage->text()->empty())
            preview = *lastMessage->text();
        else if (q && q->imageUrl() && !q->imageUrl()->empty())
            preview = "[图片]";
        if (lastMessage->date() > 0)
            dateLabel()->setText(CommonMethod::getFormatedTime(lastMessage->date()));
    }
    lastSpeakMemberNameLabel()->setText(preview);

    Rect p = lastSpeakMemberNameLabel()->frame();
    const Rect t = titleLabel()->frame();
    p.origin.y = t.origin.y + t.size.height;
    lastSpeakMemberNameLabel()->setFrame(p);

    // The time as the row was built stands above the row's top, which cuts it off: it comes
    // down onto the name's line, its bottom on the name's bottom, as on the group rows.
    Rect d = dateLabel()->frame();
    // With the name at y 10 and 20 high, a time label 14 high moves to y 16, so both end at 30. A
    // label already at 0 or below is left alone, so later updates do not move it again.
    if (d.origin.y < 0) {
        d.origin.y = t.origin.y + t.size.height - d.size.height;
        dateLabel()->setFrame(d);
    }
}

// Reads the current imageFile_, not the file of the download that ended, so a late finish cannot
// draw another customer's picture. A missing or undecodable file leaves the present image. The
// picture is drawn at twice the view's size, 80 by 80 for a 40 by 40 avatar.
void VipListCell::updateImage() {
    if (imageFile_.empty() || !CommonMethod::isExist(imageFile_)) return;
    auto image = platform::graphics::ImageIO::decodeFile(imageFile_, 1);
    if (!image) return;
    const Rect a = avataImageView()->frame();
    if (auto drawn = CommonMethod::drawImageToRect(
            image, platform::graphics::Rect(0, 0, a.size.width * 2, a.size.height * 2)))
        avataImageView()->setImage(drawn);
}

void VipListCell::updateMessageCount(std::int32_t count) {
    if (count < 1) {
        badge_->setHidden(true);
        return;
    }
    count_ = count;
    badge_->setHidden(false);
    badge_->setNumberWithTitle(std::to_string(count));
}

// Passes the customer from the last updateCellInfo() call, and does nothing once the delegate is
// gone.
void VipListCell::startToChat() {
    if (auto d = listDelegate_.lock()) d->startToChat(*this, vObject_, count_);
}

void VipListCell::requestFinished(platform::FileDownload&) {
    TPV_LOG("download finished!");
    headDownload_.reset();
    updateImage();
}

// Starts no retry itself; the next updateCellInfo() may do so while attempts for the address
// remain.
void VipListCell::requestFailed(platform::FileDownload& download, const std::string& reason) {
    TPV_LOG("head image download failed: %s (%s)", download.url().c_str(), reason.c_str());
    headDownload_.reset();
}

}  // namespace application
