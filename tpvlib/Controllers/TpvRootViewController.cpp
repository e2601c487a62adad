#include "tpvlib/Controllers/TpvRootViewController.h"

#include <vector>

#include "platform/coredata/FetchedResultsController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/LocationManager.h"
#include "platform/services/UsageAnalytics.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"
#include "tpvlib/Location/TpvLocationManager.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Network/TpvSyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvNavigationBarCategory.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/Image/TpvImageCache.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace {
// The screens' navigation bars are painted by the framework's category; referring to it keeps
// it in every program that shows these screens.
[[maybe_unused]] const bool kNavigationBarsPainted = tpvlib::TpvNavigationBarCategory::installed();
}  // namespace

namespace tpvlib {

using namespace platform::ui;

namespace {

constexpr int kErrorMessageType = 3;
constexpr double kBarFontSize = 13;
constexpr double kBarLabelMaxWidth = 200;
constexpr double kBarRightMargin = 10;
constexpr int kTitleMaxDots = 6;
const char* const kLoadingTitle = "正在加载";

// One counter for every screen: a screen that starts the title animation goes on with the
// dots where the previous one stopped.
int titleDots = 0;

UIColor screenBackground() { return UIColor::fromRGB8(225, 229, 231); }

// The screens whose loading bar is up. A screen that goes off screen closes its own bar and the
// bars of the pages shown inside its view (tab pages are not in the navigation stack and get no
// disappearance of their own).
std::vector<std::weak_ptr<TpvRootViewController>>& screensWithBar() {
    static std::vector<std::weak_ptr<TpvRootViewController>> screens;
    return screens;
}

void forgetBarOf(const TpvRootViewController* screen) {
    auto& screens = screensWithBar();
    std::erase_if(screens, [screen](const std::weak_ptr<TpvRootViewController>& weak) {
        auto shown = weak.lock();
        return !shown || shown.get() == screen;
    });
}

}  // namespace

TpvRootViewController::TpvRootViewController(Context moc) : MOC(std::move(moc)) {
    observeSessionRenewal();
}

TpvRootViewController::TpvRootViewController(Context moc, bool withoutBackButton)
    : MOC(std::move(moc)) {
    noNeedBackButton = withoutBackButton;
    observeSessionRenewal();
}

TpvRootViewController::~TpvRootViewController() {
    // Removed before anything else goes, so no notice reaches a half-destroyed screen.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (timerTitleLoading_) timerTitleLoading_->invalidate();
    // The bar lives on the window: it goes with its screen, whatever the screen's loads do.
    if (asyncLoadingBackgroundView_) asyncLoadingBackgroundView_->removeFromSuperview();
}

std::shared_ptr<TpvConnectorDelegate> TpvRootViewController::selfAsDelegate() {
    return sharedAs<TpvRootViewController>();
}

// ---- Connector ownership ----

std::shared_ptr<TpvAsyncConnectorFacade> TpvRootViewController::setupAsyncConnectorForUrl(
    const std::string& url, std::int32_t contentType) {
    auto facade = TpvAsyncConnectorFacade::create(selfAsDelegate(), contentType);
    connDic[url] = facade;
    return facade;
}

std::shared_ptr<TpvSyncConnectorFacade> TpvRootViewController::setupSyncConnectorForUrl(
    const std::string& url, std::int32_t contentType) {
    auto facade = TpvSyncConnectorFacade::create(selfAsDelegate(), contentType);
    connDic[url] = facade;
    return facade;
}

void TpvRootViewController::registerRequestUrl(const std::string& url,
                                               const std::shared_ptr<TpvConnector>& connFacade) {
    if (!url.empty()) connDic[url] = connFacade;
}

void TpvRootViewController::registerImageUrl(const std::string& url) {
    if (!url.empty()) imageUrlDic[url] = url;
}

void TpvRootViewController::cancelSubViewConnections() {
    // A cancelled connector reports at once and its report removes its own key; walk a copy.
    const ConnectorMap snapshot = connDic;
    for (const auto& [url, connector] : snapshot) {
        if (connector) connector->cancelConnection();
    }
    connDic.clear();
}

void TpvRootViewController::cancelConnection() {
    if (auto current = connFacade) current->cancelConnection();
    cancelSubViewConnections();
}

void TpvRootViewController::cancelConnectionAndImageLoading() {
    cancelConnection();
    if (!imageUrlDic.empty()) {
        TpvImageManager::instance().imageCache()->cancelPendingImageLoadProcess(imageUrlDic);
    }
}

// ---- Connector reports ----

void TpvRootViewController::connectStarted(const std::string&, std::int32_t) {
    connectionResultMessage.clear();
    connectionErrorMsg.clear();
    TpvSystemInfoManager::instance().setSessionExpired(false);
    sessionExpiredRequestType = -1;
    sessionExpiredUrl.clear();
}

void TpvRootViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                        std::int32_t contentType) {
    connectDoneCloseAsyncLoadingView(data, url, contentType, true);
}

