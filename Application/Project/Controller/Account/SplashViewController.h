#pragma once
// SplashViewController: the window's first screen. It shows the launch picture (the tall one on
// a 4-inch screen), fading in over 2 s, and is ended by the application delegate's timer. On
// the simulator it ends itself: 2 s after it has appeared (a timer on the run loop, so the
// loop keeps serving meanwhile) it sends endSplash to its delegate.
//
// loadData (only when asked) fetches the member directory's first answer and adds its members
// to the shared profile list; whatever the answer, the splash then ends.
// Main thread only.

#include <memory>

#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform {
class Timer;
}
namespace platform::ui {
class UIImageView;
}

namespace application {

class SplashViewControllerDelegate;

class SplashViewController : public tpvlib::TpvRootViewController {
  public:
    static constexpr double kFadeInDuration = 2.0;
    static constexpr double kSimulatorPause = 2.0;

    SplashViewController();
    ~SplashViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void startSplash() {}
    void loadData();

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::shared_ptr<SplashViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SplashViewControllerDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<platform::ui::UIImageView>& launchImageView() const { return image_; }

  private:
    void sendEndSplash();

    std::weak_ptr<SplashViewControllerDelegate> delegate_;
    std::shared_ptr<platform::ui::UIImageView> image_;
    std::shared_ptr<platform::Timer> pause_;
};

}  // namespace application
