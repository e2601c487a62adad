#pragma once
// What the splash screen tells the application delegate: it is done (endSplash). closeSplash is
// declared for the same screen but no screen sends it.

namespace application {

class SplashViewController;

class SplashViewControllerDelegate {
  public:
    virtual ~SplashViewControllerDelegate() = default;
    virtual void endSplash(SplashViewController* sender) = 0;
    virtual void closeSplash(SplashViewController* sender) = 0;
};

}  // namespace application
