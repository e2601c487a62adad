#pragma once
// HomepageContainerViewController: the screen after login. A navigation bar on top, the tab bar
// of three tabs (chat, office, me) at the bottom, and between them the content screen of the
// chosen tab. Content screens are made when first wanted (the office screens anew each time),
// swapped in and out (switching away removes the view and cancels the screen's requests, the
// screen itself is kept), and every other screen of the app is pushed on this container's
// navigation controller. While the chat list is shown the title carries the chat connection
// status ("notify.network.status").
//
// The content screens belong to the feature subsystems, which register how to make them by
// class name (registerContentScreen); the me, more, office and training screens are made here
// unless another maker is registered (no tab leads to the training home: only selectEvent shows
// it). A tab whose screen nobody has registered yet still switches (title,
// highlight, the content area left empty).
//
// Main thread only; shared-owned (create()).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Application/Project/Controller/Home/TabDelegate.h"
#include "Application/Project/Controller/Me/MeAreaHost.h"
#include "Application/Project/Controller/OA/OfficeHost.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform {
struct Notification;
}

namespace application {

class EventViewController;
class MeViewController;
class MoreViewController;
class OADetailViewController;
class OALoginViewController;
class TabBarView;

// What a content screen may answer when it is shown or hidden (a running player, a slide show).
class ContentPlayback {
  public:
    virtual ~ContentPlayback() = default;
    virtual void play() = 0;
    virtual void stopPlay() = 0;
};

class HomepageContainerViewController : public tpvlib::TpvRootViewController,
                                        public TabDelegate,
                                        public MeAreaHost,
                                        public OfficeHost {
  public:
    static constexpr const char* kCommunicationList = "CommunicationListViewController";
    static constexpr const char* kMe = "MeViewController";
    static constexpr const char* kOALogin = "OALoginViewController";
    static constexpr const char* kOADetail = "OADetailViewController";
    static constexpr const char* kInformation = "InformationViewController";
    static constexpr const char* kTraining = "TrainingViewController";
    static constexpr const char* kMore = "MoreViewController";
    static constexpr const char* kBusiness = "BusinessViewController";
    static constexpr const char* kUserSearch = "CommunicationUserSearchViewController";
    static constexpr const char* kConsumer = "ConsumerViewController";
    static constexpr double kTabBarHeight = 48;

    using ScreenMaker = std::function<std::shared_ptr<tpvlib::TpvRootViewController>(
        HomepageContainerViewController& container)>;
    // How the screen of that class is made; a later registration replaces the earlier.
    static void registerContentScreen(const std::string& className, ScreenMaker maker);
    static void unregisterContentScreens();

    // initHomepageWithMOC:
    static std::shared_ptr<HomepageContainerViewController> create(Context moc);
    explicit HomepageContainerViewController(Context moc);
    ~HomepageContainerViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void showHomeView() override { selectCommunicate(); }
    void selectHomepage() override;
    void selectEvent() override;
    void selectBizOpp() override;
    void selectCommunicate() override;
    void selectPersonal() override;
    void selectMe() override;
    void selectOA() override;
    void selectOADetail() override;
    std::shared_ptr<platform::ui::UINavigationItem> officeNavigationItem() override;

    void notifyNetworkStatus(const platform::Notification& notification);
    void updateNavigationTitleWithNetworkConnectionStatus(std::int32_t status);
    void arrangeCurrentVC(const std::shared_ptr<tpvlib::TpvRootViewController>& screen,
                          const std::string& className);
    void removeCurrentView();
    void clearCurrentVC();
    void clearNaviBarItem();
    void clearAllViewController() override;
    void refreshTabItems();
    void refreshBadges();
    double contentHeight();

    // The title for the chat tab with the suffix of that status.
    static std::string chatTitle(std::int32_t status);

    const std::shared_ptr<tpvlib::TpvRootViewController>& currentVC() const { return currentVC_; }
    // The class of the content shown ("" before the first tab).
    const std::string& currentClass() const { return currentClass_; }
    const std::shared_ptr<TabBarView>& tabBar() const { return tabBar_; }
    double tabbarOriginalY() const { return tabbarOriginalY_; }
    // The marketing event list the container could show; no tab or handler sets it.
    std::shared_ptr<EventViewController> circleMarketingViewController;
    // The content screens this container has made and keeps (null until made, and the me
    // screen again after clearAllViewController). The chat list, the information and training
    // homes are the feature subsystems' screens.
    std::shared_ptr<tpvlib::TpvRootViewController> communicationViewController() const;
    std::shared_ptr<MeViewController> meViewController() const;
    std::shared_ptr<OALoginViewController> oaViewController() const;
    std::shared_ptr<OADetailViewController> oaDetailViewController() const;
    std::shared_ptr<tpvlib::TpvRootViewController> informationViewController() const;
    std::shared_ptr<tpvlib::TpvRootViewController> trainingViewController() const;
    std::shared_ptr<MoreViewController> moreViewController() const;

  private:
    void initTabBar();
    void initNavigationBarTitle();
    void moveTabBarToBottom();
    // The screen kept under that name, made by its registered maker when missing (or always
    // when anew); null when no maker is registered.
    std::shared_ptr<tpvlib::TpvRootViewController> screenFor(const std::string& className,
                                                             bool anew);
    std::shared_ptr<tpvlib::TpvRootViewController> kept(const std::string& className) const;
    // The container as the office screens' host, held weakly by them.
    std::weak_ptr<OfficeHost> officeHost();
    void show(const std::string& className, bool anew, const std::string& title,
              bool clearsBarButtons, bool highlightsChat);

    std::shared_ptr<tpvlib::TpvRootViewController> currentVC_;
    std::string currentClass_;
    std::shared_ptr<TabBarView> tabBar_;
    double tabbarOriginalY_ = 0;
    std::map<std::string, std::shared_ptr<tpvlib::TpvRootViewController>> screens_;
};

}  // namespace application
