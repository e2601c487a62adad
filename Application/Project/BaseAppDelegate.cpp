#include "Application/Project/BaseAppDelegate.h"

#include <filesystem>
#include <system_error>

#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/Reachability.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"

namespace fs = std::filesystem;
using platform::Value;
using platform::ui::UIApplication;
using tpvlib::TpvCommonUtils;

namespace application {
namespace {

// The platform's text form of binary data: "<" hex digits in groups of four bytes ">".
std::string dataDescription(const platform::Bytes& data) {
    static const char* digits = "0123456789abcdef";
    std::string text = "<";
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && i % 4 == 0) text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0f];
    }
    return text + ">";
}

void postNetworkStatus(int status) {
    AppManager::instance().setConnectionStatus(status);
    platform::NotificationCenter::defaultCenter().post(BaseAppDelegate::kNetworkStatusNotification,
                                                       nullptr,
                                                       Value::dictionary({{"status", status}}));
}

}  // namespace

BaseAppDelegate::BaseAppDelegate() = default;

BaseAppDelegate::~BaseAppDelegate() {
    if (splashTimer_) splashTimer_->invalidate();
    if (networkListener_) networkListener_->stopNotifier();
}

bool BaseAppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                               const Value& /*options*/) {
    // Everything the screens rely on before the first one is shown.
    prepareCrashReporter();
    makeWorkingDir();
    AppManager& manager = AppManager::instance();
    manager.prepareData();
    ProjectAPI::getInstance().setCommon(manager.common());
    manager.getAllUserProfiles();
    manager.setDeviceToken(std::string());
    // The framework posts the application's envelope without knowing the session state.
    tpvlib::TpvAsyncConnectorFacade::setCommonInfoEncoder(&CommonUtils::geneJSON);
    applyCurrentLanguage();
    prepareDataStores();
    TpvCommonUtils::parserDeviceSystemInfo();

    arrangeSolidColorNavigationBar();
    generateConnectionIdentifier();
    initNetworkListener();

    window_ = platform::ui::UIWindow::create(platform::ui::UIScreen::mainScreen().bounds());
    window_->makeKeyAndVisible();
    TPV_LOG("scale = %f", platform::ui::UIScreen::mainScreen().scale());
    if (TpvCommonUtils::currentOSVersion() >= 7)
        window_->setTintColor(platform::ui::UIColor::fromRGB8(30, 112, 224));
    showSplash();
    application.setStatusBarHidden(true);

    registerSharingApp();
    startAnalytics();
    if (splashTimer_) splashTimer_->invalidate();
    // The delegate outlives its timer: the destructor invalidates it.
    splashTimer_ = platform::Timer::scheduled(kSplashDuration, false,
                                              [this](platform::Timer&) { endSplash(); });
    return true;
}

void BaseAppDelegate::registerSharingApp() {
    if (!platform::WXApi::registerApp(platform::Settings::instance().string("weChatAppId")))
        TPV_LOG("No chat-sharing app id is configured; sharing stays off");
}

bool BaseAppDelegate::handleSharingURL(const std::string& url) {
    return platform::WXApi::handleOpenURL(url);
}

void BaseAppDelegate::makeWorkingDir() {
    fs::path documents = TpvCommonUtils::documentsDirectory();
    for (const char* folder : {"download", "image"}) {
        std::error_code ec;
        fs::create_directory(documents / folder, ec);
        if (ec) TPV_LOG("Creating Documents/%s failed: %s", folder, ec.message().c_str());
    }
}

void BaseAppDelegate::applyCurrentLanguage() {
    tpvlib::TpvSystemInfoManager::instance().setCurrentLanguageCode(
        TpvCommonUtils::fetchIntegerValueFromLocal(TpvCommonUtils::kLanguageKey));
    if (TpvCommonUtils::currentLanguage() != 0)
        TpvCommonUtils::getDBLanguage();
    else
        TpvCommonUtils::getLocalLanguage();
}

