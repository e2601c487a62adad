#pragma once
// MPMoviePlayerViewController: the platform's full-screen movie player screen. It owns a
// movie player (MPMoviePlayerController.h) made with its URL and shows the player's view over
// its whole view. Done (and Escape in the desktop window) stops the player, lets its pipeline
// go and dismisses the screen; the player's finished notification says the member exited.
// The screen is presented with presentMoviePlayerViewControllerAnimated() below.

#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

namespace platform::ui {

class MPMoviePlayerController;

class MPMoviePlayerViewController : public UIViewController {
  public:
    explicit MPMoviePlayerViewController(std::string contentURL = {});
    ~MPMoviePlayerViewController() override;

    const std::shared_ptr<MPMoviePlayerController>& moviePlayer() const { return player_; }
    const std::string& contentURL() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool prefersStatusBarHidden() override { return true; }

  private:
    std::shared_ptr<MPMoviePlayerController> player_;
    bool statusBarWasHidden_ = false;
};

// The platform's movie-player presentation: the player screen full screen over the presenter,
// modally, animated; and its dismissal.
void presentMoviePlayerViewControllerAnimated(
    UIViewController& presenter, const std::shared_ptr<MPMoviePlayerViewController>& player);
void dismissMoviePlayerViewControllerAnimated(UIViewController& presenter);

}  // namespace platform::ui