void TpvRootViewController::connectDoneCloseAsyncLoadingView(const platform::Bytes&,
                                                             const std::string& url, std::int32_t,
                                                             bool close) {
    connFacade.reset();
    if (close) closeAsyncLoadingView();
    if (!url.empty()) {
        connDic.erase(url);
        errorMsgDic.erase(url);
    }
}

void TpvRootViewController::connectCancelled(const std::string& url, std::int32_t) {
    connFacade.reset();
    closeAsyncLoadingView();
    if (!url.empty()) connDic.erase(url);
}

void TpvRootViewController::connectFailed(const std::optional<platform::URLError>&,
                                          const std::string& url, std::int32_t) {
    connFacade.reset();
    if (!connectionErrorMsg.empty()) {
        TpvUIUtils::showNotificationOnTopWithMsg(connectionErrorMsg, kErrorMessageType, true);
    }
    closeAsyncLoadingView();
    // The parser's text for this URL stays: the screen may still read it.
    if (!url.empty()) connDic.erase(url);
}

void TpvRootViewController::parserConnectionError(const platform::URLError& error) {
    if (error.code == platform::URLError::kNotConnectedToInternet) {
        connectionErrorMsg = TpvTextPool::textForKey("networkUnstableMsg");
    } else if (error.code == platform::URLError::kTimedOut) {
        connectionErrorMsg = TpvTextPool::textForKey("timeoutMsg");
    }
}

void TpvRootViewController::traceParserXMLErrorMessage(const std::string& message,
                                                       const std::string& url) {
    if (!url.empty()) errorMsgDic[url] = message;
}

bool TpvRootViewController::connectionMessageIsEmpty(
    const std::optional<platform::URLError>& error) {
    if (!connectionErrorMsg.empty()) return false;
    if (!error) return true;
    connectionErrorMsg = error->description;
    return false;
}

// ---- Loading bar ----

Rect TpvRootViewController::firstWindowFrame() {
    auto windows = UIApplication::sharedApplication().windows();
    if (windows.empty()) return UIScreen::mainScreen().bounds();
    return windows.front()->frame();
}

void TpvRootViewController::showAsyncLoadingView(const std::string& text, bool block) {
    if (asyncLoadingBackgroundView_) return;
    blockCurrentView_ = block;
    if (block) view()->setUserInteractionEnabled(false);
    stopAsyncLoading_ = false;

    const Rect w = firstWindowFrame();
    auto windows = UIApplication::sharedApplication().windows();
    asyncLoadingBackgroundView_ = UIView::create(Rect(0, w.size.height, w.size.width, kBarHeight));
    asyncLoadingBackgroundView_->setBackgroundColor(UIColor::black());
    asyncLoadingBackgroundView_->setAlpha(0.7);
    if (!windows.empty()) windows.front()->addSubview(asyncLoadingBackgroundView_);
    screensWithBar().push_back(sharedAs<TpvRootViewController>());

    if (!asyncLoadingLabel_) {
        asyncLoadingLabel_ = std::make_shared<UILabel>();
        asyncLoadingLabel_->setBackgroundColor(UIColor::clear());
        asyncLoadingLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
        asyncLoadingLabel_->setTextColor(UIColor::whiteColor());
        asyncLoadingLabel_->setFont(TpvCommonUtils::boldFontWithSize(kBarFontSize));
    }
    asyncLoadingBackgroundView_->addSubview(asyncLoadingLabel_);
    changeAsyncLoadingMessage(text);

    auto bar = asyncLoadingBackgroundView_;
    UIView::beginAnimations(kAsyncLoadingKey);
    UIView::setAnimationDuration(kBarAnimationDuration);
    bar->setFrame(Rect(0, w.size.height - kBarHeight, w.size.width, kBarHeight));
    UIView::commitAnimations();
}

