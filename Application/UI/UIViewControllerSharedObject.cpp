#include "Application/UI/UIViewControllerSharedObject.h"

#include <map>
#include <mutex>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/ProgressOverlay.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIViewController.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;

namespace application::SharedObject {

namespace {

std::string poolText(const char* key) { return tpvlib::TpvTextPool::textForKey(key); }

std::weak_ptr<UIAlertViewDelegate> alertDelegateOf(const Screen& screen) {
    return std::dynamic_pointer_cast<UIAlertViewDelegate>(screen);
}

std::map<std::string, NibFactory>& nibs() {
    static std::map<std::string, NibFactory> registry;
    return registry;
}

std::mutex& nibsMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

std::shared_ptr<UIAlertView> confirmWithMessage(const Screen& screen, const std::string& message,
                                                const std::string& title) {
    auto alert = UIAlertView::create(title, message, alertDelegateOf(screen), poolText("TEXT_OK"));
    alert->show();
    return alert;
}

std::shared_ptr<UIAlertView> confirmWithMessage(const Screen& screen, const std::string& message,
                                                const std::string& title, int tag) {
    auto alert = UIAlertView::create(title, message, alertDelegateOf(screen), poolText("TEXT_OK"));
    alert->setTag(tag);
    alert->show();
    return alert;
}

std::shared_ptr<UIAlertView> askWithMessage(const Screen& screen, const std::string& message,
                                            int tag) {
    auto alert = UIAlertView::create(poolText("TEXT_CONFRIM"), message, alertDelegateOf(screen),
                                     poolText("TEXT_CANCEL"), {poolText("TEXT_OK")});
    alert->setTag(tag);
    alert->show();
    return alert;
}

std::shared_ptr<UIApplicationDelegate> appDelegate() {
    return UIApplication::sharedApplication().delegate();
}

void registerNib(const std::string& name, NibFactory factory) {
    std::lock_guard<std::mutex> lock(nibsMutex());
    if (factory) {
        nibs()[name] = std::move(factory);
    } else {
        nibs().erase(name);
    }
}

std::shared_ptr<UIView> viewFromNib(const Screen& screen, const std::string& name) {
    if (!screen || name.empty()) {
        platform::log("viewFromNib: no screen or no nib name");
        return nullptr;
    }
    NibFactory factory;
    {
        std::lock_guard<std::mutex> lock(nibsMutex());
        auto it = nibs().find(name);
        if (it != nibs().end()) factory = it->second;
    }
    if (!factory) {
        platform::log("viewFromNib: no nib named " + name);
        return nullptr;
    }
    return factory(*screen);
}

std::shared_ptr<UIView> viewFromNib(const Screen& screen, const std::string& name, Point origin) {
    auto view = viewFromNib(screen, name);
    if (view) {
        Rect f = view->frame();
        view->setFrame(Rect(origin, f.size));
    }
    return view;
}

std::shared_ptr<ProgressOverlay> showProgressWithLabel(const Screen& screen,
                                                       const std::string& label, Task task,
                                                       Completion completion) {
    if (!screen || !task) {
        platform::log("showProgressWithLabel: no screen or no task");
        return nullptr;
    }
    auto overlay = ProgressOverlay::show(screen->view(), true);
    overlay->setLabelText(label);
    overlay->setLabelFont(UIFont::systemFont(13));
    overlay->setMargin(10);
    platform::dispatch::globalQueue(platform::dispatch::Priority::Low)
        ->async([screen, overlay, task = std::move(task),
                 completion = std::move(completion)]() mutable {
            platform::Value result = task(*overlay);
            platform::dispatch::mainQueue()->async(
                [screen, result = std::move(result), completion = std::move(completion)] {
                    ProgressOverlay::hideForView(screen->view(), true);
                    if (completion) completion(result);
                });
        });
    return overlay;
}

std::shared_ptr<ProgressOverlay> showProgressWithLabelMainThreadTask(const Screen& screen,
                                                                     const std::string& label,
                                                                     MainThreadTask task) {
    if (!screen || !task) {
        platform::log("showProgressWithLabel: no screen or no task");
        return nullptr;
    }
    auto overlay = ProgressOverlay::show(screen->view(), true);
    overlay->setMargin(50);
    overlay->setLabelText(label);
    platform::dispatch::afterOnMain(0.01, [screen, overlay, task = std::move(task)] {
        task(*overlay);
        ProgressOverlay::hideForView(screen->view(), true);
    });
    return overlay;
}

}  // namespace application::SharedObject
