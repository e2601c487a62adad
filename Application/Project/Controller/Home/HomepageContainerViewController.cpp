/*
 * Switches content screens inside the container shown after login. A tab tap reaches a select
 * method, which passes a class name to show(); screenFor() supplies the screen, and
 * arrangeCurrentVC() takes the old one off and puts the new one in below the tab bar. currentVC_
 * and currentClass_ describe what is displayed, while screens_ keeps made screens by class name,
 * so a screen can outlast its time on display. The maker registry is shared by all containers
 * under one mutex. The container passes its own appearance callbacks on to the current screen by
 * hand.
 */
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"

#include <mutex>

#include "Application/Project/Controller/Home/TabBarView.h"
#include "Application/Project/Controller/Me/MeViewController.h"
#include "Application/Project/Controller/Me/MoreViewController.h"
#include "Application/Project/Controller/OA/OADetailViewController.h"
#include "Application/Project/Controller/OA/OALoginViewController.h"
#include "Application/Project/Controller/Training/TrainingViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;

namespace application {

namespace {

constexpr const char* kNetworkStatusNotification = "notify.network.status";

// A function-local static is built on first call, so a maker can be registered even from another
// file's static initialiser. Callers hold makersLock() while they touch the map.
std::map<std::string, HomepageContainerViewController::ScreenMaker>& makers() {
    static std::map<std::string, HomepageContainerViewController::ScreenMaker> registry;
    return registry;
}

std::mutex& makersLock() {
    static std::mutex lock;
    return lock;
}

// Falls back to the key itself when the pool has no entry, so keys that are already Chinese words,
// such as 办公, still read properly.
std::string text(const char* key) {
    return tpvlib::TpvTextPool::localizedStringForKey(key).value_or(key);
}

bool onIOS7() { return CommonMethod::is7System(); }

}  // namespace

// Affects only screens made afterwards: one that a container already keeps in screens_ stays until
// it is made anew or dropped.
void HomepageContainerViewController::registerContentScreen(const std::string& className,
                                                            ScreenMaker maker) {
    std::lock_guard<std::mutex> hold(makersLock());
    makers()[className] = std::move(maker);
}

// Afterwards screenFor() falls back to its built-in classes; names without a built-in class yield
// null.
void HomepageContainerViewController::unregisterContentScreens() {
    std::lock_guard<std::mutex> hold(makersLock());
    makers().clear();
}

std::shared_ptr<HomepageContainerViewController> HomepageContainerViewController::create(
    Context moc) {
    auto container = std::make_shared<HomepageContainerViewController>(std::move(moc));
    CommonMethod::getInstance().setNavigationRootViewController(container);
    return container;
}

HomepageContainerViewController::HomepageContainerViewController(Context moc)
    : TpvRootViewController(std::move(moc), true) {}

HomepageContainerViewController::~HomepageContainerViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Needs the container to be owned by a shared_ptr already, because sharedAs() supplies the weak
// reference here and the tab bar's delegate.
void HomepageContainerViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    view()->setOpaque(true);
    // The observer captures a weak pointer so that the notification center does not keep the
    // container alive; the destructor removes the registration, which is keyed by this.
    std::weak_ptr<HomepageContainerViewController> weak =
        sharedAs<HomepageContainerViewController>();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kNetworkStatusNotification, nullptr, [weak](const platform::Notification& n) {
            if (auto self = weak.lock()) self->notifyNetworkStatus(n);
        });
    // The bar comes first because showHomeView() ends in show(), which highlights tab 0 and skips
    // that while tabBar_ is null. The app title set in between gives way at once to the chat
    // title.
    initTabBar();
    initNavigationBarTitle();
    showHomeView();
}

void HomepageContainerViewController::initTabBar() {
    const double height = view()->frame().size.height;
    // A view 568 high gives 568 - 48 = 520. Before iOS 7 the navigation bar's height comes off
    // here too, so 460 gives 460 - 48 - 44 = 368; on iOS 7 that correction waits for
    // viewWillAppear().
    tabbarOriginalY_ = height - kTabBarHeight;
    if (!onIOS7()) {
        double bar = 44;
        if (auto nav = navigationController()) bar = nav->navigationBar()->frame().size.height;
        tabbarOriginalY_ -= bar;
    }
    // The bar stores the delegate weakly, so the container owning the bar and the bar calling the
    // container form no ownership cycle.
    tabBar_ = TabBarView::create(
        Rect(0, tabbarOriginalY_, view()->frame().size.width, kTabBarHeight),
        std::static_pointer_cast<TabDelegate>(sharedAs<HomepageContainerViewController>()));
    view()->addSubview(tabBar_);
}

