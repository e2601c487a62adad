/*
 * Builds one member tile and fills its avatar from a file on disk. create() makes the view and
 * then its controls; a non-empty image address starts loadProductImage, and both its callback and
 * requestFinished end in updateImage, which decodes the file named by downloadFile. A tap takes
 * the separate path through viewTapped to the delegate.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingMemberBriefView.h"

#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/EventApplyMemberList.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

namespace application {

using namespace platform::ui;

CircleMarketingMemberBriefView::CircleMarketingMemberBriefView(const Rect& frame) : UIView(frame) {}

// Controls are built after construction because initControls calls sharedAs, which needs a
// shared_ptr to own the view already.
std::shared_ptr<CircleMarketingMemberBriefView> CircleMarketingMemberBriefView::create(
    const Rect& frame, const std::shared_ptr<datastore::EventApplyMemberList>& member,
    std::weak_ptr<CircleMarketingMemberBriefViewDelegate> delegate) {
    auto view = std::make_shared<CircleMarketingMemberBriefView>(frame);
    view->delegate = std::move(delegate);
    view->initControls(member);
    return view;
}

void CircleMarketingMemberBriefView::initControls(
    const std::shared_ptr<datastore::EventApplyMemberList>& member) {
    userProfile = member;
    // The id is copied because userProfile is only a weak reference; a tap still reports it once
    // the record is gone. A null member gives id 0 and an empty name.
    userID = member ? member->userId() : 0;
    headerImageButton = UIButton::buttonWithType(UIButtonType::Custom);
    headerImageButton->setFrame(Rect(0, 0, 60, 60));
    headerImageButton->setBackgroundColor(UIColor::clear());
    headerImageButton->layer().setCornerRadius(5);
    headerImageButton->layer().setBorderWidth(0.5);
    headerImageButton->layer().setBorderColor(UIColor::clear());
    headerImageButton->setClipsToBounds(true);
    addSubview(headerImageButton);

    const std::string name = member ? member->userName().value_or("") : "";
    nameLabel = CommonMethod::addLabel(Rect(0, 60, 60, 20), name, UIFont::systemFont(13));
    nameLabel->setBackgroundColor(UIColor::clear());
    nameLabel->setTextColor(UIColor::white(1.0 / 3));
    nameLabel->setTextAlignment(TextAlignment::Center);
    nameLabel->setNumberOfLines(1);
    addSubview(nameLabel);

    const std::string url = member ? member->userImageURL().value_or("") : "";
    if (!url.empty()) loadProductImage(url, std::to_string(userID));

    std::weak_ptr<CircleMarketingMemberBriefView> weak = sharedAs<CircleMarketingMemberBriefView>();
    CommonMethod::viewAddGuestureRecognizer(headerImageButton, weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->viewTapped();
    });
}

// downloadFile must be set before the load starts, as updateImage reads it. Without a file name
// nothing is loaded and the button stays without a picture.
void CircleMarketingMemberBriefView::loadProductImage(const std::string& url,
                                                      const std::string& itemId) {
    downloadFile = CommonMethod::getLocalDownloadFileName(platform::Value(url), itemId);
    if (!downloadFile) return;
    std::weak_ptr<CircleMarketingMemberBriefView> weak = sharedAs<CircleMarketingMemberBriefView>();
    // The view keeps the returned download in download_, so the callback holds the view weakly to
    // avoid a cycle.
    download_ = CommonMethod::loadImageWithURL(url, weak, *downloadFile, [weak] {
        if (auto self = weak.lock()) self->updateImage();
    });
}

void CircleMarketingMemberBriefView::updateImage() {
    if (!downloadFile) return;
    headerImageButton->setBackgroundImage(platform::graphics::ImageIO::decodeFile(*downloadFile),
                                          UIControlStateNormal);
}

void CircleMarketingMemberBriefView::requestFinished(platform::FileDownload&) {
    download_.reset();
    updateImage();
}

// Does nothing once the delegate is gone.
void CircleMarketingMemberBriefView::viewTapped() {
    if (auto d = delegate.lock()) d->memberHeaderBriefViewClicked(*this, userID);
}

}  // namespace application
