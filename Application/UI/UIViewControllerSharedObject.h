#pragma once
// Shortcuts every screen may use: system alerts with the pool's OK / Cancel / Confirm texts
// (the screen, when it listens to alerts, is their delegate), views from registered nibs, the
// application delegate, and work run under a progress overlay.
//
// A task under the overlay runs on the low-priority global queue with the overlay as its
// argument (it may change the overlay's label from there) and returns a result; the overlay
// is then hidden on the main queue and the completion, if any, runs there with the result.
// The screen is kept alive until that has happened.
//
// There are no nib files here: a nib is a named factory registered at start-up, made with the
// screen as its owner. An empty name, an unknown nib or a missing task is the caller's error:
// it is logged and nothing happens.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::ui {
class ProgressOverlay;
class UIAlertView;
class UIApplicationDelegate;
class UIView;
class UIViewController;
}  // namespace platform::ui

namespace application::SharedObject {

using Screen = std::shared_ptr<platform::ui::UIViewController>;
using Task = std::function<platform::Value(platform::ui::ProgressOverlay& overlay)>;
using Completion = std::function<void(const platform::Value& result)>;
using MainThreadTask = std::function<void(platform::ui::ProgressOverlay& overlay)>;
using NibFactory =
    std::function<std::shared_ptr<platform::ui::UIView>(platform::ui::UIViewController& owner)>;

// One OK button ("TEXT_OK").
std::shared_ptr<platform::ui::UIAlertView> confirmWithMessage(const Screen& screen,
                                                              const std::string& message,
                                                              const std::string& title);
std::shared_ptr<platform::ui::UIAlertView> confirmWithMessage(const Screen& screen,
                                                              const std::string& message,
                                                              const std::string& title, int tag);
// Titled "TEXT_CONFRIM": Cancel is button 0, OK button 1.
std::shared_ptr<platform::ui::UIAlertView> askWithMessage(const Screen& screen,
                                                          const std::string& message, int tag);

std::shared_ptr<platform::ui::UIApplicationDelegate> appDelegate();

void registerNib(const std::string& name, NibFactory factory);
std::shared_ptr<platform::ui::UIView> viewFromNib(const Screen& screen, const std::string& name);
std::shared_ptr<platform::ui::UIView> viewFromNib(const Screen& screen, const std::string& name,
                                                  platform::ui::Point origin);

// Returns the overlay shown, or null when there was no task.
std::shared_ptr<platform::ui::ProgressOverlay> showProgressWithLabel(const Screen& screen,
                                                                     const std::string& label,
                                                                     Task task,
                                                                     Completion completion = {});
// The task runs on the main queue 10 ms later, then the overlay goes.
std::shared_ptr<platform::ui::ProgressOverlay> showProgressWithLabelMainThreadTask(
    const Screen& screen, const std::string& label, MainThreadTask task);

}  // namespace application::SharedObject