void HomepageContainerViewController::initNavigationBarTitle() { setTitle(text("appTitle")); }

void HomepageContainerViewController::viewWillAppear(bool animated) {
    TpvRootViewController::viewWillAppear(animated);
    if (auto playing = std::dynamic_pointer_cast<ContentPlayback>(currentVC_)) playing->play();
    if (onIOS7() && tabBar_) {
        // tabbarOriginalY was measured on the view as it was made, as tall as the screen; the
        // view lies below the navigation and status bars.
        Rect frame = tabBar_->frame();
        frame.origin.x = 0;
        // With an original y of 520 and a status bar of 20, the bar lands at 520 - 44 - 20 = 456.
        // That is where moveTabBarToBottom() puts it once the view has shrunk to 504.
        frame.origin.y =
            tabbarOriginalY_ - 44 - UIApplication::sharedApplication().statusBarFrame().size.height;
        tabBar_->setFrame(frame);
    }
    if (currentVC_) currentVC_->viewWillAppear(animated);
}

// The content screens are not children in the platform's sense, so the container tells the shown
// one when it has come into view (the office portal logs in then).
void HomepageContainerViewController::viewDidAppear(bool animated) {
    TpvRootViewController::viewDidAppear(animated);
    if (currentVC_) currentVC_->viewDidAppear(animated);
}

// Counterpart of the play() in viewWillAppear(): playback halts while the container is off screen
// and resumes when it returns, with the same screen still current.
void HomepageContainerViewController::viewDidDisappear(bool animated) {
    TpvRootViewController::viewDidDisappear(animated);
    if (auto playing = std::dynamic_pointer_cast<ContentPlayback>(currentVC_)) playing->stopPlay();
}

// Status 2, for example, gives 聊天（正在连接...）; a value other than 0, 2 and 4 gives the bare title.
std::string HomepageContainerViewController::chatTitle(std::int32_t status) {
    const char* suffix = status == 0   ? "（未连接）"
                         : status == 2 ? "（正在连接...）"
                         : status == 4 ? "（正在加载...）"
                                       : "";
    return std::string("聊天") + suffix;
}

void HomepageContainerViewController::notifyNetworkStatus(const platform::Notification& n) {
    // Another screen's title must not be overwritten. Nothing is lost by dropping the status,
    // since selectCommunicate() reads the current one from AppManager when the chat list comes
    // back.
    if (currentClass_ != kCommunicationList) return;
    if (!n.userInfo.isDictionary()) return;
    updateNavigationTitleWithNetworkConnectionStatus(
        static_cast<std::int32_t>(n.userInfo["status"].intValue()));
}

void HomepageContainerViewController::updateNavigationTitleWithNetworkConnectionStatus(
    std::int32_t status) {
    setTitle(chatTitle(status));
}

// Measures the view as it is now, unlike tabbarOriginalY_, which was taken at load time. Before
// iOS 7 it does nothing, as the original y already allows for the navigation bar.
void HomepageContainerViewController::moveTabBarToBottom() {
    if (!onIOS7() || !tabBar_) return;
    Rect frame = tabBar_->frame();
    frame.origin.y = view()->frame().size.height - frame.size.height;
    tabBar_->setFrame(frame);
}