void TpvRootViewController::changeAsyncLoadingMessage(const std::string& text) {
    if (!asyncLoadingLabel_) return;
    asyncLoadingLabel_->setText(text);
    const Rect w = firstWindowFrame();
    const auto size = TpvCommonUtils::sizeForText(text, asyncLoadingLabel_->font(),
                                                  platform::graphics::Size{kBarLabelMaxWidth, 1e9},
                                                  platform::graphics::LineBreakMode::WordWrap);
    asyncLoadingLabel_->setFrame(Rect(w.size.width - kBarRightMargin - size.width,
                                      kBarHeight / 2 - size.height / 2, size.width, size.height));
}

void TpvRootViewController::closeAsyncLoadingView() {
    if (blockCurrentView_) {
        if (isViewLoaded()) view()->setUserInteractionEnabled(true);
        blockCurrentView_ = false;
    }
    stopAsyncLoading_ = true;
    if (!asyncLoadingBackgroundView_ || !asyncLoadingLabel_) return;

    const Rect w = firstWindowFrame();
    auto bar = asyncLoadingBackgroundView_;
    std::weak_ptr<TpvRootViewController> weakSelf = sharedAs<TpvRootViewController>();
    UIView::beginAnimations(kAsyncLoadingKey);
    UIView::setAnimationDuration(kBarAnimationDuration);
    UIView::setAnimationDelegate(sharedAs<TpvRootViewController>());
    UIView::setAnimationDidStopSelector([weakSelf, bar](const std::string&, bool, void*) {
        auto self = weakSelf.lock();
        // A later bar of the same screen is not this animation's business.
        if (self && self->asyncLoadingBackgroundView_ == bar) self->clearAsyncLoadingViews();
    });
    bar->setFrame(Rect(0, w.size.height, w.size.width, kBarHeight));
    UIView::commitAnimations();
}

void TpvRootViewController::clearAsyncLoadingViews() {
    if (asyncLoadingLabel_) asyncLoadingLabel_->removeFromSuperview();
    asyncLoadingLabel_.reset();
    if (operaFacebookImageView) operaFacebookImageView->removeFromSuperview();
    operaFacebookImageView.reset();
    if (asyncLoadingBackgroundView_) asyncLoadingBackgroundView_->removeFromSuperview();
    asyncLoadingBackgroundView_.reset();
    forgetBarOf(this);
    if (!connectionResultMessage.empty()) showTinyNotification(connectionResultMessage);
}

// ---- Tiny notice ----

void TpvRootViewController::showTinyNotification(const std::optional<std::string>& text) {
    if (tinyNotifyBackgroundView_ || !text || text->empty()) return;
    const Rect w = firstWindowFrame();
    auto windows = UIApplication::sharedApplication().windows();

    tinyNotifyBackgroundView_ = UIView::create();
    tinyNotifyBackgroundView_->setBackgroundColor(UIColor::black());
    tinyNotifyBackgroundView_->setAlpha(0.7);
    if (!windows.empty()) windows.front()->addSubview(tinyNotifyBackgroundView_);

    tinyNotifyLabel_ = std::make_shared<UILabel>();
    const UIFont font = TpvCommonUtils::boldFontWithSize(kBarFontSize);
    tinyNotifyLabel_->setFont(font);
    tinyNotifyLabel_->setBackgroundColor(UIColor::clear());
    tinyNotifyLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    tinyNotifyLabel_->setTextColor(UIColor::whiteColor());
    tinyNotifyLabel_->setText(*text);
    const double viewWidth = view()->frame().size.width;
    const auto size = TpvCommonUtils::sizeForText(text, font, {viewWidth, 1e9},
                                                  platform::graphics::LineBreakMode::WordWrap);
    tinyNotifyLabel_->setFrame(Rect(5, 5, size.width, size.height));
    tinyNotifyBackgroundView_->addSubview(tinyNotifyLabel_);

    const double boxWidth = size.width + 10;
    tinyNotifyBackgroundView_->setFrame(
        Rect(w.size.width - boxWidth, w.size.height, boxWidth, kTinyNoticeHeight));
    auto box = tinyNotifyBackgroundView_;
    std::weak_ptr<TpvRootViewController> weakSelf = sharedAs<TpvRootViewController>();
    UIView::animateWithDuration(
        kBarAnimationDuration,
        [box, w] {
            Rect f = box->frame();
            f.origin.y = w.size.height - kTinyNoticeHeight;
            box->setFrame(f);
        },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock()) self->tinyInfoShowDone();
        });
}

