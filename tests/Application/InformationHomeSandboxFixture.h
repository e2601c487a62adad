#pragma once
// The sandbox as a new user meets it: the app launched, the sample member logged in and the
// information home shown with its picture wall of three pictures. openFromWall taps a picture
// and hands back the screen it opened once that screen's first exchange has ended.

#include <memory>

#include "AppStartupFixture.h"
#include "Application/Project/Controller/Information/InformationViewController.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"

class InformationHomeSandboxTest : public AppStartupTest {
  protected:
    void SetUp() override {
        AppStartupTest::SetUp();
        application::InformationViewController::registerAsHomepage();
        launch();
        endSplash();
        const auto& member = testing::Sandbox::sampleMembers().front();
        logIn(member.loginName, member.password);
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        home = delegate_->homepageContainer();
        nav = delegate_->homepageContainerNav();
        home->selectHomepage();
        screen =
            std::dynamic_pointer_cast<application::InformationViewController>(home->currentVC());
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitFor([&] {
            driver_.layout();
            return screen->connDic.empty() && screen->imageWallScrollView &&
                   screen->imageWallScrollView->imageListArray.size() == 3;
        }));
    }
    void TearDown() override {
        AppStartupTest::TearDown();
        application::HomepageContainerViewController::unregisterContentScreens();
    }
    // Taps the wall's picture at that index and gives the screen it opened time for its reply.
    template <class T>
    std::shared_ptr<T> openFromWall(int index) {
        auto wall = screen->imageWallScrollView;
        wall->scrollView->setContentOffset(
            platform::ui::Point(wall->frame().size.width * index, 0));
        wall->clickImage();
        driver_.settle(0.5);
        auto opened = std::dynamic_pointer_cast<T>(nav->topViewController());
        if (opened) waitFor([&] { return opened->connDic.empty(); });
        driver_.settle(0.1);
        return opened;
    }

    // A screen no control opens, pushed over the information home as an opener would; handed
    // back once its first exchange has ended.
    template <class T>
    std::shared_ptr<T> pushOverHome(const std::shared_ptr<T>& opened) {
        nav->pushViewController(opened, false);
        driver_.settle(0.5);
        waitFor([&] { return opened->connDic.empty(); });
        driver_.settle(0.1);
        return opened;
    }

    std::shared_ptr<application::HomepageContainerViewController> home;
    std::shared_ptr<platform::ui::UINavigationController> nav;
    std::shared_ptr<application::InformationViewController> screen;
};
