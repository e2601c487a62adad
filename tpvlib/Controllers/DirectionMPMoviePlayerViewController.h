#pragma once
// DirectionMPMoviePlayerViewController: the full-screen player screen of chapter videos, the
// one screen of the app that turns to the landscape orientations. The app's navigation
// controller lets the device rotate only while a screen of this class is on top. The training
// feature derives its player from it; the class sits here because the navigation controller
// must recognise it and the framework may not reach up into the features.

#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

namespace tpvlib {

class DirectionMPMoviePlayerViewController : public platform::ui::UIViewController {
  public:
    explicit DirectionMPMoviePlayerViewController(std::string contentURL = {})
        : contentURL_(std::move(contentURL)) {}

    const std::string& contentURL() const { return contentURL_; }

    bool shouldAutorotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation o) override {
        return o == platform::ui::UIInterfaceOrientation::LandscapeLeft ||
               o == platform::ui::UIInterfaceOrientation::LandscapeRight;
    }
    unsigned supportedInterfaceOrientations() override {
        return platform::ui::UIInterfaceOrientationMaskLandscape;
    }

  private:
    std::string contentURL_;
};

// The platform's movie-player presentation: the player screen full screen over the presenter,
// modally, animated.
inline void presentMoviePlayerViewControllerAnimated(
    platform::ui::UIViewController& presenter,
    const std::shared_ptr<DirectionMPMoviePlayerViewController>& player) {
    presenter.presentViewController(player, true);
}

}  // namespace tpvlib