void TpvRootViewController::tinyInfoShowDone() {
    auto box = tinyNotifyBackgroundView_;
    if (!box) return;
    std::weak_ptr<TpvRootViewController> weakSelf = sharedAs<TpvRootViewController>();
    const double bottom = firstWindowFrame().size.height;
    // The wait is a timer rather than an animation delay: an animation moves the notice to its
    // end place at once, and it must stay readable where it is for the whole wait.
    platform::Timer::scheduled(kTinyNoticeShownTime, false,
                               [weakSelf, box, bottom](platform::Timer&) {
                                   UIView::animateWithDuration(
                                       kBarAnimationDuration,
                                       [box, bottom] {
                                           Rect f = box->frame();
                                           f.origin.y = bottom;
                                           box->setFrame(f);
                                       },
                                       [weakSelf](bool) {
                                           if (auto self = weakSelf.lock())
                                               self->clearTinyNotifyViews();
                                       });
                               });
}

void TpvRootViewController::clearTinyNotifyViews() {
    if (tinyNotifyLabel_) tinyNotifyLabel_->removeFromSuperview();
    tinyNotifyLabel_.reset();
    if (tinyNotifyBackgroundView_) tinyNotifyBackgroundView_->removeFromSuperview();
    tinyNotifyBackgroundView_.reset();
}

// ---- Title animation ----

int TpvRootViewController::titleLoadingCounter() { return titleDots; }
void TpvRootViewController::resetTitleLoadingCounterForTesting() { titleDots = 0; }

void TpvRootViewController::startLoadingTitle() {
    if (timerTitleLoading_) return;
    std::weak_ptr<TpvRootViewController> weakSelf = sharedAs<TpvRootViewController>();
    timerTitleLoading_ =
        platform::Timer::scheduled(kTitleTickInterval, true, [weakSelf](platform::Timer&) {
            if (auto self = weakSelf.lock()) self->timerTitleLoading();
        });
    timerTitleLoading_->fire();
}

void TpvRootViewController::timerTitleLoading() {
    navigationItem()->setTitle(kLoadingTitle +
                               std::string(static_cast<std::size_t>(titleDots), '.'));
    titleDots = titleDots >= kTitleMaxDots ? 0 : titleDots + 1;
}

void TpvRootViewController::stopLoadingTitle() {
    if (timerTitleLoading_) timerTitleLoading_->invalidate();
    timerTitleLoading_.reset();
}

void TpvRootViewController::resetTitle(const std::string& title) {
    stopLoadingTitle();
    navigationItem()->setTitle(title);
}

// ---- Navigation bar ----

void TpvRootViewController::initBackButton() {
    auto button = TpvBarItemButton::initBackStyleButtonWithFrame(Rect(-10, 0, 48, 44));
    std::weak_ptr<TpvRootViewController> weakSelf = sharedAs<TpvRootViewController>();
    button->addTarget(
        weakSelf,
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->back();
        },
        UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withCustomView(button));
}

void TpvRootViewController::addRightBarButtonWithTitle(const std::optional<std::string>& title,
                                                       std::weak_ptr<const void> target,
                                                       std::function<void()> action) {
    rightButton = TpvBarItemButton::initRightButtonWithFrame(
        Rect(0, 0, 0, 44), title, std::move(target), [action](UIControl&) {
            if (action) action();
        });
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::withCustomView(rightButton));
}

void TpvRootViewController::addLeftBarButtonWithTitle(const std::optional<std::string>& title,
                                                      std::weak_ptr<const void> target,
                                                      std::function<void()> action) {
    leftButton = TpvBarItemButton::initLeftButtonWithFrame(Rect(0, 0, 0, 44), title,
                                                           std::move(target), [action](UIControl&) {
                                                               if (action) action();
                                                           });
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withCustomView(leftButton));
}

void TpvRootViewController::setRightButtonTitle(const std::optional<std::string>& title) {
    if (rightButton) rightButton->setTitle(title, UIControlStateNormal);
}

void TpvRootViewController::setLeftButtonTitle(const std::optional<std::string>& title) {
    if (leftButton) leftButton->setTitle(title, UIControlStateNormal);
}

