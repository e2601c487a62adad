// The home container after a login: its three tabs, the content screens made once (the office
// screens anew), the title by chat connection status, and the tab bar's delayed highlight.

#include "AppStartupFixture.h"
#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Application/Project/Controller/Me/MoreViewController.h"
#include "Application/Project/Controller/Training/TrainingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"

using application::AppManager;
using application::HomepageContainerViewController;
using application::TabBarView;

namespace {

// Stands in for a feature screen: a plain screen that knows its class name.
class StubScreen : public tpvlib::TpvRootViewController {
  public:
    explicit StubScreen(std::string name) : TpvRootViewController(nullptr), name(std::move(name)) {}
    std::string name;
};

}  // namespace

class AppHomeContainerTest : public AppStartupTest {
  protected:
    void SetUp() override {
        AppStartupTest::SetUp();
        for (const char* name :
             {HomepageContainerViewController::kCommunicationList,
              HomepageContainerViewController::kMe, HomepageContainerViewController::kOALogin,
              HomepageContainerViewController::kOADetail}) {
            HomepageContainerViewController::registerContentScreen(
                name, [this, name](HomepageContainerViewController&) {
                    ++made[name];
                    return std::make_shared<StubScreen>(name);
                });
        }
        launch();
        endSplash();
        logIn("demo", "demo123");
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        home = delegate_->homepageContainer();
    }

    void tapTab(int index) {
        tap(home->tabBar()->tabItemList().at(static_cast<std::size_t>(index)));
    }

    std::map<std::string, int> made;
    std::shared_ptr<HomepageContainerViewController> home;
};

TEST_F(AppHomeContainerTest, TabsSwitchTheContentScreens) {
    ASSERT_EQ(home->tabBar()->tabItemList().size(), 3u);
    EXPECT_EQ(home->tabBar()->tabItemList()[0]->titleLabel()->text(), "聊天");
    EXPECT_EQ(home->tabBar()->tabItemList()[1]->titleLabel()->text(), "办公");
    EXPECT_EQ(home->tabBar()->tabItemList()[2]->titleLabel()->text(), "我");
    // The chat tab comes first.
    auto chat = home->currentVC();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(home->currentClass(), HomepageContainerViewController::kCommunicationList);
    EXPECT_TRUE(driver_.isOnScreen(*chat->view()));

    struct Step {
        int tab;
        const char* shows;
        const char* title;
    } steps[] = {
        {2, HomepageContainerViewController::kMe, "我"},
        {1, HomepageContainerViewController::kOALogin, "办公"},
        {1, HomepageContainerViewController::kOALogin, "办公"},  // shown already: nothing
        {0, HomepageContainerViewController::kCommunicationList, "聊天"},
        {0, HomepageContainerViewController::kCommunicationList, "聊天"},
        {1, HomepageContainerViewController::kOALogin, "办公"},
        {2, HomepageContainerViewController::kMe, "我"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string("tab ") + std::to_string(s.tab));
        auto before = home->currentVC();
        tapTab(s.tab);
        EXPECT_EQ(home->currentClass(), s.shows);
        EXPECT_EQ(home->title(), s.title);
        ASSERT_NE(home->currentVC(), nullptr);
        EXPECT_TRUE(driver_.isOnScreen(*home->currentVC()->view()));
        if (before != home->currentVC()) {
            EXPECT_EQ(before->view()->superview(), nullptr);
        }
        // The tab bar stays in front of the content.
        EXPECT_EQ(home->view()->subviews().back(), home->tabBar());
        // The content starts right under the navigation bar, where the container starts.
        auto content = home->currentVC()->view();
        EXPECT_DOUBLE_EQ(content->convertRectToView(content->bounds(), nullptr).minY(),
                         home->view()->convertRectToView(home->view()->bounds(), nullptr).minY());
    }
    // Chat and me are made once; the office login anew on each arrival from another tab.
    EXPECT_EQ(made[HomepageContainerViewController::kCommunicationList], 1);
    EXPECT_EQ(made[HomepageContainerViewController::kMe], 1);
    EXPECT_EQ(made[HomepageContainerViewController::kOALogin], 2);
    // After the me screen is forgotten (its logout), the next me tab makes a new one.
    home->clearAllViewController();
    tapTab(0);
    tapTab(2);
    EXPECT_EQ(made[HomepageContainerViewController::kMe], 2);
}

