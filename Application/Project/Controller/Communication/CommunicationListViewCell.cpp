/*
 * Builds and fills one fixed-height row of the group list and fetches its icon. After create() has
 * made the views, updateData copies a group and its newest message into them, places the parts
 * from their measured sizes, picks the icon's address and asks for a layout pass. layoutSubviews
 * then starts the icon load: a file already on disk is drawn, otherwise a download runs whose end
 * leads to updateImage. These icon steps share the address, the file path, the attempt count and
 * the shown flag. Taps go out through a weakly held delegate.
 */
#include "Application/Project/Controller/Communication/CommunicationListViewCell.h"

#include <cmath>
#include <filesystem>

#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/FileUtils.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using platform::graphics::Font;
using platform::graphics::LineBreakMode;
using platform::graphics::TextAlignment;
using platform::ui::Rect;
using platform::ui::UIButton;
using platform::ui::UIColor;
using platform::ui::UIImageView;
using platform::ui::UILabel;

namespace {

constexpr double kIcon = 45;
// The least room left between the name (or its member count) and the time's text.
constexpr double kTimeGap = 4;
constexpr const char* kHttp = "http://";

platform::ui::UIImagePtr iconImage(const char* name) {
    return CommonMethod::drawImageToRect(platform::ui::imageNamed(name),
                                         platform::graphics::Rect(0, 0, kIcon, kIcon));
}

// With a start position of 0, rfind can match only at the very beginning, so this is a prefix
// test. An empty text gives false.
bool isHttpAddress(const std::string& text) { return text.rfind(kHttp, 0) == 0; }

std::shared_ptr<UILabel> label(const Rect& frame, double size, const char* hex) {
    auto l = UILabel::create();
    l->setFrame(frame);
    l->setFont(Font::systemFont(size));
    l->setTextColor(UIColor::fromHex(hex));
    l->setBackgroundColor(UIColor::clear());
    l->setNumberOfLines(1);
    return l;
}

}  // namespace

// Two steps are needed: initControls takes a weak pointer to the row through sharedAs, which needs
// a shared_ptr that already owns the object, so the constructor cannot do it. Until initControls
// has run, the view pointers are null and the update methods would dereference them.
std::shared_ptr<CommunicationListViewCell> CommunicationListViewCell::create(
    const std::string& reuseIdentifier, double width) {
    auto cell = std::make_shared<CommunicationListViewCell>(reuseIdentifier, width);
    cell->initControls(width);
    return cell;
}

CommunicationListViewCell::CommunicationListViewCell(std::string reuseIdentifier, double width)
    : UITableViewCell(platform::ui::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setFrame(Rect(0, 0, width, kRowHeight));
}

CommunicationListViewCell::~CommunicationListViewCell() {
    if (download_) download_->cancel();
}