void TpvRootViewController::initNavigationbar() {
    std::weak_ptr<TpvRootViewController> weakSelf = sharedAs<TpvRootViewController>();
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withImage(
        imageNamed("home_btn.png"), UIBarButtonItemStyle::Bordered, weakSelf,
        [weakSelf](UIBarButtonItem&) {
            if (auto self = weakSelf.lock()) self->menuBtnTapped();
        }));
}

void TpvRootViewController::menuBtnTapped() { TpvSystemInfoManager::instance().backToHomepage(); }

void TpvRootViewController::updateNavigationBarSizeFont(const std::string& fontName,
                                                        std::int32_t size) {
    UITextAttributes attributes = UINavigationBar::appearanceTitleTextAttributes();
    attributes.textColor = UIColor::fromRGB8(254, 254, 254);
    attributes.font = UIFont(fontName, size);
    UINavigationBar::setAppearanceTitleTextAttributes(attributes);
}

void TpvRootViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void TpvRootViewController::backToRootViewController() {
    cancelConnection();
    dropLocationRequest();
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

void TpvRootViewController::backToHomepage() {
    cancelConnection();
    dropLocationRequest();
    if (!imageUrlDic.empty()) {
        TpvImageManager::instance().imageCache()->cancelPendingImageLoadProcess(imageUrlDic);
    }
    if (!holder.expired() && backToHomeAction) backToHomeAction();
}

// ---- Screen lifecycle ----

void TpvRootViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    initScreenSize();
    setEdgesForExtendedLayout(UIRectEdgeNone);
    view()->setBackgroundColor(screenBackground());
    if (!noNeedBackButton) initBackButton();
    if (needGoHome) initNavigationbar();
    updateNavigationBarSizeFont("MicrosoftYaHei", 18);
}

void TpvRootViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    platform::UsageAnalytics::beginLogPageView(className());
}

void TpvRootViewController::viewDidDisappear(bool animated) {
    closeAsyncLoadingView();
    if (isViewLoaded()) {
        const auto shown = screensWithBar();  // closing changes the list
        for (const auto& weak : shown) {
            auto page = weak.lock();
            if (page && page.get() != this && page->isViewLoaded() &&
                page->view()->isDescendantOfView(view().get()))
                page->closeAsyncLoadingView();
        }
    }
    platform::UsageAnalytics::endLogPageView(className());
    UIViewController::viewDidDisappear(animated);
}

bool TpvRootViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::Portrait;
}

UIStatusBarStyle TpvRootViewController::preferredStatusBarStyle() {
    return UIStatusBarStyle::LightContent;
}

void TpvRootViewController::presentModalViewController(const std::shared_ptr<UIViewController>& vc,
                                                       bool animated) {
    UIViewController::presentModalViewController(vc, animated);
    if (TpvUIUtils::showingNotification()) TpvUIUtils::hideNotification();
}

void TpvRootViewController::initScreenSize() { screenSize = UIScreen::mainScreen().bounds().size; }

void TpvRootViewController::initTableView() {
    if (tableView) tableView->setBackgroundColor(screenBackground());
}

void TpvRootViewController::deselectCell() {
    if (!tableView) return;
    if (auto selected = tableView->indexPathForSelectedRow()) {
        tableView->deselectRowAtIndexPath(*selected, true);
    }
}

// ---- Fetched results ----

void TpvRootViewController::fetchContentFromMOC() {
    fetchedRC.reset();
    platform::FetchedResultsController::deleteCache(std::nullopt);
    configureMOCFetchConditions();
    fetchedRC = TpvCoreDataUtils::fetchObject(MOC, nullptr, entityName, sectionNameKeyPath,
                                              descriptors, predicate);
    if (!fetchedRC) return;
    platform::ManagedObjectContext::Error error;
    if (!fetchedRC->performFetch(&error)) {
        TPV_LOG("Unhandled error performing fetch: %s", error.message.c_str());
    }
}

TpvRootViewController::Controller TpvRootViewController::prepareFetchRC() {
    setFetchCondition();
    fetchedRC = TpvCoreDataUtils::fetchObject(MOC, fetchedRC, entityName, std::string(),
                                              descriptors, predicate);
    return fetchedRC;
}

// ---- Location ----

void TpvRootViewController::triggerGetLocation() {
    if (TpvCommonUtils::currentOSVersion() >= 4.2f &&
        platform::LocationManager::authorizationStatus() ==
            platform::LocationAuthorizationStatus::Denied) {
        // The button only closes the alert.
        platform::ui::UIAlertView::create(TpvTextPool::textForKey("nearbyServiceUnavailableMsg"),
                                          TpvTextPool::textForKey("locationServiceDeniedMsg"), {},
                                          TpvTextPool::textForKey("okTitle"))
            ->show();
        return;
    }
    locationManager =
        TpvLocationManager::create(sharedAs<TpvRootViewController>(), /*showAlertMsg=*/false);
    locationManager->getCurrentLocation();
}

