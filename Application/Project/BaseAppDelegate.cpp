#include "Application/Project/BaseAppDelegate.h"

#include <atomic>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "Application/Project/Controller/Account/LoginViewController.h"
#include "Application/Project/Controller/Account/SplashViewController.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Me/MeAreaHost.h"
#include "Application/Project/Logger/LogUploader.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/PushListener.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/DataProvider.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Entity/EntityModel.h"
#include "Vocen/Network/VocenMHttp.h"
#include "Vocen/Network/VocenMVoiceTalk.h"
#include "Vocen/VocenConfig.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/Reachability.h"
#include "platform/services/CrashReport.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/UsageAnalytics.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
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

// The digits of a hex text as bytes; none when it holds anything else or an odd count.
std::optional<std::vector<std::uint8_t>> bytesFromHex(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

}  // namespace

// The uploads under way. Each thread marks its end, so finished ones are joined (and their
// stacks freed) when the next starts.
struct BaseAppDelegate::LogUploads {
    struct Run {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex;
    std::vector<Run> runs;
};

BaseAppDelegate::BaseAppDelegate() : logUploads_(std::make_unique<LogUploads>()) {}

BaseAppDelegate::~BaseAppDelegate() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (splashTimer_) splashTimer_->invalidate();
    if (networkListener_) networkListener_->stopNotifier();
    waitForLogUploads();
}

void BaseAppDelegate::triggerLogUpload() {
    auto uploader = std::make_shared<LogUploader>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(logUploads_->mutex);
    auto& runs = logUploads_->runs;
    for (auto it = runs.begin(); it != runs.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = runs.erase(it);
        } else {
            ++it;
        }
    }
    runs.push_back({std::thread([uploader, done] {
                        uploader->triggerUpload();
                        done->store(true);
                    }),
                    done});
}

void BaseAppDelegate::waitForLogUploads() {
    std::vector<LogUploads::Run> runs;
    {
        std::lock_guard<std::mutex> lock(logUploads_->mutex);
        runs.swap(logUploads_->runs);
    }
    for (LogUploads::Run& run : runs) run.thread.join();
}

void BaseAppDelegate::prepareDataStores() {
    // The object graph lives for one run only (the original deleted its store at every start),
    // so the context is in memory; every screen shares it.
    datastore::EntityModel::registerEntities();
    auto context = platform::ManagedObjectContext::create();
    DataProvider::instance()->setMOC(context);
    CommonMethod::getInstance().setMOC(context);
    // Changes another context saves reach the screens' context.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::ManagedObjectContext::kDidSaveNotification, nullptr,
        [this](const platform::Notification& n) { handleSaveNotification(n); });
    prepareDB();
}

void BaseAppDelegate::prepareDB() { tpvlib::TpvDBConnection::prepareBizDB(); }

void BaseAppDelegate::handleSaveNotification(const platform::Notification& notification) {
    const auto context = DataProvider::instance()->MOC();
    // The app's own saves are in it already.
    if (!context || notification.object == context.get()) return;
    // The merge runs on the main thread, and the saving thread waits for it.
    platform::dispatch::mainQueue()->sync(
        [&] { context->mergeChangesFromContextDidSaveNotification(notification); });
}

void BaseAppDelegate::closeDataStores() { tpvlib::TpvDBConnection::closeDB(); }

void BaseAppDelegate::prepareCrashReporter() {
    platform::CrashReporter& reporter = platform::CrashReporter::sharedReporter();
    if (reporter.hasPendingCrashReport()) handleCrashReport();
    std::string identifier;
    if (auto bundle = platform::Bundle::mainBundle())
        identifier = bundle->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue();
    // This release's version text, as the request envelope and the crash log's name carry it.
    reporter.setApplicationInfo(identifier, "1.1.9");
    std::string error;
    if (!reporter.enableCrashReporter(&error))
        TPV_LOG("Warning: Could not enable crash reporter: %s", error.c_str());
}

void BaseAppDelegate::handleCrashReport() {
    std::string error;
    std::optional<platform::Bytes> data =
        platform::CrashReporter::sharedReporter().loadPendingCrashReportData(&error);
    if (!data) {
        TPV_LOG("Could not load crash report: %s", error.c_str());
        return;
    }
    std::optional<platform::CrashReport> report = platform::CrashReport::fromData(*data);
    if (!report) {
        TPV_LOG("Could not parse crash report");
        return;
    }
    TPV_LOG("Crashed on %s", platform::dateDescription(report->system.timestamp).c_str());
    TPV_LOG("Crashed with signal %s (code %s, address=0x%llx)", report->signal.name.c_str(),
            report->signal.code.c_str(), static_cast<unsigned long long>(report->signal.address));
}

