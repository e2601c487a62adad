/*
 * Builds one search result row from a copy of the user and afterwards changes only its tick and
 * its avatar. create() makes the cell, stores the user and calls build(), which lays out the
 * views, wires the taps and ends with showAvatar(). The avatar comes from the saved file or from a
 * fetch whose callbacks set it later. Taps on the row and on the box reach the delegate by
 * separate paths that read the box at different moments.
 */
#include "Application/Project/Controller/Communication/AddGroupFriendListCell.h"

#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageIO.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace application {

using namespace platform::ui;
using platform::graphics::Font;
using platform::graphics::LineBreakMode;
using tpvlib::TpvCommonUtils;

namespace {
std::string text(const std::optional<std::string>& field) { return field.value_or(""); }
}  // namespace

AddGroupFriendListCell::AddGroupFriendListCell(std::string reuseIdentifier,
                                               std::weak_ptr<platform::ManagedObjectContext> moc)
    : ECImageConsumerCell(UITableViewCellStyle::Default, std::move(reuseIdentifier), {},
                          std::move(moc)) {}

std::shared_ptr<AddGroupFriendListCell> AddGroupFriendListCell::create(
    const std::string& reuseIdentifier, const datastore::UserBaseInfo& user, bool isLast,
    bool checked, bool enable, std::weak_ptr<platform::ManagedObjectContext> moc) {
    auto cell = BaseTextBoardCell::make<AddGroupFriendListCell>(reuseIdentifier, std::move(moc));
    // The user must be set before build(), which reads the name, the description line and the
    // portrait address from it.
    cell->userProfile = user;
    cell->build(isLast, checked, enable);
    return cell;
}

void AddGroupFriendListCell::build(bool isLast, bool checked, bool enable) {
    setFrame(Rect(0, 0, kWidth, kHeight));
    // The handlers sit in views that the row owns, so they hold the row weakly; a strong pointer
    // would keep the row alive for good. shared_from_this() also means that build() can run only
    // once make() has given the row its owner.
    std::weak_ptr<AddGroupFriendListCell> weak =
        std::static_pointer_cast<AddGroupFriendListCell>(shared_from_this());

    checkBox = QCheckBox::create(weak);
    checkBox->setFrame(Rect(10, 22, 22, 22));
    checkBox->setChecked(checked);
    contentView()->addSubview(checkBox);

    portImageView = std::make_shared<UIImageView>(Rect(37, 11, 45, 45));
    portImageView->setImage(imageNamed(kDefaultAvatar));
    portImageView->setUserInteractionEnabled(true);
    contentView()->addSubview(portImageView);
    // Wired whatever checked and enable are, so the avatar opens the user's page on a row that
    // cannot be ticked too.
    CommonMethod::viewAddGuestureRecognizer(portImageView, weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->avatarTapped();
    });

    const double nameWidth = frame().size.width - 75;
    nameLabel = std::make_shared<UILabel>(Rect(92, 5, nameWidth, 30));
    nameLabel->setBackgroundColor(UIColor::clear());
    nameLabel->setFont(Font(kNameFont, 16));
    nameLabel->setTextColor(UIColor::white(64.0 / 255));
    nameLabel->setText(userProfile.isActivation == 0 ? text(userProfile.chName) + " [未激活]"
                                                      : text(userProfile.chName));
    contentView()->addSubview(nameLabel);

    // In the 320 point row this is 320 - 75 - 40 = 205, so the text ends at 92 + 205 = 297, short
    // of the right edge.
    const double descWidth = nameWidth - 40;
    // An absent part leaves its hyphen standing: a user with only the company "A" reads "A--".
    const std::string desc = text(userProfile.company) + "-" + text(userProfile.department) + "-" +
                             text(userProfile.position);
    const Font descFont = Font::systemFont(13);
    // Measured with the font and break mode that the label uses, so a one-line description gets a
    // label no taller than it needs.
    const auto fitted = TpvCommonUtils::sizeForText(desc, descFont, Size(descWidth, 42),
                                                    LineBreakMode::TailTruncation);
    descLabel = std::make_shared<UILabel>(Rect(92, 30, descWidth, fitted.height));
    descLabel->setBackgroundColor(UIColor::clear());
    descLabel->setFont(descFont);
    descLabel->setNumberOfLines(2);
    descLabel->setLineBreakMode(LineBreakMode::TailTruncation);
    descLabel->setTextColor(UIColor::white(128.0 / 255));
    descLabel->setText(desc);
    contentView()->addSubview(descLabel);

    if (!isLast) {
        // The line takes the last of the row's 67 points, from 66 to 67. In the last row lineView
        // stays null.
        lineView = std::make_shared<UIView>(Rect(0, 66, frame().size.width, 1));
        lineView->setBackgroundColor(UIColor::white(2.0 / 3.0));
        contentView()->addSubview(lineView);
    }

    if (checked || !enable) {
        // Already selected (or not to be chosen): the box shows it and nothing on the row acts.
        checkBox->updateStatus(false, enable);
    } else {
        CommonMethod::viewAddGuestureRecognizer(contentView(), weak, [weak](UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->viewTapped();
        });
        // After the box has flipped itself: ticked adds the user, unticked removes him.
        checkBox->addTarget(
            weak,
            [weak](UIControl&) {
                auto self = weak.lock();
                if (!self) return;
                auto d = self->delegate.lock();
                if (!d) return;
                if (self->checkBox->checked())
                    d->addGroupFriendListCell(*self, self->userProfile);
                else
                    d->deleteGroupFriendListCell(*self, self->userProfile);
            },
            UIControlEventTouchUpInside);
    }
    showAvatar();
}

