#pragma once
// DirectionMPMoviePlayerViewController: the full-screen player screen of chapter videos, the
// one screen of the app that turns to the landscape orientations. The app's navigation
// controller lets the device rotate only while a screen of this class is on top. The training
// feature derives its player from it; the class sits here because the navigation controller
// must recognise it and the framework may not reach up into the features.

#include <memory>
#include <string>

#include "platform/services/MPMoviePlayerViewController.h"

namespace platform::ui {
class UIApplication;
class UIWindow;
}  // namespace platform::ui

namespace tpvlib {

class DirectionMPMoviePlayerViewController : public platform::ui::MPMoviePlayerViewController {
  public:
    explicit DirectionMPMoviePlayerViewController(std::string contentURL = {})
        : MPMoviePlayerViewController(std::move(contentURL)) {}

    void viewDidLoad() override {
        MPMoviePlayerViewController::viewDidLoad();
        // The layout extends under opaque bars: the player takes the whole screen.
        setEdgesForExtendedLayout(platform::ui::UIRectEdgeAll);
    }
    bool shouldAutorotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation o) override {
        return o == platform::ui::UIInterfaceOrientation::LandscapeLeft ||
               o == platform::ui::UIInterfaceOrientation::LandscapeRight;
    }
    unsigned supportedInterfaceOrientations() override {
        return platform::ui::UIInterfaceOrientationMaskLandscape;
    }
    // The window's orientations while the player shows: portrait and both landscapes (26).
    unsigned applicationSupportedInterfaceOrientationsForWindow(platform::ui::UIApplication&,
                                                                platform::ui::UIWindow*) {
        return platform::ui::UIInterfaceOrientationMaskAllButUpsideDown;
    }
};

// The platform's movie-player presentation: the player screen full screen over the presenter,
// modally, animated.
inline void presentMoviePlayerViewControllerAnimated(
    platform::ui::UIViewController& presenter,
    const std::shared_ptr<DirectionMPMoviePlayerViewController>& player) {
    platform::ui::presentMoviePlayerViewControllerAnimated(presenter, player);
}

}  // namespace tpvlib
