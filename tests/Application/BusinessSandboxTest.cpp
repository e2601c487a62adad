// The business information screens against the sandbox, as a new user reaches them: the sample
// member logs in, and the home container's first tab, the information home, shows the
// sandbox's information items in its panel and its picture wall; the project's picture opens
// the sample project with its sections.

#include <string>
#include <vector>

#include "AppStartupFixture.h"
#include "Application/Project/Controller/Business/BizComposerViewController.h"
#include "Application/Project/Controller/Business/BizListViewController.h"
#include "Application/Project/Controller/Business/BusinessItemDetailViewController.h"
#include "Application/Project/Controller/Business/ItemTagButton.h"
#include "Application/Project/Controller/Business/SupplyDemandItemCells.h"
#include "Application/Project/Controller/Business/SupplyDemandItemToolbar.h"
#include "Application/Project/Controller/Business/SupplyDemandItemViewController.h"
#include "Application/Project/Controller/Business/SupplyDemandTextEditorView.h"
#include "Application/Project/Controller/Business/TagListView.h"
#include "Application/Project/Controller/Information/InformationViewController.h"
#include "Application/Project/Controller/Information/TradeInformationContentViewController.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "DataStore/Entity/Post.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/xml/XmlDocument.h"
#include "testing/ScreenShots.h"
#include "testing/sandbox/SandboxBusiness.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::HomepageContainerViewController;
using application::InformationViewController;
using testing::BusinessSamples;
using namespace platform::ui;

class BusinessSandboxTest : public AppStartupTest {
  protected:
    void SetUp() override {
        AppStartupTest::SetUp();
        // As the program does before the app starts.
        InformationViewController::registerAsHomepage();
        launch();
        endSplash();
        const auto& member = testing::Sandbox::sampleMembers().front();
        logIn(member.loginName, member.password);
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        home = delegate_->homepageContainer();
        nav = delegate_->homepageContainerNav();
    }
    void TearDown() override {
        AppStartupTest::TearDown();
        HomepageContainerViewController::unregisterContentScreens();
    }

    // The panel's rows as shown.
    std::vector<std::string> panelRows(InformationViewController& screen) {
        std::vector<std::string> out;
        auto panel = screen.tradeInformation;
        if (!panel) return out;
        for (int r = 0; r < panel->mainTable->numberOfRowsInSection(0); ++r) {
            auto cell = panel->tableViewCellForRowAtIndexPath(*panel->mainTable,
                                                              NSIndexPath::indexPathForRow(r, 0));
            out.push_back(cell ? cell->textLabel()->text() : "?");
        }
        return out;
    }

    std::shared_ptr<HomepageContainerViewController> home;
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(BusinessSandboxTest, TheInformationHomeShowsTheSandboxItemsAndOpensTheSampleProject) {
    home->selectHomepage();
    auto screen = std::dynamic_pointer_cast<InformationViewController>(home->currentVC());
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> expected;
    for (const char* title : BusinessSamples::kItemTitles) expected.push_back(std::string("● ") + title);
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return screen->connDic.empty() && panelRows(*screen) == expected &&
               screen->imageWallScrollView->imageListArray.size() == 3;
    })) << panelRows(*screen).size();
    // The home asked for the industry information, not the training books.
    auto lists = requestsTo("/InformationService/List");
    ASSERT_FALSE(lists.empty());
    EXPECT_NE(lists.front().queryValue("ReqContent").value_or("").find("\"informationType\":1"),
              std::string::npos);

    // The wall's second picture is the sample project: it opens the project's sections.
    auto wall = screen->imageWallScrollView;
    wall->scrollView->setContentOffset(Point(wall->frame().size.width * 1, 0));
    wall->clickImage();
    driver_.settle(0.5);
    auto project =
        std::dynamic_pointer_cast<application::BusinessItemDetailViewController>(nav->topViewController());
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->projectId, BusinessSamples::kProjectID);
    ASSERT_TRUE(waitFor([&] { return project->connDic.empty() && project->detailArray.size() == 3; }));
    driver_.layout();
    EXPECT_EQ(project->title(), BusinessSamples::kProjectTitle);
    // The first section is shown, the others behind "更多".
    EXPECT_TRUE(driver_.isTextVisible("项目概况"));
    EXPECT_TRUE(driver_.isTextVisible("更多"));
    EXPECT_EQ(project->detailArray[1]["param3"].stringValue(), "联系方式");
    EXPECT_EQ(project->detailArray[2]["list1"].size(), 1u);
}