void AddGroupFriendListCell::setChecked(bool checked) { checkBox->setChecked(checked); }

void AddGroupFriendListCell::setChecked(bool checked, bool) { checkBox->setChecked(checked); }

// The box still has its old state here, so ticked means that the tap removes the user; the box's
// own handler in build() runs after the flip and tests the other way round. The delegate is told
// first and the tick set last, so the tick set here stands whatever the delegate did to it.
// Without a delegate the box still changes.
void AddGroupFriendListCell::viewTapped() {
    auto d = delegate.lock();
    if (checkBox->checked()) {
        if (d) d->deleteGroupFriendListCell(*this, userProfile);
        setChecked(false);
    } else {
        if (d) d->addGroupFriendListCell(*this, userProfile);
        setChecked(true);
    }
}

void AddGroupFriendListCell::avatarTapped() {
    auto page = std::make_shared<CommunicationPersonalInfoViewController>(
        nullptr, nullptr, userProfile.userID,
        std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate>(), false);
    CommonMethod::pushViewController(page, true);
}

// Only logs. The touch handler from build() already tells the delegate, so acting here as well
// could report one tick twice.
void AddGroupFriendListCell::didSelectedCheckBox(QCheckBox&, bool checked) {
    TPV_LOG("didSelectedCheckBox:%d", checked ? 1 : 0);
}

// ---- Avatar ----

void AddGroupFriendListCell::showAvatar() {
    const std::string url = text(userProfile.portraitName);
    if (url.empty()) {
        portImageView->setImage(imageNamed(kDefaultAvatar));
        return;
    }
    const auto local =
        CommonMethod::convertURLToLocal(platform::Value(url), std::to_string(userProfile.userID));
    // The path is kept even when the file is not there yet, because imageFetchDone() saves the
    // fetched picture to it.
    localImageURL = local ? CommonMethod::getLocalImageFolder() + "/" + *local : std::string();
    if (!localImageURL.empty() && CommonMethod::isExist(localImageURL)) {
        // A file that is there but does not decode falls through to the fetch, which then writes
        // the new picture to the same path.
        if (auto image = platform::graphics::ImageIO::decodeFile(localImageURL, 1)) {
            portImageView->setImage(
                TpvCommonUtils::cutCenterPartImage(image, portImageView->frame().size));
            return;
        }
    }
    fetchImage({url}, true);
}

void AddGroupFriendListCell::imageFetchStarted(const std::string& url) {
    if (currentUrlMatchCell(url)) portImageView->setImage(imageNamed(kDefaultAvatar));
}

void AddGroupFriendListCell::imageFetchDone(const platform::graphics::ImagePtr& image,
                                            const std::string& url) {
    // An answer without a picture, or for an address that no longer matches the cell, is dropped.
    if (!image || !currentUrlMatchCell(url)) return;
    // The transition goes on the layer before the picture is set, so that it covers the change.
    portImageView->layer().addAnimation(imageTransition(), "fade");
    portImageView->setImage(TpvCommonUtils::cutCenterPartImage(image, portImageView->frame().size));
    // The uncut picture is saved, as showAvatar() cuts it to the view's size each time it reads
    // the file.
    if (!localImageURL.empty()) CommonMethod::writeImage(image, localImageURL);
}

// A picture from the cache appears at once, without the fade, and is not written to the image
// folder.
void AddGroupFriendListCell::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                                      const std::string& url) {
    if (!image || !currentUrlMatchCell(url)) return;
    portImageView->setImage(TpvCommonUtils::cutCenterPartImage(image, portImageView->frame().size));
}

}  // namespace application
