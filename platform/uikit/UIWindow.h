#pragma once
// UIWindow: the root of a view tree on the screen. Windows start hidden; making one visible
// puts it in the application's window list, ordered by level (normal, status bar, alert) and,
// within a level, by when it was shown. One window is the key window. A window's root view
// controller fills it below a shown status bar (the whole window when the controller
// wantsFullScreenLayout, and from system 7 on whether or not the status bar shows) and gets the
// appearance calls when the window shows and hides.
//
// Touch input enters here: touchesBeganAt / MovedTo / EndedAt deliver a touch sequence the
// way the screen would (hit-testing, gesture recognisers first, then the responder chain).
// The test driver is the usual caller.

#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform::ui {

class UIViewController;

using UIWindowLevel = double;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;

class UIWindow : public UIView {
  public:
    UIWindow();
    explicit UIWindow(const Rect& frame);
    ~UIWindow() override;
    static std::shared_ptr<UIWindow> create(const Rect& frame);

    UIWindowLevel windowLevel() const { return level_; }
    void setWindowLevel(UIWindowLevel level) { level_ = level; }

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Hooks run when the window gains or gives up key status; resignKeyWindow() hands the key
    // status back to the window that had it before.
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow();

    std::shared_ptr<UIViewController> rootViewController() const { return root_; }
    void setRootViewController(const std::shared_ptr<UIViewController>& controller);

    void setHidden(bool hidden) override;
    std::shared_ptr<UIWindow> window() const override;
    std::shared_ptr<UIResponder> nextResponder() const override { return nullptr; }

    // Touch input in window coordinates, one point per finger. touchesEndedAt with no points
    // lifts the fingers where they are.
    void touchesBeganAt(const std::vector<Point>& points, int tapCount = 1);
    void touchesMovedTo(const std::vector<Point>& points);
    void touchesEndedAt(const std::vector<Point>& points = {});
    void touchesCancelledNow();
    bool isTouchSequenceActive() const { return touchSession_ != nullptr; }

    // The view that received the last touch sequence (after hit-testing), for diagnostics.
    std::shared_ptr<UIView> lastTouchedView() const { return lastTouched_.lock(); }

  private:
    struct TouchSession;
    void deliver(int phase);

    UIWindowLevel level_ = UIWindowLevelNormal;
    std::shared_ptr<UIViewController> root_;
    std::shared_ptr<TouchSession> touchSession_;
    std::weak_ptr<UIView> lastTouched_;
};

}  // namespace platform::ui
