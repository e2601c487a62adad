/*
 * Builds a bar of three equal buttons under a post and passes their taps to the actions given by
 * the caller. create() stores the post, the target and the actions first and then makes the
 * buttons, which take copies of the actions, so assigning an action field later does not change a
 * button already made. After that only the favourite button changes its look, through
 * updateFavButtonWithStatus().
 */
#include "Application/Project/Controller/Business/SupplyDemandItemToolbar.h"

#include "DataStore/Entity/Post.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvTextPool;

namespace {

// Title and image are both chosen from the same flag, at building and at updating alike, so the
// two cannot disagree.
const char* followTitleKey(bool favorited) {
    return favorited ? "deleteFavoriteTitle" : "favoriteStatusTitle";
}
const char* followImage(bool favorited) { return favorited ? "followed.png" : "unfollowed.png"; }

double windowWidth() {
    const auto windows = UIApplication::sharedApplication().windows();
    // With no window yet, 320 is assumed, which makes each button about 106.7 wide.
    return windows.empty() ? 320 : windows.front()->frame().size.width;
}

}  // namespace

SupplyDemandItemToolbar::SupplyDemandItemToolbar(const Rect& frame) : UIView(frame) {}

std::shared_ptr<SupplyDemandItemToolbar> SupplyDemandItemToolbar::create(
    const Rect& frame, const std::shared_ptr<datastore::Post>& item, bool selfSentItem,
    std::weak_ptr<const void> target, Action favAction, Action dmAction, Action shareAction,
    Action deleteAction) {
    auto bar = std::make_shared<SupplyDemandItemToolbar>(frame);
    bar->setBackgroundColor(UIColor::whiteColor());
    bar->item = item;
    bar->selfSentItem = selfSentItem;
    bar->target = std::move(target);
    bar->favAction = std::move(favAction);
    bar->dmAction = std::move(dmAction);
    bar->shareAction = std::move(shareAction);
    bar->deleteAction = std::move(deleteAction);
    bar->addShadow();
    bar->arrangeButtons();
    return bar;
}

void SupplyDemandItemToolbar::addShadow() {
    CALayer& l = layer();
    // The shadow is drawn from this fixed rectangle, which does not follow the bar if it is
    // resized later.
    l.setShadowPath(bounds());
    l.setShadowOffset(Size(0, 0));
    l.setShadowRadius(2);
    l.setShadowColor(UIColor::white(1.0 / 3.0));
    l.setShadowOpacity(0.9);
    // The shadow lies outside the bounds and would be cut off if the layer masked to them.
    l.setMasksToBounds(false);
}

std::shared_ptr<UIButton> SupplyDemandItemToolbar::createButtonWithTitle(
    const std::string& title, const std::string& imageName, double x, Action action) {
    // A third of the window, not of the bar, so the buttons fill the bar only when it is as wide
    // as the window.
    const double width = windowWidth() / 3;
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(Rect(x, 0, width, frame().size.height));
    button->setBackgroundColor(UIColor::clear());
    button->setImage(imageNamed(imageName), UIControlStateNormal);
    button->setShowsTouchWhenHighlighted(true);
    // Insets of -5 above and 8 below lift the centred image by 6.5 points, making room for the
    // title at y 30 to 44.
    button->setImageEdgeInsets(EdgeInsets{-5, 0, 8, 0});
    auto label = tpvlib::TpvLabel::create(Rect(0, 30, width, 14), UIColor::fromRGB8(130, 130, 140),
                                          UIColor::clear(),
                                          tpvlib::TpvCommonUtils::boldFontWithSize(11));
    label->setTextAlignment(TextAlignment::Center);
    // The title is a separate label and not the button's own, so updateFavButtonWithStatus() needs
    // this tag to find it.
    label->setTag(kTitleTag);
    label->setText(title);
    button->addSubview(label);
    button->addTarget(
        target,
        [action](UIControl& sender) {
            // An action that was left empty makes the tap do nothing.
            if (auto* b = dynamic_cast<UIButton*>(&sender); b && action) action(*b);
        },
        UIControlEventTouchUpInside);
    addSubview(button);
    return button;
}

void SupplyDemandItemToolbar::arrangeButtons() {
    // A missing post counts as not favourited.
    const bool favorited = item && item->favorited() != 0;
    favButton = createButtonWithTitle(TpvTextPool::textForKey(followTitleKey(favorited)),
                                      followImage(favorited), 0, favAction);
    const double step = favButton->frame().size.width;
    shareButton = createButtonWithTitle(TpvTextPool::textForKey("weChatShareTitle"),
                                        "sendShare.png", step, shareAction);
    // The third place goes to delete for the user's own post and to chat for someone else's, so
    // only one of deleteButton and dmButton is set here.
    if (selfSentItem) {
        deleteButton = createButtonWithTitle(TpvTextPool::textForKey("deleteActionTitle"),
                                             "delete.png", 2 * step, deleteAction);
    } else {
        dmButton = createButtonWithTitle(TpvTextPool::textForKey("chatTitle"), "sendDM.png",
                                         2 * step, dmAction);
    }
}

// Changes only the look: the post's own flag is not touched, so the caller passes the new state.
void SupplyDemandItemToolbar::updateFavButtonWithStatus(bool favorited) {
    if (!favButton) return;
    if (auto label = std::dynamic_pointer_cast<tpvlib::TpvLabel>(favButton->viewWithTag(kTitleTag)))
        label->setText(TpvTextPool::textForKey(followTitleKey(favorited)));
    favButton->setImage(imageNamed(followImage(favorited)), UIControlStateNormal);
}

}  // namespace application