std::shared_ptr<tpvlib::TpvRootViewController> HomepageContainerViewController::screenFor(
    const std::string& className, bool anew) {
    // Inserts a null entry for a name seen for the first time. A null entry does not count as
    // kept, so a name that had no maker is tried again on the next call.
    auto& kept = screens_[className];
    if (kept && !anew) return kept;
    // The maker is copied under the lock and run after its release. The mutex is not recursive, so
    // a maker that registered another screen while it was held would deadlock.
    ScreenMaker maker;
    {
        std::lock_guard<std::mutex> hold(makersLock());
        auto it = makers().find(className);
        if (it != makers().end()) maker = it->second;
    }
    // A registered maker wins over the built-in classes below. With anew, the result replaces the
    // map entry, while currentVC_ still holds the old screen if it is the one displayed.
    if (maker) {
        kept = maker(*this);
    } else if (className == kMe) {
        kept = std::make_shared<MeViewController>(MOC, sharedAs<TpvRootViewController>());
    } else if (className == kTraining) {
        kept = std::make_shared<training::TrainingViewController>(MOC, sharedAs<TpvRootViewController>());
    } else if (className == kMore) {
        kept = std::make_shared<MoreViewController>(
            MOC, sharedAs<TpvRootViewController>(),
            static_cast<std::int32_t>(view()->frame().size.height - kTabBarHeight));
    } else if (className == kOALogin) {
        kept = OALoginViewController::create(MOC, officeHost());
    } else if (className == kOADetail) {
        auto portal = std::make_shared<OADetailViewController>(officeHost());
        portal->strTitle = text(OADetailViewController::kTitle);
        kept = portal;
    } else {
        kept = nullptr;
    }
    return kept;
}

// Looks up without inserting, so asking never adds an entry; null means either no entry or an
// entry whose making gave nothing.
std::shared_ptr<tpvlib::TpvRootViewController> HomepageContainerViewController::kept(
    const std::string& className) const {
    auto it = screens_.find(className);
    return it == screens_.end() ? nullptr : it->second;
}

std::shared_ptr<tpvlib::TpvRootViewController>
HomepageContainerViewController::communicationViewController() const {
    return kept(kCommunicationList);
}

// The cast gives null when a registered maker supplied a screen of another class under this name,
// so a null result does not prove that nothing is kept.
std::shared_ptr<MeViewController> HomepageContainerViewController::meViewController() const {
    return std::dynamic_pointer_cast<MeViewController>(kept(kMe));
}

std::shared_ptr<OALoginViewController> HomepageContainerViewController::oaViewController() const {
    return std::dynamic_pointer_cast<OALoginViewController>(kept(kOALogin));
}

std::shared_ptr<OADetailViewController> HomepageContainerViewController::oaDetailViewController()
    const {
    return std::dynamic_pointer_cast<OADetailViewController>(kept(kOADetail));
}

std::shared_ptr<tpvlib::TpvRootViewController>
HomepageContainerViewController::informationViewController() const {
    return kept(kInformation);
}

std::shared_ptr<tpvlib::TpvRootViewController>
HomepageContainerViewController::trainingViewController() const {
    return kept(kTraining);
}

std::shared_ptr<MoreViewController> HomepageContainerViewController::moreViewController() const {
    return std::dynamic_pointer_cast<MoreViewController>(kept(kMore));
}

void HomepageContainerViewController::show(const std::string& className, bool anew,
                                           const std::string& title, bool clearsBarButtons,
                                           bool highlightsChat) {
    // Selecting the displayed class again does nothing: no new screen even with anew, and no
    // change to title or buttons.
    if (currentClass_ == className) return;
    if (clearsBarButtons) clearNaviBarItem();
    setTitle(title);
    // The new screen is made before arrangeCurrentVC() removes the old one, so a maker still sees
    // the previous currentVC() and currentClass().
    arrangeCurrentVC(screenFor(className, anew), className);
    if (highlightsChat && tabBar_) tabBar_->switchTabHighlightStatus(0);
    // Must follow arrangeCurrentVC(), which puts the bar back at tabbarOriginalY_; on iOS 7 that
    // is too low once the view lies below the navigation bar.
    moveTabBarToBottom();
}

void HomepageContainerViewController::selectCommunicate() {
    show(kCommunicationList, false, chatTitle(AppManager::instance().connectionStatus()), true,
         true);
}

// Reloads the stored office account first, then picks the screen: a non-empty password leads
// straight to the portal, a missing or empty one to the login.
void HomepageContainerViewController::selectOA() {
    AppManager& manager = AppManager::instance();
    manager.getOAUserInfoFromLocal();
    if (manager.OAPswd() && !manager.OAPswd()->empty()) {
        selectOADetail();
        return;
    }
    show(kOALogin, true, text("办公"), false, false);
}

void HomepageContainerViewController::selectOADetail() {
    show(kOADetail, true, text("办公"), false, false);
}

std::shared_ptr<UINavigationItem> HomepageContainerViewController::officeNavigationItem() {
    return navigationItem();
}