TEST_F(AppHomeContainerTest, TheContainerKeepsEachContentScreenItMade) {
    EXPECT_EQ(home->communicationViewController(), home->currentVC());
    EXPECT_EQ(home->moreViewController(), nullptr);
    EXPECT_EQ(home->trainingViewController(), nullptr);
    home->selectPersonal();
    auto more = home->moreViewController();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(home->currentVC(), more);
    tapTab(0);
    home->selectPersonal();
    EXPECT_EQ(home->moreViewController(), more);  // made once
    home->selectEvent();
    ASSERT_NE(home->trainingViewController(), nullptr);
    EXPECT_EQ(home->trainingViewController(), home->currentVC());
    // The office screens registered here are stand-ins, not the office classes.
    tapTab(1);
    EXPECT_EQ(home->currentClass(), HomepageContainerViewController::kOALogin);
    EXPECT_EQ(home->oaViewController(), nullptr);
}

TEST_F(AppHomeContainerTest, TheOfficeTabOpensTheOfficeHomeWhenAPasswordIsStored) {
    AppManager::instance().setOAUser(std::string("demo"));
    AppManager::instance().setOAPswd(std::string("office-secret"));
    AppManager::instance().saveOAUserInfoIntoLocal();
    AppManager::instance().setOAPswd(std::nullopt);
    tapTab(1);
    EXPECT_EQ(home->currentClass(), HomepageContainerViewController::kOADetail);
    EXPECT_EQ(home->title(), "办公");
    EXPECT_EQ(made[HomepageContainerViewController::kOALogin], 0);
}

TEST_F(AppHomeContainerTest, TheChatTitleShowsTheConnectionStatus) {
    auto post = [](platform::Value info) {
        platform::NotificationCenter::defaultCenter().post("notify.network.status", nullptr, info);
    };
    struct Case {
        int status;
        const char* title;
    } cases[] = {
        {0, "聊天（未连接）"}, {2, "聊天（正在连接...）"}, {4, "聊天（正在加载...）"}, {1, "聊天"},
        {3, "聊天"},           {0, "聊天（未连接）"}};
    for (const Case& c : cases) {
        post(platform::Value::dictionary({{"status", c.status}}));
        EXPECT_EQ(home->title(), c.title) << c.status;
    }
    // Without user information the title stays.
    post(platform::Value());
    EXPECT_EQ(home->title(), "聊天（未连接）");
    // On another tab the status does not touch the title.
    tapTab(2);
    post(platform::Value::dictionary({{"status", 2}}));
    EXPECT_EQ(home->title(), "我");
    // Back on chat, the title starts from the stored status.
    AppManager::instance().setConnectionStatus(4);
    tapTab(0);
    EXPECT_EQ(home->title(), "聊天（正在加载...）");
}

TEST_F(AppHomeContainerTest, TheTappedTabLightsUpAfterTheAnimation) {
    const auto& items = home->tabBar()->tabItemList();
    driver_.settle(1);
    EXPECT_EQ(items[0]->imageView()->image(),
              platform::ui::imageNamed(TabBarView::highlightImage(0)));
    EXPECT_EQ(items[2]->imageView()->image(), platform::ui::imageNamed(TabBarView::normalImage(2)));
    tapTab(2);
    driver_.settle(TabBarView::kHighlightDuration - 0.01);
    EXPECT_EQ(items[2]->imageView()->image(), platform::ui::imageNamed(TabBarView::normalImage(2)));
    driver_.settle(0.02);
    EXPECT_EQ(items[2]->imageView()->image(),
              platform::ui::imageNamed(TabBarView::highlightImage(2)));
    EXPECT_EQ(items[0]->imageView()->image(), platform::ui::imageNamed(TabBarView::normalImage(0)));
    // A switch action out of range does nothing.
    home->tabBar()->doSwitchAction(3);
    EXPECT_EQ(home->currentClass(), HomepageContainerViewController::kMe);
}

// No tab leads to the training home; its handler alone shows it, made once and kept.
TEST_F(AppHomeContainerTest, TheTrainingHandlerShowsTheTrainingHomeMadeOnce) {
    home->selectEvent();
    EXPECT_EQ(home->currentClass(), HomepageContainerViewController::kTraining);
    EXPECT_EQ(home->title(), "学习培训");
    auto training = std::dynamic_pointer_cast<training::TrainingViewController>(home->currentVC());
    ASSERT_NE(training, nullptr);
    EXPECT_TRUE(driver_.isOnScreen(*training->view()));
    EXPECT_EQ(home->view()->subviews().back(), home->tabBar());
    // Shown already: nothing changes.
    home->selectEvent();
    EXPECT_EQ(home->currentVC(), training);
    // Away and back: the same screen again.
    tapTab(2);
    EXPECT_EQ(home->currentClass(), HomepageContainerViewController::kMe);
    EXPECT_EQ(training->view()->superview(), nullptr);
    home->selectEvent();
    EXPECT_EQ(home->currentVC(), training);
    EXPECT_EQ(home->title(), "学习培训");
    EXPECT_TRUE(driver_.isOnScreen(*training->view()));
}