void TpvRootViewController::cancelLocation() {
    if (auto running = locationManager) running->cancelLocation();
}

void TpvRootViewController::dropLocationRequest() {
    std::shared_ptr<TpvLocationManager> running = locationManager;
    cancelLocation();
    if (!running) return;
    running->setDelegate(nullptr);
    // No late report will come to clear it.
    userCancelledLocate = false;
}

void TpvRootViewController::locationManagerDidReceiveLocation(TpvLocationManager& manager,
                                                              const platform::Location& location) {
    (void)manager;
    TpvSystemInfoManager::instance().setLatitude(location.latitude);
    TpvSystemInfoManager::instance().setLongitude(location.longitude);
    locationManager.reset();
    locationResult(0);
}

void TpvRootViewController::locationManagerDidFail(TpvLocationManager& manager) {
    // After a cancel the manager was let go already; this is the time-out's late report.
    if (userCancelledLocate) {
        userCancelledLocate = false;
    }
    if (locationManager.get() == &manager) locationManager.reset();
    locationResult(1);
}

void TpvRootViewController::locationManagerCancelled(TpvLocationManager& manager) {
    if (locationManager.get() == &manager) locationManager.reset();
    userCancelledLocate = true;
    locationResult(1);
}

// ---- Picker selections ----

void TpvRootViewController::clearPickerSelIndex2Init(std::int32_t count) {
    auto& info = TpvSystemInfoManager::instance();
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    info.pickerSel0IndexList().assign(n, -1);
    info.pickerSel1IndexList().assign(n, -1);
}

std::int32_t TpvRootViewController::pickerList0Index() const {
    const auto& list = TpvSystemInfoManager::instance().pickerSel0IndexList();
    if (iFliterIndex < 0 || static_cast<std::size_t>(iFliterIndex) >= list.size()) return 0;
    const int row = list[static_cast<std::size_t>(iFliterIndex)];
    return row == -1 ? 0 : row;
}

void TpvRootViewController::storePickerSelection() {
    if (!isPickSelChange) return;
    auto& info = TpvSystemInfoManager::instance();
    auto store = [this](std::vector<int>& list, int row) {
        if (iFliterIndex >= 0 && static_cast<std::size_t>(iFliterIndex) < list.size()) {
            list[static_cast<std::size_t>(iFliterIndex)] = row;
        }
    };
    store(info.pickerSel0IndexList(), pickSel0Index);
    store(info.pickerSel1IndexList(), pickSel1Index);
}

// ---- Session renewal ----

void TpvRootViewController::observeSessionRenewal() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kRedoRequestNotify, nullptr,
        [this](const platform::Notification& n) { redoRequestForSessionExpired(n); });
}

void TpvRootViewController::registerSessionExpiredForUrl(const std::string& url,
                                                         std::int32_t requestType) {
    sessionExpiredUrl = url;
    sessionExpiredRequestType = requestType;
    TpvSystemInfoManager::instance().setSessionExpired(true);
    // The view is also the notice's sender, so a renewal service can listen for one screen.
    platform::Notification notice;
    notice.name = kRefreshSessionNotify;
    notice.object = view().get();
    notice.userInfo = platform::Value::dictionary({{kSessionExpiredTypeKey, requestType}});
    notice.userObjects[kSessionExpiredViewKey] = view();
    platform::NotificationCenter::defaultCenter().post(notice);
}

void TpvRootViewController::redoRequestForSessionExpired(const platform::Notification& n) {
    const platform::Value& sessionId = n.userInfo[kSessionIdKey];
    if (!sessionId.isString() || sessionId.string()->empty() || sessionExpiredUrl.empty()) return;
    std::optional<std::string> url =
        TpvCommonUtils::replaceWithNewSessionId(*sessionId.string(), sessionExpiredUrl);
    if (!url || url->empty()) return;
    auto facade = TpvAsyncConnectorFacade::create(selfAsDelegate(), sessionExpiredRequestType);
    connDic[*url] = facade;
    facade->asyncGet(*url, showAlert_);
}

}  // namespace tpvlib
