#include "Application/Project/Controller/Communication/MessageListCell.h"

#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "DataStore/Model/ChatModel.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace application {

using platform::ui::Rect;
using platform::ui::UIButton;
using platform::ui::UIColor;
using platform::ui::UIFont;
using platform::ui::UIImageView;
using platform::ui::UILabel;
using platform::ui::UIView;

namespace {

constexpr double kMarginLeft = 10;
constexpr double kMarginRight = 10;
constexpr double kMarginTop = 10;

UIColor lightGray() { return UIColor::white(2.0 / 3.0); }

std::shared_ptr<UILabel> plainLabel(const Rect& frame, double size) {
    auto label = UILabel::create();
    label->setFrame(frame);
    label->setFont(UIFont::systemFont(size));
    label->setBackgroundColor(UIColor::clear());
    return label;
}

}  // namespace

std::shared_ptr<MessageListCell> MessageListCell::create(
    const std::string& reuseIdentifier,
    std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
    std::weak_ptr<platform::ManagedObjectContext> moc, double width) {
    return BaseTextBoardCell::make<MessageListCell>(reuseIdentifier, std::move(imageDisplayerDelegate),
                                                    std::move(moc), width, true);
}

std::shared_ptr<MessageListCell> MessageListCell::createPlain(const std::string& reuseIdentifier,
                                                              double width) {
    return BaseTextBoardCell::make<MessageListCell>(
        reuseIdentifier, std::weak_ptr<tpvlib::TpvImageDisplayerDelegate>(),
        std::weak_ptr<platform::ManagedObjectContext>(), width, false);
}

MessageListCell::MessageListCell(
    std::string reuseIdentifier,
    std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
    std::weak_ptr<platform::ManagedObjectContext> moc, double width, bool full)
    : ECImageConsumerCell(platform::ui::UITableViewCellStyle::Default, std::move(reuseIdentifier),
                          std::move(imageDisplayerDelegate), std::move(moc)),
      width_(width),
      full_(full) {
    setFrame(Rect(0, 0, width, kRowHeight));
}

void MessageListCell::didCreate() {
    ECImageConsumerCell::didCreate();
    setSelectionStyle(platform::ui::UITableViewCellSelectionStyle::None);
    initSubViews();
    if (!full_) return;
    auto background = UIImageView::create(
        platform::ui::imageNamed("communication_group_list_cell_background.png"));
    background->setFrame(frame());
    setBackgroundView(background);
    std::weak_ptr<MessageListCell> weak = sharedAs<MessageListCell>();
    auto swipe = std::make_shared<platform::ui::UISwipeGestureRecognizer>(
        weak, [weak](platform::ui::UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->handleSwipeFrom();
        });
    swipe->setDirection(platform::ui::UISwipeGestureRecognizerDirectionRight |
                        platform::ui::UISwipeGestureRecognizerDirectionLeft);
    addGestureRecognizer(swipe);
    initControl();
}

void MessageListCell::initSubViews() {
    const double W = width_;
    setBackgroundColor(UIColor::clear());
    layer().setMasksToBounds(false);
    layer().setShadowOpacity(0.4);
    layer().setShadowOffset(platform::ui::Size(0, 0));
    layer().setShadowPath(bounds());

    container_ = UIView::create(Rect(0, 0, W, kRowHeight));
    container_->setBackgroundColor(UIColor::whiteColor());
    contentView()->addSubview(container_);

    avatar_ = UIImageView::create(platform::ui::imageNamed(kDefaultAvatar));
    avatar_->setFrame(Rect(6, 6, 50, 50));
    avatar_->setContentMode(platform::graphics::ContentMode::ScaleToFill);
    avatar_->setUserInteractionEnabled(true);
    container_->addSubview(avatar_);

    badge_ = std::make_shared<UIButton>(Rect(44, -6, 25, 25));
    badge_->setHidden(true);
    badge_->setBackgroundImage(platform::ui::imageNamed("communication_group_cell_pop.png"),
                               platform::ui::UIControlStateNormal);
    badge_->setTitleColor(UIColor::whiteColor(), platform::ui::UIControlStateNormal);
    badge_->titleLabel()->setFont(UIFont::systemFont(9));
    badge_->titleLabel()->setTextAlignment(platform::graphics::TextAlignment::Center);
    container_->addSubview(badge_);

    const double nameX = kMarginLeft + 65 + 5;
    nameLabel_ = plainLabel(Rect(nameX, kMarginTop, W - nameX - kMarginRight - 80, 20), 18);
    container_->addSubview(nameLabel_);

    const Rect n = nameLabel_->frame();
    dateLabel_ = plainLabel(Rect(n.maxX() - 15, n.origin.y + (n.size.height - 16) / 2, 80, 16), 14);
    dateLabel_->setTextColor(lightGray());
    dateLabel_->setTextAlignment(platform::graphics::TextAlignment::Right);
    dateLabel_->setText("");
    container_->addSubview(dateLabel_);

    messLabel_ = plainLabel(Rect(nameX, n.maxY() + 10, W - nameX - 40, 20), 16);
    messLabel_->setTextColor(lightGray());
    container_->addSubview(messLabel_);

    bottomLine_ = UIView::create(Rect(0, kRowHeight - 1, W, 1));
    bottomLine_->setBackgroundColor(lightGray());
    container_->addSubview(bottomLine_);

    std::weak_ptr<MessageListCell> weak = sharedAs<MessageListCell>();
    container_->addGestureRecognizer(std::make_shared<platform::ui::UITapGestureRecognizer>(
        weak, [weak](platform::ui::UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->cellTapped();
        }));
    avatar_->addGestureRecognizer(std::make_shared<platform::ui::UITapGestureRecognizer>(
        weak, [weak](platform::ui::UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->imageTapped();
        }));
}