void CommunicationListViewCell::initControls(double width) {
    avatar_ = UIImageView::create(iconImage("chat_group_cell_default.png"));
    avatar_->setFrame(Rect(9, 9, kIcon, kIcon));
    // A UIKit image view ignores touches by default; without this the icon's own tap recogniser
    // would get none.
    avatar_->setUserInteractionEnabled(true);
    addSubview(avatar_);

    // Centred on (52, 9), close to the icon's top right corner at (54, 9). The count is a separate
    // label with the same frame, added later so that it lies on top.
    badge_ = std::make_shared<UIButton>(Rect(37, -6, 30, 30));
    badge_->setBackgroundImage(platform::ui::imageNamed("communication_group_cell_pop.png"),
                               platform::ui::UIControlStateNormal);
    badge_->setHidden(true);
    addSubview(badge_);
    badgeLabel_ = label(Rect(37, -6, 30, 30), 13, "ffffff");
    badgeLabel_->setTextAlignment(TextAlignment::Center);
    badgeLabel_->setHidden(true);
    addSubview(badgeLabel_);

    title_ = label(Rect(64, 6, width - 74 - 60, 25), 16, "111111");
    title_->setText("标题");
    addSubview(title_);

    date_ = label(Rect(width - 70, -6, 60, 20), 14, "999999");
    date_->setTextAlignment(TextAlignment::Right);
    addSubview(date_);

    preview_ = label(Rect(64, 34, width - 69, 20), 14, "999999");
    addSubview(preview_);

    check_ = UIImageView::create(platform::ui::imageNamed("communication_group_cell_check.png"));
    check_->setFrame(Rect(0, 0, 12, 14));
    check_->setHidden(true);
    addSubview(check_);
    publicGroup_ = UIImageView::create(platform::ui::imageNamed("communication_public_group.png"));
    publicGroup_->setFrame(Rect(0, 0, 22, 15));
    publicGroup_->setHidden(true);
    addSubview(publicGroup_);

    number_ = label(Rect(0, 0, 0, 0), 14, "0x999999");
    addSubview(number_);

    bottomLine_ = label(Rect(0, 63, width, 1), 14, "0x999999");
    bottomLine_->setBackgroundColor(UIColor::fromHex("0xcccccc"));
    addSubview(bottomLine_);

    // The handlers hold the row weakly: the recognisers hang on the row's own views, so a strong
    // capture would keep the row alive through itself.
    std::weak_ptr<CommunicationListViewCell> weak = sharedAs<CommunicationListViewCell>();
    avatar_->addGestureRecognizer(std::make_shared<platform::ui::UITapGestureRecognizer>(
        weak, [weak](platform::ui::UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->getMemberList();
        }));
    addGestureRecognizer(std::make_shared<platform::ui::UITapGestureRecognizer>(
        weak, [weak](platform::ui::UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->startToChat();
        }));

    auto background = UIImageView::create(
        platform::ui::imageNamed("communication_group_list_cell_background.png"));
    background->setFrame(Rect(0, 0, width, kRowHeight));
    setBackgroundView(background);
}

void CommunicationListViewCell::updateGroupName(const std::string& name) { title_->setText(name); }

void CommunicationListViewCell::updateMessageCount(std::int32_t count) {
    // Zero and negative counts both mean no badge and are stored as 0, the value startToChat then
    // hands to the delegate.
    if (count < 1) {
        badge_->setHidden(true);
        badgeLabel_->setHidden(true);
        badgeLabel_->setText("");
        newMessageCount_ = 0;
        return;
    }
    badge_->setHidden(false);
    badgeLabel_->setHidden(false);
    badgeLabel_->setText(std::to_string(count));
    newMessageCount_ = count;
}

void CommunicationListViewCell::updateCellInfo(
    const std::shared_ptr<datastore::ChatGroupDataModal>& group,
    const datastore::ChatModel& chatModel) {
    updateData(group, chatModel);
}

