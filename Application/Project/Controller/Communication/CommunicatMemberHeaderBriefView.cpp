/*
 * Builds a tile in two stages, then keeps its avatar current. The constructor records only plain
 * state; create() then adds the subviews, wires the tap and starts the download, in that order,
 * because the later stages use what initControls() left in the object. The avatar address found
 * there goes to loadProductImage(), which settles the local path that updateImage() decodes. A tap
 * travels the other way, from the button's recogniser through viewTapped() to the delegate. The
 * callbacks hold the tile weakly, so they don't keep it alive.
 */
#include "Application/Project/Controller/Communication/CommunicatMemberHeaderBriefView.h"

#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "DataStore/Model/UserProfile.h"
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

using platform::graphics::Font;
using platform::ui::Rect;
using platform::ui::UIColor;

std::shared_ptr<CommunicatMemberHeaderBriefView> CommunicatMemberHeaderBriefView::create(
    const Rect& frame, int type, const std::shared_ptr<datastore::UserProfile>& profile) {
    auto view = std::make_shared<CommunicatMemberHeaderBriefView>(frame, type, profile);
    // Subviews, the tap and the avatar download all need the tile's own shared reference.
    if (type == kMember || type == kAdd || type == kRemove)
        view->initControls(*view, type, profile);
    // Must follow initControls(): the badge shares the avatar button's top left corner and has to
    // be added later to lie above it.
    view->initDeleteIcon();
    view->attachTap();
    // The address stays empty without a profile, a stored contact or a portrait name; the tile
    // then keeps the image set in initControls().
    if (!view->avatarURL_.empty())
        view->loadProductImage(view->avatarURL_, std::to_string(view->userID));
    return view;
}

CommunicatMemberHeaderBriefView::CommunicatMemberHeaderBriefView(
    const Rect& frame, int type, const std::shared_ptr<datastore::UserProfile>& profile)
    : UIView(frame), userProfile_(profile), type_(type) {
    // A tile without a profile, such as an add or remove tile, reports user 0 to the delegate
    // unless userID is set later.
    userID = profile ? profile->userID() : 0;
    setBackgroundColor(UIColor::clear());
}

CommunicatMemberHeaderBriefView::~CommunicatMemberHeaderBriefView() {
    // Stops a transfer that is still running when the tile goes away, since nobody is left to show
    // the result.
    if (download_) download_->cancel();
}

void CommunicatMemberHeaderBriefView::initControls(
    platform::ui::UIView& parent, int type,
    const std::shared_ptr<datastore::UserProfile>& profile) {
    std::string name;
    if (profile) {
        // The contact is read once, while the tile is built; a later change to the stored name or
        // portrait does not reach an existing tile.
        if (auto info = datastore::PelmarDBManager::instance().getUserInfoFromDB(profile->userID())) {
            avatarURL_ = info->portraitName.value_or("");
            name = info->chName.value_or("");
        }
    }
    if (type == kMember) {
        auto frameImage = platform::ui::UIImageView::create(
            platform::ui::imageNamed("communication_group_cell_header_bk.png"));
        // Spans x from -1 to 61 and y from -2 to 61.5, so it shows as a thin rim around the 60 x
        // 60 button, which is added later and covers its middle.
        frameImage->setFrame(Rect(-1, -2, 62, 63.5));
        parent.addSubview(frameImage);
        nameLabel_ = CommonMethod::addLabel(Rect(0, 60, 60, 20), name, Font::systemFont(13));
        nameLabel_->setBackgroundColor(UIColor::clear());
        nameLabel_->setTextColor(UIColor::white(1.0 / 3.0));
        nameLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
        nameLabel_->setNumberOfLines(1);
        parent.addSubview(nameLabel_);
    }
    headerImageButton_ = std::make_shared<platform::ui::UIButton>(Rect(0, 0, 60, 60));
    headerImageButton_->setBackgroundColor(UIColor::clear());
    headerImageButton_->layer().setCornerRadius(4);
    // Without clipping, the corner radius would not round off the avatar image.
    headerImageButton_->setClipsToBounds(true);
    if (type == kRemove) {
        headerImageButton_->setBackgroundImage(
            platform::ui::imageNamed("communication_member_min.png"),
            platform::ui::UIControlStateNormal);
    } else if (type == kAdd) {
        headerImageButton_->setBackgroundImage(
            platform::ui::imageNamed("communication_member_add.png"),
            platform::ui::UIControlStateNormal);
    } else {
        headerImageButton_->layer().setBorderWidth(0.5);
        headerImageButton_->layer().setBorderColor(UIColor::clear());
        headerImageButton_->setBackgroundImage(
            platform::ui::imageNamed("chat_person_cell_default.png"),
            platform::ui::UIControlStateNormal);
    }
    parent.addSubview(headerImageButton_);
}

