#pragma once
// TpvRootViewController: the base of the app's screens. It gives each screen
//   - ownership of its requests: every connector the screen (or a view inside it) starts is
//     kept in connDic under its URL until the screen's final callback for that URL, and all of
//     them are cancelled at once when the screen goes away (the navigation controller's pop,
//     backToRootViewController, backToHomepage);
//   - the default handling of the connector reports: one error text per screen, shown as one
//     error banner when a request fails, and the parser's error text per URL;
//   - the loading bar at the bottom of the app's first window, the short "tiny" notice and the
//     dotted title animation;
//   - the back button and titled bar buttons, the background and the bar title font;
//   - a fetched-results controller over the app's one object context, set up by the subclass;
//   - a page view named by the screen's class reported to the usage analytics while shown.
//
// A feature screen overrides the connector callbacks and calls the base version last: on
// start it shows the bar (showAsyncLoadingView with the "loadingTitle" text, blocking); on done
// it parses its own content types; on failure it sets connectionErrorMsg to "actionFaildMsg"
// when connectionMessageIsEmpty() says no text is known. The base closes the bar, forgets the
// connector and shows the banner.
//
// Screens are shared-owned (create them with std::make_shared); a connector holds its screen
// until its final report. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/coredata/FetchRequest.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIViewController.h"
#include "tpvlib/Controllers/TpvConnectionTriggerHolderDelegate.h"
#include "tpvlib/Controllers/TpvImageDisplayerDelegate.h"
#include "tpvlib/Location/TpvLocationFetcherDelegate.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"

namespace platform {
struct Notification;
class FetchedResultsController;
class ManagedObjectContext;
class Timer;
}  // namespace platform

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class CAAnimationGroup;
class UIActivityIndicatorView;
class UIPickerView;
class UILabel;
class UITableView;
class UIView;
class UIImageView;
class UINavigationController;
}  // namespace platform::ui

