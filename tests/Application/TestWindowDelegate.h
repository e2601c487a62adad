#pragma once
// An application delegate that hands the platform the window a test gives it.

#include <memory>

#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIWindow.h"

class TestWindowDelegate : public platform::ui::UIApplicationDelegate {
  public:
    std::shared_ptr<platform::ui::UIWindow> window() const override { return window_; }
    std::shared_ptr<platform::ui::UIWindow> window_;
};