void CommunicatMemberHeaderBriefView::attachTap() {
    // No button exists when create() was given a type other than the three constants, so such a
    // tile takes no taps.
    if (!headerImageButton_) return;
    // A strong reference here would form a cycle: tile, button, recogniser, closure and back to
    // the tile.
    std::weak_ptr<CommunicatMemberHeaderBriefView> weak =
        std::static_pointer_cast<CommunicatMemberHeaderBriefView>(shared_from_this());
    CommonMethod::viewAddGuestureRecognizer(headerImageButton_, weak,
                                            [weak](platform::ui::UIGestureRecognizer&) {
                                                if (auto self = weak.lock()) self->viewTapped();
                                            });
}

void CommunicatMemberHeaderBriefView::initDeleteIcon() {
    deleteImageView_ = platform::ui::UIImageView::create(
        platform::ui::imageNamed("communication_member_delete.png"));
    deleteImageView_->setFrame(Rect(0, 0, 22, 22));
    deleteImageView_->setHidden(true);
    addSubview(deleteImageView_);
}

void CommunicatMemberHeaderBriefView::showDeleteButton(bool show) {
    // The flag and the badge change together because isDelete() answers from the flag. The badge
    // view is made in create(), so this can't be called on a tile that was only constructed.
    showDeleteButton_ = show;
    deleteImageView_->setHidden(!show);
}

void CommunicatMemberHeaderBriefView::viewTapped() {
    // Passes type_ along so that one delegate method can tell member, add and remove tiles apart.
    if (auto d = delegate.lock()) d->memberHeaderBriefViewClicked(*this, userID, type_);
}

void CommunicatMemberHeaderBriefView::loadProductImage(const std::string& url,
                                                       const std::string& itemId) {
    const auto file = CommonMethod::getLocalDownloadFileName(platform::Value(url), itemId);
    // Without a local file name there is nowhere to store the picture, so no download starts.
    if (!file) return;
    downloadFile_ = *file;
    std::weak_ptr<CommunicatMemberHeaderBriefView> weak =
        std::static_pointer_cast<CommunicatMemberHeaderBriefView>(shared_from_this());
    // One download per tile: a second call while one runs leaves it be.
    if (download_) return;
    // The kept handle marks the download as running and lets the destructor cancel it;
    // requestFinished() and requestFailed() clear it.
    download_ = CommonMethod::loadImageWithURL(url, weak, downloadFile_, [weak] {
        if (auto self = weak.lock()) self->updateImage();
    });
}

void CommunicatMemberHeaderBriefView::updateImage() {
    if (!headerImageButton_ || downloadFile_.empty()) return;
    auto image = platform::graphics::ImageIO::decodeFile(downloadFile_);
    // A missing or undecodable file leaves the present image in place.
    if (!image) return;
    // Cropped to the button's own size, 60 x 60, so a picture that isn't square is cut and not
    // squeezed.
    headerImageButton_->setBackgroundImage(
        tpvlib::TpvCommonUtils::cutCenterPartImage(image, headerImageButton_->bounds().size),
        platform::ui::UIControlStateNormal);
}

void CommunicatMemberHeaderBriefView::requestFinished(platform::FileDownload& download) {
    // Clears the handle only for the download being tracked; a report from another one must not
    // make a running download look finished.
    if (download_.get() == &download) download_.reset();
    TPV_LOG("member avatar downloaded");
    updateImage();
}

void CommunicatMemberHeaderBriefView::requestFailed(platform::FileDownload& download,
                                                    const std::string&) {
    // The tile keeps its present image, and with the handle cleared a later loadProductImage()
    // call can try again.
    if (download_.get() == &download) download_.reset();
}

}  // namespace application