namespace tpvlib {

class TpvAsyncConnectorFacade;
class TpvSyncConnectorFacade;
class TpvBarItemButton;
class TpvConnector;
class TpvLocationManager;

class TpvRootViewController : public platform::ui::UIViewController,
                              public TpvConnectorDelegate,
                              public TpvImageDisplayerDelegate,
                              public TpvConnectionTriggerHolderDelegate,
                              public TpvLocationFetcherDelegate {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;
    using Controller = std::shared_ptr<platform::FetchedResultsController>;
    using ConnectorMap = std::map<std::string, std::shared_ptr<TpvConnector>>;

    // Animation context of the loading bar and the tiny notice.
    static constexpr const char* kAsyncLoadingKey = "ASYNC_LOADING_KEY";
    static constexpr double kBarHeight = 40;
    static constexpr double kBarAnimationDuration = 0.2;
    static constexpr double kTinyNoticeHeight = 23;
    static constexpr double kTinyNoticeShownTime = 2;
    static constexpr double kTitleTickInterval = 0.5;

    // initWithMOC: the context is not owned.
    explicit TpvRootViewController(Context moc);
    // initWithMOCWithoutBackButton:
    TpvRootViewController(Context moc, bool withoutBackButton);
    ~TpvRootViewController() override;

    // ---- Connector ownership ----
    std::shared_ptr<TpvAsyncConnectorFacade> setupAsyncConnectorForUrl(const std::string& url,
                                                                       std::int32_t contentType);
    // The same with a blocking connector; its reports reach the screen on the sending thread.
    std::shared_ptr<TpvSyncConnectorFacade> setupSyncConnectorForUrl(const std::string& url,
                                                                     std::int32_t contentType);
    void registerRequestUrl(const std::string& url,
                            const std::shared_ptr<TpvConnector>& connFacade) override;
    void registerImageUrl(const std::string& url) override;
    void cancelSubViewConnections();
    void cancelConnection();
    void cancelConnectionAndImageLoading();

    // ---- Connector reports (subclasses call these last) ----
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectDoneCloseAsyncLoadingView(const platform::Bytes& data, const std::string& url,
                                          std::int32_t contentType, bool close) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;
    bool implementsParserConnectionError() const override { return true; }
    void parserConnectionError(const platform::URLError& error) override;
    void traceParserXMLErrorMessage(const std::string& message, const std::string& url) override;
    bool implementsSaveShowAlertFlag() const override { return true; }
    void saveShowAlertFlag(bool showAlertMsg) override { showAlert_ = showAlertMsg; }
    // True when no error text is known and there is no error; otherwise false, taking the
    // error's description as the text when none was known.
    bool connectionMessageIsEmpty(const std::optional<platform::URLError>& error);
    // The error text the failure handling shows.
    void setConnectionErrorMsg(std::string text) { connectionErrorMsg = std::move(text); }

    // ---- Loading bar, tiny notice, title animation ----
    void showAsyncLoadingView(const std::string& text, bool blockCurrentView);
    void changeAsyncLoadingMessage(const std::string& text);
    void closeAsyncLoadingView();
    void clearAsyncLoadingViews();
    void showTinyNotification(const std::optional<std::string>& text);
    void tinyInfoShowDone();
    void clearTinyNotifyViews();
    void startLoadingTitle();
    void stopLoadingTitle();
    void resetTitle(const std::string& title);
    void timerTitleLoading();
    void setLoadingTitle(const std::string&, bool) {}
    // The dots counter shared by every screen (0 to 6).
    static int titleLoadingCounter();
    static void resetTitleLoadingCounterForTesting();

    // ---- Navigation bar ----
    void initBackButton();
    void addRightBarButtonWithTitle(const std::optional<std::string>& title,
                                    std::weak_ptr<const void> target, std::function<void()> action);
    void addLeftBarButtonWithTitle(const std::optional<std::string>& title,
                                   std::weak_ptr<const void> target, std::function<void()> action);
    void setRightButtonTitle(const std::optional<std::string>& title);
    void setLeftButtonTitle(const std::optional<std::string>& title);
    // The home button on the left; its tap is menuBtnTapped.
    void initNavigationbar();
    // Back to the home page, as the session's hook for the menu button does it.
    virtual void menuBtnTapped();
    static void updateNavigationBarSizeFont(const std::string& fontName, std::int32_t size);
    virtual void back();
    virtual void backToRootViewController();
    virtual void backToHomepage();

    // ---- Screen lifecycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation o) override;
    platform::ui::UIStatusBarStyle preferredStatusBarStyle() override;
    bool prefersStatusBarHidden() override { return false; }
    void presentModalViewController(const std::shared_ptr<platform::ui::UIViewController>& vc,
                                    bool animated) override;
    void initScreenSize();
    virtual void initTableView();
    void deselectCell();

    // ---- Fetched results ----
    virtual void configureMOCFetchConditions() {}
    void fetchContentFromMOC();
    virtual void setFetchCondition() {}
    Controller prepareFetchRC();

    // ---- Location: one request at a time, owned until its final report ----
    // Asks for the current position unless the user has denied this app location access (then
    // says so in an alert). The result lands in TpvSystemInfoManager and locationResult().
    void triggerGetLocation();
    void forceGetLocation() { triggerGetLocation(); }
    void getCurrentLocationInfoIfNecessary() { triggerGetLocation(); }
    void cancelLocation();
    // 0 success, 1 failure or cancel; for subclasses.
    virtual void locationResult(std::int32_t result) { (void)result; }
    void locationManagerDidReceiveLocation(TpvLocationManager& manager,
                                           const platform::Location& location) override;
    void locationManagerDidFail(TpvLocationManager& manager) override;
    void locationManagerCancelled(TpvLocationManager& manager) override;
    std::shared_ptr<TpvLocationManager> locationManager;
    bool userCancelledLocate = false;

    // ---- Picker selections kept in TpvSystemInfoManager, one entry per picker panel ----
    // Both lists become count entries of -1 (nothing chosen).
    static void clearPickerSelIndex2Init(std::int32_t count);
    // The stored component-0 row of panel iFliterIndex; 0 when nothing is chosen.
    std::int32_t pickerList0Index() const;
    // Keeps the rows turned to, when they changed, as panel iFliterIndex's selection.
    void storePickerSelection();
    std::int32_t iFliterIndex = 0;
    std::int32_t pickSel0Index = 0;
    std::int32_t pickSel1Index = 0;
    bool isPickSelChange = false;

    // ---- Picker panel (a wheel of DropDownValArray's titles sliding up from the bottom) ----
    // Subclasses fill DropDownValArray here: rows, each an array whose element 1 is the title.
    virtual void setDropDownValueArray() {}
    // Builds and shows the panel over a dimmed screen, turned to the stored selection.
    void setPopView();
    void onPopCancle();
    // Keeps the rows turned to (when they changed) as panel iFliterIndex's selection.
    void onPopSelectedOk();
    void pickerSelectRow(std::int32_t row);
    // The wheel's turns, for subclasses (which set pickSel0Index, pickSel1Index and
    // isPickSelChange).
    virtual void pickerDidSelectRow(std::int32_t row, std::int32_t component) {
        (void)row;
        (void)component;
    }
    void initDisableView(const platform::ui::Rect& frame);
    void showDisableView();
    void removeDisableView();
    platform::Value DropDownValArray;
    std::vector<std::string> PickData;
    std::shared_ptr<platform::ui::UIPickerView> PickerView;
    std::shared_ptr<platform::ui::UIView> PopView;
    std::shared_ptr<platform::ui::UIView> PopBGView;
    std::shared_ptr<platform::ui::UIView> disableViewOverlay;

    // ---- Quick view: the screen pushed back in depth, another view slid up over it ----
    // The view of the outermost screen above this one (this screen's view when none).
    std::shared_ptr<platform::ui::UIView> parentTarget();
    void presentModalQuickViewController(
        const std::shared_ptr<platform::ui::UIViewController>& controller);
    void presentModalQuickView(const std::shared_ptr<platform::ui::UIView>& view);
    void dismissModalQuickView();
    std::shared_ptr<platform::ui::CAAnimationGroup> animationGroupForward(bool forward);
    std::shared_ptr<platform::ui::UIViewController> modalDisplayedVC;

    // ---- Centred activity box (the screen takes no touches while it shows) ----
    void showActivityView(const std::optional<std::string>& text);
    void transitionDidStop();
    std::shared_ptr<platform::ui::UIActivityIndicatorView> activityView;
    std::shared_ptr<platform::ui::UIView> activityBackgroundView;
    std::shared_ptr<platform::ui::UILabel> loadingLabel;

    // ---- Swipe to the right: back to the screen before ----
    void addSwipeBackGestureRecognizer();
    void backToParentVC();

    // ---- Navigation bar picture ----
    // Gives the navigation controller a 320 x 64 bar painted with the picture (the app's
    // ColofulNavigationBar; defined with that bar, so a caller links the app's widgets).
    static void adjustNavigationBarImage(
        const std::shared_ptr<const platform::graphics::Image>& image,
        const std::shared_ptr<platform::ui::UINavigationController>& navigationController);

    // ---- The loading bar's face: a small picture that walks along the bar and flips ----
    // The base screen makes no face view and starts nothing; a screen that puts a picture view
    // in operaFacebookImageView (on the bar) and starts step 1 gets the walk, which goes on
    // until the bar starts closing (stopAsyncLoading). The face goes with the bar's views.
    static constexpr int kFaceCount = 28;  // "beijingOpera0.png" to "beijingOpera27.png"
    static constexpr double kFaceStepDuration = 1;
    static constexpr double kFaceFlipDuration = 0.5;
    // 1: a new face, the direction toggled, fully shown, moved to halfway before the label.
    void showMoveOperaFacebooksToMediaPosition();
    // 2: after a second, flips to a new face (from the right or the left), then 3 or 4.
    void reverseFacebook();
    // 3: on to just before the label, fading out; then 1.
    void showSecondLeftToRightOperaFacebooks();
    // 4: back to the bar's left edge, fading out; then 1.
    void showSecondRightToLeftOperaFacebooks();
    // A one-second move of the face's layer along x to the value, kept at its end.
    void addXMoveAnimationFor_operaFacebookImageView(double x);
    std::shared_ptr<platform::ui::UIImageView> operaFacebookImageView;
    bool reverseFromRightToLeft = false;

    // ---- Session renewal ----
    // Names of the renewal notices: the screen posts the refresh notice when its request met an
    // expired session and redoes that request when the redo notice brings a new session id.
    static constexpr const char* kRedoRequestNotify = "REDO_REQUEST_NOTIFY";
    static constexpr const char* kSessionIdKey = "SESSION_ID_KEY";
    static constexpr const char* kRefreshSessionNotify = "REFRESH_SESSION_NOTIFY";
    // The refresh notice's user info: the screen's view (an object entry) and the content type
    // of the request to redo (a number).
    static constexpr const char* kSessionExpiredViewKey = "SESSION_EXPIRED_VIEW_KEY";
    static constexpr const char* kSessionExpiredTypeKey = "SESSION_EXPIRED_TYPE_KEY";
    void registerSessionExpiredForUrl(const std::string& url, std::int32_t requestType) override;
    void redoRequestForSessionExpired(const platform::Notification& notification);

    // ---- Fields subclasses read and write ----
    std::int32_t currentType = 0;
    bool needGoHome = false;
    // Free for subclasses to tell their alerts and action sheets apart; the base never reads
    // them.
    std::int32_t alertType = 0;
    std::int32_t sheetType = 0;
    std::shared_ptr<platform::ui::UITableView> tableView;
    Context MOC;
    Controller fetchedRC;
    std::optional<platform::FetchRequest::Predicate> predicate;
    std::string entityName;
    std::vector<platform::FetchRequest::SortDescriptor> descriptors;
    std::string sectionNameKeyPath;
    // Target of the back-to-home action, not owned.
    std::weak_ptr<const void> holder;
    std::function<void()> backToHomeAction;
    std::shared_ptr<TpvAsyncConnectorFacade> connFacade;
    std::string connectionErrorMsg;
    ConnectorMap connDic;
    std::map<std::string, std::string> errorMsgDic;
    std::map<std::string, std::string> imageUrlDic;
    std::string connectionResultMessage;
    bool noNeedBackButton = false;
    bool allowSwipeBackToParentVC = true;
    platform::ui::Size screenSize;
    std::int32_t sessionExpiredRequestType = -1;
    std::string sessionExpiredUrl;
    std::weak_ptr<TpvRootViewController> parentVC;
    void setParentVC(std::weak_ptr<TpvRootViewController> parent) { parentVC = std::move(parent); }
    std::shared_ptr<TpvBarItemButton> rightButton;
    std::shared_ptr<TpvBarItemButton> leftButton;

    bool showAlert() const { return showAlert_; }
    bool blockCurrentView() const { return blockCurrentView_; }
    bool stopAsyncLoading() const { return stopAsyncLoading_; }
    const std::shared_ptr<platform::ui::UIView>& asyncLoadingBackgroundView() const {
        return asyncLoadingBackgroundView_;
    }
    const std::shared_ptr<platform::ui::UILabel>& asyncLoadingLabel() const {
        return asyncLoadingLabel_;
    }
    const std::shared_ptr<platform::ui::UIView>& tinyNotifyBackgroundView() const {
        return tinyNotifyBackgroundView_;
    }
    const std::shared_ptr<platform::ui::UILabel>& tinyNotifyLabel() const {
        return tinyNotifyLabel_;
    }
    const std::shared_ptr<platform::Timer>& titleTimer() const { return timerTitleLoading_; }

  private:
    std::shared_ptr<TpvConnectorDelegate> selfAsDelegate();
    // Cancels a running location request for good: the screen is leaving, so the request's
    // late time-out report is not for it and must not keep it alive.
    void dropLocationRequest();
    void observeSessionRenewal();
    // The frame of the app's first window, where the bar and the notice live.
    static platform::ui::Rect firstWindowFrame();

    bool showAlert_ = false;
    bool blockCurrentView_ = false;
    bool stopAsyncLoading_ = false;
    std::shared_ptr<platform::ui::UIView> asyncLoadingBackgroundView_;
    std::shared_ptr<platform::ui::UILabel> asyncLoadingLabel_;
    std::shared_ptr<platform::ui::UIView> tinyNotifyBackgroundView_;
    std::shared_ptr<platform::ui::UILabel> tinyNotifyLabel_;
    std::shared_ptr<platform::Timer> timerTitleLoading_;
    // The picker panel's data source and delegate (the wheel holds it weakly).
    std::shared_ptr<void> pickerPanelSource_;
};

}  // namespace tpvlib
