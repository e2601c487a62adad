#include "platform/services/MPMoviePlayerViewController.h"

#include "platform/graphics/Color.h"
#include "platform/services/MPMoviePlayerController.h"
#include "platform/uikit/UIEscapeKey.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {

MPMoviePlayerViewController::MPMoviePlayerViewController(std::string contentURL)
    : player_(MPMoviePlayerController::create(std::move(contentURL))) {
    setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
}

MPMoviePlayerViewController::~MPMoviePlayerViewController() {
    UIEscapeKey::remove(this);
    // The pipeline's threads end with the screen, whoever else still holds the player.
    player_->stop();
}

const std::string& MPMoviePlayerViewController::contentURL() const { return player_->contentURL(); }

void MPMoviePlayerViewController::loadView() {
    auto view = UIView::create(UIScreen::mainScreen().bounds());
    view->setBackgroundColor(graphics::Color::black());
    setView(view);
}

void MPMoviePlayerViewController::viewDidLoad() {
    auto movie = player_->view();
    movie->setFrame(view()->bounds());
    movie->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(movie);
    std::weak_ptr<UIViewController> weak =
        std::static_pointer_cast<UIViewController>(shared_from_this());
    player_->setDoneAction([weak] {
        if (auto self = weak.lock()) dismissMoviePlayerViewControllerAnimated(*self);
    });
}

void MPMoviePlayerViewController::viewWillAppear(bool) {
    // The player takes the whole screen, the status bar's strip included.
    auto& app = UIApplication::sharedApplication();
    statusBarWasHidden_ = app.isStatusBarHidden();
    app.setStatusBarHidden(true);
    // The presentation framed the view below the status bar that was still showing then; with
    // the bar gone the picture starts at the screen's top, whatever frame it was given before.
    view()->setFrame(UIScreen::mainScreen().bounds());
}

void MPMoviePlayerViewController::viewDidAppear(bool) {
    std::weak_ptr<MPMoviePlayerController> player = player_;
    UIEscapeKey::add(this, [player] {
        if (auto p = player.lock()) p->done();
    });
}

void MPMoviePlayerViewController::viewWillDisappear(bool) {
    UIEscapeKey::remove(this);
    UIApplication::sharedApplication().setStatusBarHidden(statusBarWasHidden_);
}

void presentMoviePlayerViewControllerAnimated(
    UIViewController& presenter, const std::shared_ptr<MPMoviePlayerViewController>& player) {
    presenter.presentViewController(player, true);
}

void dismissMoviePlayerViewControllerAnimated(UIViewController& presenter) {
    presenter.dismissViewControllerAnimated(true);
}

}  // namespace platform::ui