void BaseAppDelegate::arrangeSolidColorNavigationBar() {
    using platform::ui::UIColor;
    UIApplication& application = UIApplication::sharedApplication();
    // The bar pictures of the two styles are not among the bundle's resources yet, so the bars
    // keep their plain background.
    if (TpvCommonUtils::currentOSVersion() >= 7)
        application.setStatusBarStyle(platform::ui::UIStatusBarStyle::LightContent);
    else
        application.setStatusBarStyle(platform::ui::UIStatusBarStyle::BlackOpaque);
    platform::ui::UITextAttributes title;
    title.textColor = UIColor::fromRGB8(51, 51, 51);
    title.textShadowColor = UIColor::clear();
    title.font = platform::ui::UIFont::systemFont(19);
    platform::ui::UINavigationBar::setAppearanceTitleTextAttributes(title);
}

void BaseAppDelegate::initNetworkListener() {
    if (networkListener_) networkListener_->stopNotifier();
    networkListener_ = platform::Reachability::forInternetConnection();
    // The watcher reports on the main loop, where it was started.
    networkListener_->setReachableCallback([](platform::Reachability&) { postNetworkStatus(1); });
    networkListener_->setUnreachableCallback([](platform::Reachability&) { postNetworkStatus(0); });
    networkListener_->startNotifier();
    AppManager::instance().setConnectionStatus(platform::Reachability::isReachable() ? 1 : 0);
}

void BaseAppDelegate::applicationDidBecomeActive(UIApplication& application) {
    application.setApplicationIconBadgeNumber(0);
    triggerLogUpload();
}

void BaseAppDelegate::applicationDidReceiveMemoryWarning(UIApplication& /*application*/) {
    releaseCachedMemory();
    tpvlib::TpvImageManager::instance().clearImageCacheForHandleMemoryWarning();
}

void BaseAppDelegate::applicationWillTerminate(UIApplication& /*application*/) {
    // The image clean-up deletes old rows of the database, so it runs while that is open.
    tpvlib::TpvImageManager::instance().clearAllCachedAndLocalImages();
    closeDataStores();
}

void BaseAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    UIApplication& /*application*/, const platform::Bytes& deviceToken) {
    std::string description = dataDescription(deviceToken);
    TPV_LOG("My token is: %s", description.c_str());
    std::string token;
    for (char c : description) {
        if (c != '<' && c != '>' && c != ' ') token += c;
    }
    AppManager::instance().setDeviceToken(token);
    endSplash();
}

void BaseAppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(
    UIApplication& /*application*/, const std::string& error) {
    TPV_LOG("Failed to get token, error: %s", error.c_str());
}

void BaseAppDelegate::applicationDidReceiveRemoteNotification(UIApplication& /*application*/,
                                                              const Value& userInfo) {
    platform::NotificationCenter::defaultCenter().post(kRemoteNotificationName, nullptr, userInfo);
}

bool BaseAppDelegate::applicationHandleOpenURL(UIApplication& /*application*/,
                                               const std::string& url) {
    return handleSharingURL(url);
}

bool BaseAppDelegate::applicationOpenURL(UIApplication& /*application*/, const std::string& url,
                                         const std::string& /*sourceApplication*/,
                                         const Value& /*annotation*/) {
    return handleSharingURL(url);
}

void BaseAppDelegate::endSplash() {
    if (isEndsplahsed_) return;
    // On the simulator the splash screen ends itself once it has appeared.
    if (TpvCommonUtils::deviceModel() != "iPhone Simulator") handOverToLogin();
    isEndsplahsed_ = true;
    if (splashTimer_) splashTimer_->invalidate();
}

void BaseAppDelegate::registerNotify() {
    UIApplication::sharedApplication().registerForRemoteNotificationTypes(
        platform::ui::UIRemoteNotificationTypeBadge | platform::ui::UIRemoteNotificationTypeSound |
        platform::ui::UIRemoteNotificationTypeAlert);
}

}  // namespace application