bool BaseAppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                               const Value& /*options*/) {
    prepareApp();
    MeAreaScreens::registerBuiltScreens();

    arrangeSolidColorNavigationBar();
    generateConnectionIdentifier();
    initNetworkListener();
    // Remote notifications re-posted by applicationDidReceiveRemoteNotification reach the
    // screens that wait for them (or show as a banner).
    PushListener::defaultListener().addObserver();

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

void BaseAppDelegate::prepareApp() {
    // Everything the screens rely on before the first one is shown.
    prepareCrashReporter();
    loadNessesaryResource();
    AppManager::instance().setDeviceToken(std::string());
    // The framework posts the application's envelope without knowing the session state.
    tpvlib::TpvAsyncConnectorFacade::setCommonInfoEncoder(&CommonUtils::geneJSON);
    applyCurrentLanguage();
    prepareDataStores();
    TpvCommonUtils::parserDeviceSystemInfo();
}

void BaseAppDelegate::loadNessesaryResource() {
    makeWorkingDir();
    AppManager& manager = AppManager::instance();
    manager.prepareData();
    ProjectAPI::getInstance().setCommon(manager.common());
    prepareMessagingKit();
    manager.getAllUserProfiles();
}

void BaseAppDelegate::prepareMessagingKit() {
    const platform::Settings& settings = platform::Settings::instance();
    vocen::VocenConfig config;
    config.appKey = settings.string("messagingAppKey");
    const std::string builtInHost = settings.string("kitBuiltInLoginServer");
    if (!builtInHost.empty()) config.builtInLoginHost = builtInHost;
    auto constant = bytesFromHex(settings.string("kitSessionKeyConstantHex"));
    if (constant && constant->size() == vocen::VocenConfig::kCipherConstantSize) {
        config.cipherConstant = std::move(*constant);
    } else {
        // Without the constant no session key can be agreed on with the user server.
        TPV_LOG(
            "No usable session-key constant is configured (48 hex digits); the messaging "
            "kit runs plain");
    }
    vocen::setVocenConfig(std::move(config));
    // The portal's address until a login answer names another one.
    const std::string portal = settings.string("kitPortalBaseURL");
    if (!portal.empty()) vocen::VocenMHttp::setBuiltInServer(portal);
    vocen::VocenMVoiceTalk::installVoiceServices();
}

void BaseAppDelegate::startAnalytics() {
    platform::UsageAnalytics::startWithAppkey(
        platform::Settings::instance().string("analyticsAppKey"), 6, std::nullopt);
    std::string version;
    if (auto bundle = platform::Bundle::mainBundle())
        version = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
    platform::UsageAnalytics::setAppVersion(version);
    platform::UsageAnalytics::setLogEnabled(true);
}

void BaseAppDelegate::registerSharingApp() {
    if (!platform::WXApi::registerApp(platform::Settings::instance().string("weChatAppId")))
        TPV_LOG("No chat-sharing app id is configured; sharing stays off");
}

bool BaseAppDelegate::handleSharingURL(const std::string& url) {
    return platform::WXApi::handleOpenURL(url, this);
}

void BaseAppDelegate::onResp(const platform::BaseResp& resp) {
    if (auto waiting = wxApiDelegate_.lock()) waiting->onResp(resp);
}

void BaseAppDelegate::generateConnectionIdentifier() {
    // The moment, the device and a fixed number of the app, so that every launch is told apart.
    std::string source = platform::dateDescription(platform::dateNow()) + "_" +
                         TpvCommonUtils::deviceModel() + "_" +
                         platform::Settings::instance().string("connectionIdNumber");
    DataProvider::instance()->setDeviceConnectionIdentifier(CommonMethod::hashStringAsMD5(source));
}

void BaseAppDelegate::makeWorkingDir() {
    fs::path documents = TpvCommonUtils::documentsDirectory();
    for (const char* folder : {"download", "image"}) {
        std::error_code ec;
        platform::createPrivateFolders(documents / folder, ec);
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
    // The newer bar reaches under the status bar, so it has a picture of its own.
    if (TpvCommonUtils::currentOSVersion() >= 7) {
        platform::ui::UINavigationBar::setAppearanceBackgroundImage(
            platform::ui::imageNamed("pelmar_nav_top_background_blue"));
        application.setStatusBarStyle(platform::ui::UIStatusBarStyle::LightContent);
    } else {
        platform::ui::UINavigationBar::setAppearanceBackgroundImage(
            platform::ui::imageNamed("nav_top_background_blue"));
        application.setStatusBarStyle(platform::ui::UIStatusBarStyle::BlackOpaque);
    }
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
    platform::ui::UIWebView::removeAllCachedResponses();
    tpvlib::TpvImageManager::instance().clearImageCacheForHandleMemoryWarning();
}

void BaseAppDelegate::applicationWillTerminate(UIApplication& /*application*/) {
    // A chat on screen is left as the program ends: what it showed is read at the next start.
    CommunicatChatViewController::markChatsOnScreenRead();
    // The objects are saved first; the image clean-up deletes old rows of the database, so it
    // runs before the database closes.
    saveContext();
    tpvlib::TpvImageManager::instance().clearAllCachedAndLocalImages();
    closeDataStores();
    platform::NotificationCenter::defaultCenter().removeObserver(
        this, platform::ManagedObjectContext::kDidSaveNotification);
    PushListener::defaultListener().removeObserver();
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

// ---- The window's screens ----

std::shared_ptr<SplashViewController> BaseAppDelegate::splashVC() {
    if (!splashVC_) {
        splashVC_ = std::make_shared<SplashViewController>();
        splashVC_->setDelegate(
            std::static_pointer_cast<SplashViewControllerDelegate>(weak_from_this().lock()));
    }
    return splashVC_;
}

std::shared_ptr<HomepageContainerViewController> BaseAppDelegate::homepageContainer() {
    if (!homepageContainer_)
        homepageContainer_ =
            HomepageContainerViewController::create(DataProvider::instance()->MOC());
    return homepageContainer_;
}

std::shared_ptr<tpvlib::TpvNavigationController> BaseAppDelegate::homepageContainerNav() {
    if (!homepageContainerNav_)
        homepageContainerNav_ =
            std::make_shared<tpvlib::TpvNavigationController>(homepageContainer());
    return homepageContainerNav_;
}

void BaseAppDelegate::showSplash() {
    if (window_) window_->setRootViewController(splashVC());
}

std::shared_ptr<LoginViewController> BaseAppDelegate::makeLoginScreen() {
    auto container = homepageContainer();
    auto login = LoginViewController::create(container->MOC, container);
    login->setDelegate(
        std::static_pointer_cast<UserLoginViewControllerDelegate>(weak_from_this().lock()));
    return login;
}

void BaseAppDelegate::endSplash(SplashViewController* /*sender*/) {
    if (userLoginVC_) return;
    userLoginVC_ = makeLoginScreen();
    userLoginVC_->view()->setHidden(true);
    if (AppManager::instance().isAutoLogout())
        userLoginVC_->autoLogin();
    else
        userLoginVC_->bringToFront();
}

bool BaseAppDelegate::loginSuccessful(LoginViewController& /*sender*/) {
    goHomePage();
    iChatInstance::instance()->dologin(AppManager::instance().userId().value_or(""));
    return true;
}

void BaseAppDelegate::goHomePage() {
    clearSplashViewIfNeeded();
    // A login screen that showed itself lies on the window over the root; the home container
    // must not stay behind it.
    if (userLoginVC_ && userLoginVC_->isViewLoaded()) userLoginVC_->view()->removeFromSuperview();
    switchViews(homepageContainerNav());
}

void BaseAppDelegate::switchViews(
    const std::shared_ptr<platform::ui::UIViewController>& controller) {
    if (!window_ || !controller) return;
    auto fade = std::make_shared<platform::ui::CATransition>();
    fade->setDuration(kFadeDuration);
    fade->type = platform::ui::kCATransitionFade;
    window_->layer().addAnimation(fade, "transition");
    if (premiereNav_ && premiereNav_->isViewLoaded()) {
        premiereNav_->view()->setHidden(true);
        premiereNav_->view()->removeFromSuperview();
    }
    controller->view()->setHidden(false);
    window_->setRootViewController(controller);
    premiereNav_ = controller;
}

void BaseAppDelegate::clearSplashViewIfNeeded() {
    splashVC_.reset();
    UIApplication::sharedApplication().setStatusBarHidden(false,
                                                          platform::ui::UIStatusBarAnimation::Fade);
}

void BaseAppDelegate::clearSplash() {
    if (splashVC_ && splashVC_->isViewLoaded()) splashVC_->view()->removeFromSuperview();
    splashVC_.reset();
}

void BaseAppDelegate::clearLogin() {
    if (userLoginVC_ && userLoginVC_->isViewLoaded()) userLoginVC_->view()->removeFromSuperview();
    userLoginVC_.reset();
}

void BaseAppDelegate::clearHomepageViewController() {
    if (homepageContainer_) homepageContainer_->cancelConnectionAndImageLoading();
    homepageContainer_.reset();
    homepageContainerNav_.reset();
}

void BaseAppDelegate::logout() {
    if (!userLoginVC_) return;
    clearLogin();
    iChatInstance::instance()->dologout();
    userLoginVC_ = makeLoginScreen();
    if (window_) {
        const platform::ui::Rect bounds = window_->frame();
        userLoginVC_->view()->setFrame(
            platform::ui::Rect(0, 0, bounds.size.width, bounds.size.height));
        window_->setRootViewController(userLoginVC_);
    }
    AppManager::instance().setIsFromLogout(true);
    tpvlib::TpvCoreDataUtils::doDelete(DataProvider::instance()->MOC(), "ChatGroupDataModal");
}

void BaseAppDelegate::saveContext() {
    const auto& context = DataProvider::instance()->MOC();
    if (!context) return;
    platform::ManagedObjectContext::Error error;
    if (context->hasChanges() && !context->save(&error)) {
        std::string described =
            "Error Domain=" + error.domain + " Code=" + std::to_string(error.code);
        TPV_LOG("Unresolved error %s, %s", described.c_str(), error.message.c_str());
    }
}

}  // namespace application