void CommunicationListViewCell::updateData(
    const std::shared_ptr<datastore::ChatGroupDataModal>& group,
    const datastore::ChatModel& chatModel) {
    // Stored before the null check: a row given no group has a null dataModal_, so layoutSubviews
    // loads no icon for it, and the texts stay as they were.
    dataModal_ = group;
    chatModel_ = chatModel;
    if (!group) return;
    title_->setText(group->groupName().value_or(""));

    // The preview of the last message.
    std::string name;
    if (chatModel.senderID) {
        const auto sender = static_cast<std::int32_t>(platform::Value(*chatModel.senderID).intValue());
        if (auto user = datastore::PelmarDBManager::instance().getUserInfoFromDB(sender))
            name = user->chName.value_or("");
    }
    // A message without a type counts as 0, a text. The deleted-group marker is compared before
    // ordinary text, otherwise it would be shown as something the sender wrote.
    const std::int32_t type = chatModel.type.value_or(0);
    preview_->setTextColor(UIColor::fromHex("999999"));
    if (type == 1 || type == 2) {
        preview_->setText(name + ":" + "图片");
    } else if (type == 3) {
        preview_->setText(name + ":" + "语音");
    } else if (type != 0) {
        preview_->setText(name + ":" + "未知");
    } else if (chatModel.text && *chatModel.text == iChatInstance::GroupDeletedMarker) {
        preview_->setText(tpvlib::TpvTextPool::textForKey("groupDeleted"));
        preview_->setTextColor(UIColor::fromHex("ff0000"));
    } else if (chatModel.text && !chatModel.text->empty()) {
        preview_->setText(name + ":" + *chatModel.text);
    }

    if (chatModel.date) date_->setText(CommonMethod::getFormatedTime(*chatModel.date));

    // The member count, sized to its text.
    number_->setText(" [" + std::to_string(group->userCount()) + "人]");
    // Visibility has to be settled before the widths are shared out: countRoom below reads
    // isHidden() and reserves nothing for a hidden count.
    number_->setHidden(!AppManager::instance().groupVisiable());
    number_->setNumberOfLines(1);
    number_->sizeToFit();
    Rect n = number_->frame();

    // The name, sized to its text and at most 180 wide, the count just after it; both end
    // before the time's text (drawn at the right of its label), so a long name is cut shorter
    // on a narrow row rather than running under the time.
    title_->setNumberOfLines(1);
    title_->sizeToFit();
    Rect t = title_->frame();
    if (t.size.width > 180) t.size.width = 180;
    const Rect d0 = date_->frame();
    // Example on a 320 wide row: the time's label ends at 310, so a time 40 wide starts at 270.
    // With a count 30 wide, countRoom is 33 and room is 270 - 4 - 33 - 64 = 169. A name 180 wide
    // is cut to 169, and the count runs from 236 to 266, four points before the time.
    const double timeWidth = date_->text().empty() ? 0 : date_->sizeThatFits({}).width;
    const double timeLeft = d0.maxX() - std::min(timeWidth, d0.size.width);
    const double countRoom = number_->isHidden() ? 0 : 3 + n.size.width;
    const double room = std::floor(timeLeft - kTimeGap - countRoom - t.origin.x);
    if (t.size.width > room) t.size.width = std::max(0.0, room);
    title_->setFrame(t);

    n.origin.x = std::floor(t.origin.x + t.size.width + 3);
    n.origin.y = t.origin.y + t.size.height - n.size.height - 2;
    number_->setFrame(n);

    Rect d = date_->frame();
    // The lower parts hang on the name's bottom edge. With the name 20 high at y 6 that edge is
    // 26, so the time's label starts at 6 and the preview at 26 + 5 = 31.
    d.origin.y = t.origin.y + t.size.height - 20;
    date_->setFrame(d);

    Rect p = preview_->frame();
    p.origin.y = std::floor(d.origin.y + d.size.height) + 5;
    p.size.width = d.origin.x - 64;
    preview_->setFrame(p);

    const double right = std::floor(d.origin.x + d.size.width);
    const bool closed = group->canChat() == 0;
    check_->setHidden(!closed);
    if (closed) check_->setFrame(Rect(right - 12, p.origin.y, 12, 14));
    const bool isPublic = group->groupType() == 2;
    publicGroup_->setHidden(!isPublic);
    // The marks are set from the right edge inwards. With that edge at 310, the closed mark covers
    // 298 to 310 and the public mark 273 to 295; without a closed mark the public one covers 288
    // to 310.
    if (isPublic) publicGroup_->setFrame(Rect(right - (closed ? 37 : 22), p.origin.y, 22, 15));

    // The icon: a two-member group shows the other member; the group's own picture wins.
    chatIconUrl_.clear();
    if (group->userCount() == 2) {
        const std::string memberImage = group->groupUserImageArray().value_or("");
        if (isHttpAddress(memberImage)) {
            chatIconUrl_ = memberImage;
        } else {
            avatar_->setImage(iconImage("chat_person_cell_default.png"));
        }
        const std::string memberName = group->groupUserNameArray().value_or("");
        if (!memberName.empty()) title_->setText(memberName);
    }
    const std::string groupImage = group->groupImage().value_or("");
    if (isHttpAddress(groupImage)) chatIconUrl_ = groupImage;
    // The icon is not loaded here: this requests the layout pass in which layoutSubviews compares
    // the address with the one it last worked on.
    setNeedsLayout();
}

