// The member's road to the people screens, as scripts/run offers them: the sample member logs
// in on the sandbox; the chat tab's add button opens the member picker, whose search, ticks and
// confirm make a group and open its chat; the chat tab's search button (the sandbox places it)
// opens the user search, whose form page's ready-made search lists the users found; a found
// user's avatar opens his member page, drawn from what the directory sent at the login.
#include <string>

#include "AppStartupFixture.h"
#include "Application/Project/Controller/Communication/AddGroupFriendListCell.h"
#include "Application/Project/Controller/Communication/CommunicatAddGroupViewController.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/CommunicationSearchResultViewController.h"
#include "Application/Project/Controller/Communication/CommunicationUserSearchViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/LogCapture.h"
#include "testing/ScreenShots.h"

namespace {

TEST_F(AppStartupTest, TheSampleMemberMakesAGroupAndSearchesUsersFromTheChatTab) {
    ASSERT_TRUE(signInToTheChatTabShowing("佩尔玛会员群"));
    ASSERT_TRUE(waitFor([] { return application::iChatInstance::instance()->isInChat(); }));
    auto home = delegate_->homepageContainer();
    auto nav = delegate_->homepageContainerNav();
    auto list =
        std::dynamic_pointer_cast<application::CommunicationListViewController>(home->currentVC());
    ASSERT_NE(list, nullptr);

    // The add button: the member picker.
    tap(list->addGroupButton());
    driver_.settle(0.5);
    auto picker =
        std::dynamic_pointer_cast<application::CommunicatAddGroupViewController>(nav->topViewController());
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(driver_.typeText(picker->searchBar->textField(), "东方"));
    // While the member types, the search bar spans the screen and shows no empty scope bar.
    driver_.settle(0.5);
    EXPECT_EQ(picker->searchBar->frame(), platform::ui::Rect(0, 0, picker->view()->bounds().size.width, 44));
    EXPECT_FALSE(driver_.findByClass("UISegmentedControl")) << driver_.dumpTree();
    testing::ScreenShots::captureIfRequested("PeopleRoad_MemberPickerTyping");
    ASSERT_TRUE(driver_.pressReturn());
    ASSERT_TRUE(waitFor([&] { driver_.layout(); return picker->arraySearchResult.size() == 2; }));
    driver_.settle(0.5);
    ASSERT_NE(driver_.findByText("张伟"), nullptr) << driver_.dumpTree();
    tap(driver_.findByText("张伟"));
    EXPECT_EQ(picker->selectedUserArray.size(), 2u);
    testing::ScreenShots::captureIfRequested("PeopleRoad_MemberPicker");
    tap(picker->selectedButton);
    std::shared_ptr<application::CommunicatChatViewController> chat;
    ASSERT_TRUE(waitFor([&] {
        chat = std::dynamic_pointer_cast<application::CommunicatChatViewController>(
            nav->topViewController());
        return chat && chat->title() == "王小明,张伟";
    }));
    driver_.settle(0.5);
    testing::ScreenShots::captureIfRequested("PeopleRoad_NewGroupChat");

    // Back on the chat tab, its search button: the user search and its form page.
    nav->popToRootViewControllerAnimated(false);
    driver_.settle(0.5);
    ASSERT_NE(driver_.tap(list->searchUserButton()), nullptr);
    driver_.settle(0.5);
    auto search = std::dynamic_pointer_cast<application::CommunicationUserSearchViewController>(
        nav->topViewController());
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->webview->request().has_value());
    const auto result =
        platform::URLConnection::sendSynchronousRequest(*search->webview->request());
    const std::string page(result.data.begin(), result.data.end());
    const std::size_t end = page.find("\">东方贸易的会员</a>");
    ASSERT_NE(end, std::string::npos) << page;
    const std::size_t start = page.rfind("href=\"", end) + 6;
    search->webview->finishLoad();
    EXPECT_FALSE(search->webview->followLink(platform::URLRequest(
        platform::strings::replaceAll(page.substr(start, end - start), "&amp;", "&"))));
    std::shared_ptr<application::CommunicationSearchResultViewController> found;
    ASSERT_TRUE(waitFor([&] {
        found = std::dynamic_pointer_cast<application::CommunicationSearchResultViewController>(
            nav->topViewController());
        return found != nullptr;
    }));
    driver_.settle(0.5);
    EXPECT_EQ(found->mainTable()->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(driver_.isTextVisible("张伟|Wei Zhang")) << driver_.dumpTree();
    testing::ScreenShots::captureIfRequested("PeopleRoad_SearchResult");
}

TEST_F(AppStartupTest, AFoundUsersAvatarOpensHisMemberPageWithTheDirectorysTitles) {
    application::CommunicationListViewController::registerAsChatTab();
    launch();
    endSplash();
    logIn("demo", "demo123");
    ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
    auto home = delegate_->homepageContainer();
    auto nav = delegate_->homepageContainerNav();
    auto list =
        std::dynamic_pointer_cast<application::CommunicationListViewController>(home->currentVC());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([&] { return !list->isFirstLoad(); }));
    tap(list->addGroupButton());
    driver_.settle(0.5);
    auto picker =
        std::dynamic_pointer_cast<application::CommunicatAddGroupViewController>(nav->topViewController());
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(driver_.typeText(picker->searchBar->textField(), "张伟"));
    ASSERT_TRUE(driver_.pressReturn());
    ASSERT_TRUE(waitFor([&] { driver_.layout(); return picker->arraySearchResult.size() == 1; }));
    driver_.settle(0.5);
    auto row = std::dynamic_pointer_cast<application::AddGroupFriendListCell>(
        picker->tableView->cellForRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_NE(row, nullptr);

    tap(row->portImageView);
    driver_.settle(0.5);
    auto page = std::dynamic_pointer_cast<application::CommunicationPersonalInfoViewController>(
        nav->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->userId, 10003);
    // Each value under the title the directory gave it.
    const std::pair<const char*, const char*> shown[] = {
        {"中文名", "张伟"}, {"英文名", "Wei Zhang"}, {"公司", "东方贸易"},
        {"部门", "采购部"}, {"职位", "主管"}};
    ASSERT_FALSE(page->numberOfRows().empty());
    for (const auto& [title, value] : shown) {
        SCOPED_TRACE(title);
        bool found = false;
        for (const auto& p : page->numberOfRows()[0])
            if (p.propName() == title) found = p.propValue() == value;
        EXPECT_TRUE(found);
        EXPECT_TRUE(driver_.isTextVisible(title)) << driver_.dumpTree();
        EXPECT_TRUE(driver_.isTextVisible(value));
    }
    for (const char* key : {"chName", "enName", "company"}) EXPECT_FALSE(driver_.isTextVisible(key));

    // The member has no portrait (an empty address): it names its file like any address, nothing
    // arrives for it, and the default picture stays.
    auto header = std::dynamic_pointer_cast<application::PersonalInfoCell>(
        page->mainTable()->cellForRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->nameLabel()->text(), "张伟 Wei Zhang");
    EXPECT_EQ(header->headerImage()->image(),
              platform::ui::imageNamed("chat_person_cell_default.png"));
    EXPECT_EQ(header->headerImage()->downloadFile(),
              application::CommonMethod::getLocalImageFolder() + "/_10003");
    driver_.settle(1);
    EXPECT_EQ(header->headerImage()->image(),
              platform::ui::imageNamed("chat_person_cell_default.png"));

    // On the screen each row is a white card with a grey edge on the page's grey.
    testing::ScreenShots::captureIfRequested("PeopleRoad_MemberPage");
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_NE(screen, nullptr);
    for (int r : {0, 2}) {
        SCOPED_TRACE(r);
        auto cell =
            page->mainTable()->cellForRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(r, 0));
        ASSERT_NE(cell, nullptr);
        const platform::ui::Rect onScreen =
            cell->convertRectToView(cell->bounds(), delegate_->window().get());
        const int y = static_cast<int>(onScreen.origin.y + onScreen.size.height / 2);
        const int right = static_cast<int>(onScreen.origin.x + onScreen.size.width);
        // Inside the card, clear of its texts; its edge; the page beside it.
        EXPECT_EQ(screen->pixel(right - 6, y), (platform::graphics::Rgba8{255, 255, 255, 255}));
        EXPECT_NEAR(screen->pixel(right - 1, y).r, 212, 3);
        EXPECT_EQ(screen->pixel(right + 3, y), (platform::graphics::Rgba8{225, 229, 231, 255}));
    }
}

}  // namespace