// The office screens are kept in screens_, so a strong reference back to the container would form
// a cycle and neither side would be freed.
std::weak_ptr<OfficeHost> HomepageContainerViewController::officeHost() {
    return std::static_pointer_cast<OfficeHost>(sharedAs<HomepageContainerViewController>());
}

void HomepageContainerViewController::selectMe() { show(kMe, false, text("我"), true, false); }

// Shares the chat tab's highlight and title, but the title is a snapshot: notifyNetworkStatus()
// updates it only while the chat list is current.
void HomepageContainerViewController::selectHomepage() {
    show(kInformation, false, chatTitle(AppManager::instance().connectionStatus()), false, true);
}

void HomepageContainerViewController::selectEvent() {
    show(kTraining, false, text("学习培训"), false, false);
}

void HomepageContainerViewController::selectPersonal() {
    show(kMore, false, text("更多"), false, false);
}

void HomepageContainerViewController::selectBizOpp() {
    if (currentClass_ == kBusiness || currentClass_ == kUserSearch || currentClass_ == kConsumer)
        return;
    moveTabBarToBottom();
}

void HomepageContainerViewController::arrangeCurrentVC(
    const std::shared_ptr<tpvlib::TpvRootViewController>& screen, const std::string& className) {
    // Must run before currentVC_ and currentClass_ are assigned, since it tears down whatever they
    // name and then clears both.
    removeCurrentView();
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false);
    if (tabBar_) {
        Rect frame = tabBar_->frame();
        frame.origin.x = 0;
        frame.origin.y = tabbarOriginalY_;
        tabBar_->setFrame(frame);
    }
    currentVC_ = screen;
    currentClass_ = className;
    // The chat list places its bar buttons (which the switch has just cleared), registers for
    // messages and redraws its rows when it is about to appear: it is told so when its view
    // joins the container on screen.
    const bool onScreen = isVisible();
    if (screen && onScreen && className == kCommunicationList) screen->viewWillAppear(false);
    if (screen) {
        screen->parentVC = sharedAs<TpvRootViewController>();
        view()->addSubview(screen->view());
    }
    // addSubview() puts the new view on top, so the bar has to be raised again or a full-height
    // screen would cover it.
    if (tabBar_) view()->bringSubviewToFront(tabBar_);
    // A screen swapped in while the container is on screen comes into view at once.
    if (screen && onScreen) screen->viewDidAppear(false);
}

// Playback stops while currentVC_ still points at the screen; clearCurrentVC() drops that pointer
// but leaves the screen in screens_.
void HomepageContainerViewController::removeCurrentView() {
    if (auto playing = std::dynamic_pointer_cast<ContentPlayback>(currentVC_)) playing->stopPlay();
    clearCurrentVC();
}

void HomepageContainerViewController::clearCurrentVC() {
    if (currentVC_) {
        currentVC_->cancelConnectionAndImageLoading();
        currentVC_->cancelLocation();
        // The chat list leaving the screen takes its bar buttons away and stops listening.
        if (isVisible() && currentClass_ == kCommunicationList && currentVC_->isViewLoaded())
            currentVC_->viewWillDisappear(false);
        // Asking for view() could load it just to remove it, hence the isViewLoaded() check first.
        if (currentVC_->isViewLoaded()) currentVC_->view()->removeFromSuperview();
    }
    currentVC_.reset();
    currentClass_.clear();
}

void HomepageContainerViewController::clearNaviBarItem() {
    auto item = navigationItem();
    item->setLeftBarButtonItem(nullptr);
    item->setRightBarButtonItem(nullptr);
}

// Drops the me screen from the kept ones. If it is on display, currentVC_ holds it until the next
// switch, and a later selectMe() then makes a fresh one.
void HomepageContainerViewController::clearAllViewController() { screens_.erase(kMe); }

void HomepageContainerViewController::refreshTabItems() {
    if (tabBar_) tabBar_->refreshItems();
}

void HomepageContainerViewController::refreshBadges() {
    if (tabBar_) tabBar_->refreshBadges();
}

// Height left above the tab bar: a view of 504 gives 504 - 48 = 456.
double HomepageContainerViewController::contentHeight() {
    return view()->frame().size.height - kTabBarHeight;
}

}  // namespace application