void CommunicationListViewCell::startToChat() {
    if (auto d = delegate_.lock()) d->startToChat(*this, dataModal_, newMessageCount_);
}

void CommunicationListViewCell::getMemberList() {
    if (auto d = delegate_.lock()) d->getMemberList(dataModal_);
}

// ---- Icon ----

void CommunicationListViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    if (chatIconUrl_.empty() || !dataModal_) return;
    // A new address gets a fresh set of attempts. For the same address the counter survives, so
    // repeated layout passes cannot start the attempts over.
    if (attemptsUrl_ != chatIconUrl_) {
        attemptsUrl_ = chatIconUrl_;
        attempts_ = 0;
        iconShown_ = false;
    }
    if (iconShown_ || download_) return;  // drawn already, or its one download still runs
    loadGroupIcon(chatIconUrl_);
}

void CommunicationListViewCell::loadGroupIcon(const std::string& url) {
    const auto file = CommonMethod::getLocalDownloadFileName(
        platform::Value(url), std::to_string(dataModal_ ? dataModal_->groupId() : 0));
    if (!file) return;
    downloadFile_ = *file;
    if (CommonMethod::isExist(downloadFile_)) {
        updateImage();
        return;
    }
    startIconDownload();
}

void CommunicationListViewCell::startIconDownload() {
    // Starts are counted, whatever their outcome. After three downloads that gave no picture,
    // updateImage comes here with attempts_ at 3 and nothing more is started; later layout passes
    // for the same address end here too.
    if (attempts_ >= kMaxIconAttempts) return;
    ++attempts_;
    std::weak_ptr<CommunicationListViewCell> weak = sharedAs<CommunicationListViewCell>();
    download_ = CommonMethod::loadImageWithURL(chatIconUrl_, weak, downloadFile_,
                                               [weak] {
                                                   if (auto self = weak.lock()) self->updateImage();
                                               });
}

void CommunicationListViewCell::updateImage() {
    if (chatIconUrl_.empty() || downloadFile_.empty()) return;
    auto image = platform::graphics::ImageIO::decodeFile(downloadFile_);
    if (image && image->size().width > 0 && image->size().height > 0) {
        avatar_->setImage(CommonMethod::drawImageToRect(image, avatar_->bounds()));
        iconShown_ = true;
        return;
    }
    // Not a picture: the file goes, and the download is tried again while attempts remain.
    FileUtils::rm(downloadFile_);
    startIconDownload();
}

void CommunicationListViewCell::requestFinished(platform::FileDownload& download) {
    // Released before updateImage, which may start another download and store it in download_;
    // clearing afterwards would drop the new one. The comparison keeps the end of an older
    // download from clearing the current one.
    if (download_.get() == &download) download_.reset();
    TPV_LOG("download finished!");
    updateImage();
}

void CommunicationListViewCell::requestFailed(platform::FileDownload& download,
                                              const std::string&) {
    // Only the slot is freed. The attempt stays counted, and a later layout pass can try again
    // while attempts remain.
    if (download_.get() == &download) download_.reset();
}

void CommunicationListViewCell::prepareForReuse() {
    number_->setText("");
    title_->setText("");
    preview_->setText("");
    date_->setText("");
    bottomLine_->setText("");
    downloadFile_.clear();
    // Without a group, layoutSubviews loads nothing until updateData supplies the next one.
    dataModal_.reset();
    chatModel_ = {};
    badgeLabel_->setText("");
    newMessageCount_ = 0;
}

}  // namespace application
