// The chat tab as the sample member meets it in the launched app against the sandbox.
#include <algorithm>

#include "AppStartupFixture.h"
#include "TapBackButton.h"
#include "Application/Project/Controller/Communication/CommunicationListViewCell.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "platform/uikit/UIImageView.h"
#include "Application/Project/Controller/Me/OmtMoreCell.h"
#include "Application/Project/Controller/OA/OALoginViewController.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/ScreenShots.h"

using application::CommunicationListViewCell;
using application::CommunicationListViewController;

namespace {

class ChatTabTest : public AppStartupTest {
  protected:
    std::shared_ptr<CommunicationListViewController> openChatTab() {
        CommunicationListViewController::registerAsChatTab();
        launch();
        endSplash();
        logIn("demo", "demo123");
        if (!waitFor([&] { return homeIsShown(); })) return nullptr;
        auto home = delegate_->homepageContainer();
        auto list = std::dynamic_pointer_cast<CommunicationListViewController>(
            home->communicationViewController());
        if (!list) return nullptr;
        if (!waitFor([&] {
                driver_.layout();
                return list->groupCount() == 4 && !list->isFirstLoad() && list->connDic.empty();
            }))
            return nullptr;
        return list;
    }
    std::vector<std::string> rowTexts(const std::shared_ptr<CommunicationListViewController>& list) {
        std::vector<std::string> out;
        for (auto& cell : driver_.findAll<CommunicationListViewCell>(list->tableView))
            out.push_back(cell->titleLabel()->text() + "|" + cell->lastSpeakMemberNameLabel()->text() +
                          "|" + cell->dateLabel()->text());
        return out;
    }
};

// How many pixels of the screen inside the rectangle are near white.
int whitePixels(const platform::graphics::Image& screen, const platform::ui::Rect& r) {
    int white = 0;
    for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
        for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
            const auto p = screen.pixel(x, y);
            if (p.r > 230 && p.g > 230 && p.b > 230) ++white;
        }
    return white;
}

// The chat tab's bar buttons (the new-group button on the right, the user search on the left)
// stand on the bar after a search and its cancel, and after a visit to another tab.
TEST_F(ChatTabTest, TheChatTabsBarButtonsComeBackWithTheTabAfterASearchAndAnotherTab) {
    auto list = openChatTab();
    ASSERT_TRUE(list);
    auto home = delegate_->homepageContainer();
    auto item = home->navigationItem();
    auto barButtonsShown = [&] {
        driver_.layout();
        const auto& right = item->rightBarButtonItems();
        if (right.size() != 1 || right[0]->customView() != list->addGroupButton()) return false;
        if (!item->leftBarButtonItem() ||
            item->leftBarButtonItem()->customView() != list->searchUserButton())
            return false;
        // Drawn: each button's white picture stands on the bar.
        auto screen = platform::ui::UIViewRenderer::renderScreen(1);
        for (const auto& button : {list->addGroupButton(), list->searchUserButton()}) {
            if (!driver_.isOnScreen(*button)) return false;
            if (whitePixels(*screen, button->convertRectToView(button->bounds(), nullptr)) < 10)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(barButtonsShown());

    auto field = list->searchBar()->textField();
    ASSERT_TRUE(driver_.typeText(field, "物流"));
    ASSERT_TRUE(driver_.pressReturn());
    ASSERT_TRUE(waitFor([&] { return list->showsSearchResult() && list->connDic.empty(); }));
    ASSERT_TRUE(list->searchBar()->becomeFirstResponder());
    driver_.layout();
    ASSERT_TRUE(driver_.tap(list->searchBar()->cancelButton()));
    ASSERT_TRUE(waitFor([&] {
        return !list->showsSearchResult() && list->connDic.empty() && list->groupCount() == 4;
    }));
    driver_.settle(1);
    EXPECT_TRUE(barButtonsShown());
    EXPECT_EQ(list->searchBar()->text(), "");

    // To the me tab and back.
    auto tabs = home->tabBar()->tabItemList();
    driver_.tap(tabs[2]);
    driver_.settle(1);
    EXPECT_FALSE(driver_.isOnScreen(*list->addGroupButton()));
    driver_.tap(tabs[0]);
    driver_.settle(1);
    testing::ScreenShots::captureIfRequested("ChatTab_BackFromTheMeTab");
    EXPECT_TRUE(barButtonsShown());
    for (const char* name : {"华南物流公开群", "佩尔玛会员群", "东方贸易采购", "陈静"})
        EXPECT_TRUE(driver_.isTextVisible(name)) << name;
}

// The me tab's settings rows: their separator lines run to the screen's right edge.
TEST_F(ChatTabTest, TheMeTabsRowSeparatorsReachTheRightEdge) {
    ASSERT_TRUE(openChatTab());
    auto home = delegate_->homepageContainer();
    driver_.tap(home->tabBar()->tabItemList()[2]);
    driver_.settle(1);
    testing::ScreenShots::captureIfRequested("MeTab_Rows");
    auto rows = driver_.findAll<application::OmtMoreCell>();
    ASSERT_EQ(rows.size(), 2u);
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(screen);
    const double right = delegate_->window()->bounds().size.width;
    for (const auto& row : rows) {
        const auto r = row->convertRectToView(row->bounds(), nullptr);
        for (double x : {2.0, right / 2, right - 2}) {
            const auto p = screen->pixel(static_cast<int>(x), static_cast<int>(r.minY() + 47));
            EXPECT_NEAR(p.r, 0xc8, 3) << x;
            EXPECT_NEAR(p.g, 0xc7, 3) << x;
            EXPECT_NEAR(p.b, 0xcc, 3) << x;
        }
    }
}

// The office tab's login form: its picture reaches down to the tab bar, with no band of the
// view's grey between them.
TEST_F(ChatTabTest, TheOfficeFormsPictureReachesTheTabBar) {
    ASSERT_TRUE(openChatTab());
    auto home = delegate_->homepageContainer();
    driver_.tap(home->tabBar()->tabItemList()[1]);
    driver_.settle(1);
    testing::ScreenShots::captureIfRequested("OfficeTab_Form");
    auto form = home->oaViewController();
    ASSERT_TRUE(form);
    std::shared_ptr<platform::ui::UIImageView> picture;
    for (const auto& v : form->view()->subviews())
        if (auto image = std::dynamic_pointer_cast<platform::ui::UIImageView>(v)) {
            picture = image;
            break;
        }
    ASSERT_TRUE(picture);
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    auto drawn = platform::ui::UIViewRenderer::renderToImage(*picture, 1);
    ASSERT_TRUE(screen && drawn);
    const auto bar = home->tabBar()->convertRectToView(home->tabBar()->bounds(), nullptr);
    const auto p = picture->convertRectToView(picture->bounds(), nullptr);
    EXPECT_NEAR(p.maxY(), bar.minY(), 0.5);
    // Just above the bar the screen shows the picture's own bottom.
    for (double x : {20.0, bar.midX(), bar.maxX() - 20}) {
        const auto shown = screen->pixel(static_cast<int>(x), static_cast<int>(bar.minY()) - 8);
        const auto own = drawn->pixel(static_cast<int>(x - p.minX()), drawn->pixelHeight() - 8);
        EXPECT_NEAR(shown.r, own.r, 3) << x;
        EXPECT_NEAR(shown.g, own.g, 3) << x;
        EXPECT_NEAR(shown.b, own.b, 3) << x;
    }
}

}  // namespace