void MessageListCell::initControl() {
    deleteButton_ = std::make_shared<UIButton>(Rect(width_ - 65, 29, 55, 35));
    deleteButton_->setTitle(std::string("删除"), platform::ui::UIControlStateNormal);
    deleteButton_->titleLabel()->setFont(UIFont::systemFont(19));
    deleteButton_->setBackgroundImage(platform::ui::imageNamed("communication_cell_delete"),
                                      platform::ui::UIControlStateNormal);
    deleteButton_->setHidden(true);
    std::weak_ptr<MessageListCell> weak = sharedAs<MessageListCell>();
    deleteButton_->addTarget(weak, [weak](platform::ui::UIControl&) {
        if (auto self = weak.lock()) self->deleteUser();
    }, platform::ui::UIControlEventTouchUpInside);
    addSubview(deleteButton_);
}

// ---- Filling ----

void MessageListCell::updateItemInfo(const UserListEntry& entry) {
    dataModal_ = entry;
    if (!entry) return;
    nameLabel_->setText(entry->userName().value_or(""));
    auto& store = datastore::PelmarDBManager::instance();
    const std::string self = AppManager::instance().userId().value_or("");
    const datastore::ChatModel last =
        store.getPrivateLastMessage(std::to_string(entry->userId()), self);
    std::string senderName;
    if (last.senderID) {
        const auto sender = static_cast<std::int32_t>(platform::Value(*last.senderID).intValue());
        if (auto user = store.getUserInfoFromDB(sender)) senderName = user->chName.value_or("");
    }
    switch (last.type.value_or(0)) {
        case 0:
            // A text-less (or absent) message leaves the label as it was.
            if (last.text) messLabel_->setText(senderName + ":" + *last.text);
            break;
        case 1:
        case 2:
            messLabel_->setText(senderName + ":" + "图片");
            break;
        case 3:
            messLabel_->setText(senderName + ":" + "语音");
            break;
        default:
            messLabel_->setText(senderName + ":" + "未知");
            break;
    }
    if (last.date) dateLabel_->setText(CommonMethod::getFormatedTime(*last.date));
    drawAvatar(entry->userImageUrl().value_or(""));
}

void MessageListCell::drawAvatar(const std::string& url) {
    if (url.empty()) {
        avatar_->setImage(platform::ui::imageNamed(kDefaultAvatar));
        return;
    }
    fetchImage({url}, false);
}

void MessageListCell::updateMessageCount(std::int32_t count) {
    if (count < 1) {
        badge_->setHidden(true);
        return;
    }
    badge_->setHidden(false);
    badge_->setTitle(std::to_string(count), platform::ui::UIControlStateNormal);
    newMessageCount_ = count;
}

void MessageListCell::updateMessageCount() {
    badge_->setHidden(false);
    ++newMessageCount_;
    badge_->setTitle(std::to_string(newMessageCount_), platform::ui::UIControlStateNormal);
}

void MessageListCell::setDeleteButtonHidden(bool hidden) {
    if (deleteButton_) deleteButton_->setHidden(hidden);
}

// ---- Touches ----

void MessageListCell::cellTapped() {
    auto d = delegate_.lock();
    if (!d) return;
    d->startToChat(*this, dataModal_.lock(), newMessageCount_);
}

void MessageListCell::imageTapped() {
    if (auto d = delegate_.lock()) d->getMemberInfo(dataModal_.lock());
}

void MessageListCell::handleSwipeFrom() {
    if (auto d = delegate_.lock()) d->hiddenOtherCellDeleteButton();
    setDeleteButtonHidden(false);
}

void MessageListCell::deleteUser() {
    if (auto d = delegate_.lock()) d->deleteUserInfo(dataModal_.lock());
}

// ---- Reuse and pictures ----

void MessageListCell::prepareForReuse() {
    ECImageConsumerCell::prepareForReuse();
    avatar_->setImage(platform::ui::imageNamed(kDefaultAvatar));
    nameLabel_->setText("");
    messLabel_->setText("");
    dateLabel_->setText("");
}

void MessageListCell::imageFetchStarted(const std::string& url) {
    if (currentUrlMatchCell(url)) avatar_->setImage(platform::ui::imageNamed(kDefaultAvatar));
}

void MessageListCell::imageFetchDone(const platform::graphics::ImagePtr& image,
                                     const std::string& url) {
    if (!image || !currentUrlMatchCell(url)) return;
    avatar_->layer().addAnimation(imageTransition(), "fade");
    avatar_->setImage(image);
}

void MessageListCell::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                               const std::string& url) {
    (void)url;
    if (image) avatar_->setImage(image);
}

}  // namespace application