TEST_F(BusinessSandboxTest, ASamplePostOpensItsPageWhereItIsFollowedAndDeleted) {
    home->selectHomepage();
    auto screen = std::dynamic_pointer_cast<InformationViewController>(home->currentVC());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitFor([&] { return screen->connDic.empty(); }));
    screen->openBiz();
    driver_.settle(0.5);
    auto list = std::dynamic_pointer_cast<application::BizListViewController>(nav->topViewController());
    ASSERT_NE(list, nullptr);
    // The list asks for the newest page twice as it first shows: the sandbox has had both asks
    // (and answered them, ahead of the page's requests below) before the post is opened.
    ASSERT_TRUE(waitFor([&] {
        return requestsTo("/PostService/GetPosts").size() == 2 && list->connDic.empty() &&
               list->postCount() == 4;
    }));
    driver_.layout();

    // The newest sample post is the member's own, with a web address and a tag.
    ASSERT_TRUE(driver_.selectRow(list->tableView, NSIndexPath::indexPathForRow(0, 0)));
    driver_.settle(0.5);
    auto page =
        std::dynamic_pointer_cast<application::SupplyDemandItemViewController>(nav->topViewController());
    ASSERT_NE(page, nullptr);
    // The page asks for the tag names it does not know yet.
    ASSERT_TRUE(waitFor([&] { return page->connDic.empty(); }));
    driver_.settle(1.0);
    auto row = std::dynamic_pointer_cast<application::SupplyDemandItemCell>(
        page->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->contentTextView->links().size(), 1u);
    EXPECT_EQ(row->contentTextView->links()[0].url, "http://www.example.com/steel");
    ASSERT_EQ(row->tagListView->tagButtons().size(), 1u);
    EXPECT_EQ(row->tagListView->tagButtons()[0]->titleForState(UIControlStateNormal),
              std::optional<std::string>("钢材"));
    ASSERT_TRUE(page->toolbar->deleteButton);
    testing::ScreenShots::captureIfRequested("SupplyDemandItemViewController");

    ASSERT_TRUE(driver_.tap(page->toolbar->favButton));
    ASSERT_TRUE(waitFor([&] { return page->connDic.empty() && page->item->isAttention() == 1; }));
    EXPECT_EQ(page->item->attentionCount(), 2);
    EXPECT_EQ(requestsTo("/PostService/submitPostAttention").size(), 1u);

    // The chat-sharing app's answer ends the page's wait for it, even a cancelled one.
    delegate_->setWxApiDelegate(page);
    platform::BaseResp cancelled;
    cancelled.kind = platform::BaseResp::Kind::SendMessageToWX;
    cancelled.errCode = -2;
    page->onResp(cancelled);
    EXPECT_EQ(delegate_->wxApiDelegate(), nullptr);

    ASSERT_TRUE(driver_.tap(page->toolbar->deleteButton));
    ASSERT_TRUE(driver_.pressSheetButton(
        tpvlib::TpvTextPool::textForKey("deleteActionTitle")));
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() == list; }));
    // The list asks again (following marked it for a fresh load) and the post is gone.
    ASSERT_TRUE(waitFor([&] { return list->connDic.empty() && list->postCount() == 3; }));
}

// The composer opened from the post list after a real sign-in asks the tag service as the
// fixed account of the settings; the service knows that account only, and its tags reach the
// member's picker.
TEST_F(BusinessSandboxTest, TheComposerAsksForTheTagsAsTheSettingsAccountAfterSigningIn) {
    home->selectHomepage();
    auto screen = std::dynamic_pointer_cast<InformationViewController>(home->currentVC());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitFor([&] { return screen->connDic.empty(); }));
    screen->openBiz();
    driver_.settle(0.5);
    auto list =
        std::dynamic_pointer_cast<application::BizListViewController>(nav->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([&] { return list->connDic.empty(); }));
    driver_.layout();
    ASSERT_TRUE(driver_.tap(list->bottomToolbar));
    driver_.settle(0.5);
    auto wrapper =
        std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_NE(wrapper, nullptr);
    auto composer = std::dynamic_pointer_cast<application::BizComposerViewController>(
        wrapper->topViewController());
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(
        waitFor([&] { return !requestsTo("/TagService").empty() && !composer->tagLoading; }));

    const auto doc = platform::XmlDocument::parse(
        requestsTo("/TagService").front().queryValue("ReqContent").value_or(""));
    ASSERT_TRUE(doc);
    const platform::Value account = BusinessSamples::tagListAccount();
    std::size_t elements = 0;
    for (const auto& node :
         doc->evaluate("/content/*").value_or(std::vector<platform::XmlNode>{})) {
        EXPECT_EQ(node.text(), account[node.name()].stringValue()) << node.name();
        ++elements;
    }
    EXPECT_EQ(elements, 14u);
    EXPECT_TRUE(composer->tagLoaded);

    ASSERT_TRUE(driver_.tap(composer->textEditorView->tagButton));
    driver_.layout();
    EXPECT_TRUE(driver_.isTextVisible("钢材"));
    EXPECT_TRUE(driver_.isTextVisible("仓储"));
}
