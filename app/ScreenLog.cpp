#include "app/ScreenLog.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <typeinfo>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"

using namespace platform::ui;

namespace app {

namespace {

// The class name without its namespaces.
template <class T>
std::string classNameOf(const T& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    std::size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::shared_ptr<UIViewController> frontmost(std::shared_ptr<UIViewController> screen) {
    for (int guard = 0; screen && guard < 32; ++guard) {
        if (auto presented = screen->presentedViewController()) {
            screen = presented;
        } else if (auto nav = std::dynamic_pointer_cast<UINavigationController>(screen)) {
            auto top = nav->topViewController();
            if (!top) break;
            screen = top;
        } else {
            break;
        }
    }
    return screen;
}

bool shows(const UIView& view) { return !view.isHidden() && view.alpha() > 0.01; }

std::string nameOfWindow(const std::shared_ptr<UIWindow>& window) {
    std::shared_ptr<UIWindow> appWindow;
    if (auto delegate = UIApplication::sharedApplication().delegate())
        appWindow = delegate->window();
    if (window != appWindow) return classNameOf(*window);
    const auto& subviews = window->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (!shows(**it)) continue;
        if (auto screen = (*it)->viewController()) return classNameOf(*frontmost(screen));
    }
    if (auto root = window->rootViewController()) return classNameOf(*frontmost(root));
    return classNameOf(*window);
}

}  // namespace

ScreenLog::ScreenLog(std::filesystem::path folder, std::FILE* out, double interval)
    : folder_(std::move(folder)), out_(out), interval_(interval) {}

ScreenLog::~ScreenLog() { stop(); }

bool ScreenLog::start(std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        if (error) *error = folder_.string() + ": " + ec.message();
        return false;
    }
    check();
    timer_ = platform::Timer::scheduled(interval_, true, [this](platform::Timer&) { check(); });
    return true;
}

void ScreenLog::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (!pending_.empty()) writePending();
}

std::string ScreenLog::currentScreenName() {
    std::string name;
    for (const auto& window : UIApplication::sharedApplication().visibleWindowsFrontToBack()) {
        if (!shows(*window)) continue;
        name = nameOfWindow(window);
        break;
    }
    auto alerts = UIAlertView::visibleAlerts();
    if (!alerts.empty()) {
        const auto& alert = alerts.back();
        name += " + alert \"" + alert->title().value_or("") + "\"";
        if (alert->message() && !alert->message()->empty())
            name += " \"" + *alert->message() + "\"";
    }
    return name;
}

void ScreenLog::check() {
    const bool moving = UIViewRenderer::isAnythingMoving();
    if (!pending_.empty() && !moving) writePending();
    std::string name = currentScreenName();
    if (name.empty() || name == last_) return;
    // A screen that comes before the last one settled: the last one is pictured as it stands.
    if (!pending_.empty()) writePending();
    last_ = name;
    ++count_;
    char number[16];
    std::snprintf(number, sizeof number, "%04d-", count_);
    std::string file = number;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c == ' ' && file.back() == '_') continue;
        file += plain ? c : '_';
        if (file.size() > 60) break;
    }
    std::filesystem::path path = folder_ / (file + ".png");
    std::fprintf(out_, "screen: %s (%s)\n", name.c_str(), path.string().c_str());
    std::fflush(out_);
    pending_ = path.string();
    if (!moving) writePending();
}

void ScreenLog::writePending() {
    std::string path = std::move(pending_);
    pending_.clear();
    std::string error;
    if (!UIViewRenderer::writeScreenPNG(path, 0, &error)) {
        std::fprintf(out_, "screen: %s (no picture: %s)\n", last_.c_str(), error.c_str());
        std::fflush(out_);
    }
}

std::filesystem::path screenFolderFromArguments(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screens") == 0 && argv[i + 1][0] != '\0') return argv[i + 1];
    return platform::AppHome::root() / "Screens";
}

}  // namespace app
