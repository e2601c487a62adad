// The user search against the sandbox: the form page it loads from the stand-in application
// server, the page's ready-made search links followed as the page would follow them, the
// request that goes out (the form's values and invoke type, the app's own session), the result
// lists, the member page a row opens, and the links that are not well-formed page commands.
#include <memory>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/CommunicationSearchResultViewController.h"
#include "Application/Project/Controller/Communication/CommunicationUserSearchViewController.h"
#include "Application/Project/Controller/Communication/SearchResultCell.h"
#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Model/UserProfile.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"

using application::CommonMethod;
using application::CommunicationSearchResultViewController;
using application::CommunicationUserSearchViewController;
using application::SearchResultCell;
using application::UserDataManager;
using platform::Value;

namespace {

class UserSearchTest : public AppSandboxChatTest {
  protected:
    void SetUp() override {
        AppSandboxChatTest::SetUp();
        application::AppManager::instance().setCommon(
            Value::dictionary({{"userId", "10001"}, {"sessionId", "S-1"}}));
        CommonMethod::getInstance().setNavigationRootViewController(home);
        UserDataManager::defaultManager()->setUserProfiles(nullptr);
    }
    void TearDown() override {
        screen.reset();
        UserDataManager::defaultManager()->setUserProfiles(nullptr);
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        AppSandboxChatTest::TearDown();
    }

    void open() {
        screen = std::make_shared<CommunicationUserSearchViewController>();
        push(screen);
    }

    // The form page as the stand-in serves it for the address the screen loaded.
    std::string formPage() const {
        const auto result = platform::URLConnection::sendSynchronousRequest(
            screen->webview->loads().at(0).request);
        return std::string(result.data.begin(), result.data.end());
    }

    // The address of the page's link with that title (its href, HTML entities undone).
    static std::string linkTitled(const std::string& page, const std::string& title) {
        const std::size_t end = page.find("\">" + title + "</a>");
        if (end == std::string::npos) return "";
        const std::size_t start = page.rfind("href=\"", end) + 6;
        return platform::strings::replaceAll(page.substr(start, end - start), "&amp;", "&");
    }

    // The UserProfile requests' envelopes, oldest first.
    std::vector<Value> searches() const {
        std::vector<Value> out;
        for (const auto& r : sandbox->appServer().requests())
            if (r.path == "/UserService/UserProfile")
                out.push_back(Value::fromJSON(r.queryValue("ReqContent").value_or("")).value_or(Value()));
        return out;
    }

    std::shared_ptr<CommunicationSearchResultViewController> topList() const {
        return std::dynamic_pointer_cast<CommunicationSearchResultViewController>(
            nav->topViewController());
    }

    std::vector<std::string> listedTitles(CommunicationSearchResultViewController& list) {
        std::vector<std::string> titles;
        auto table = list.mainTable();
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
            auto cell = std::dynamic_pointer_cast<SearchResultCell>(list.tableViewCellForRowAtIndexPath(
                *table, platform::ui::NSIndexPath::indexPathForRow(r, 0)));
            titles.push_back(cell ? cell->titLabel->text() + " / " + cell->desLabel->text() : "?");
        }
        return titles;
    }

    std::shared_ptr<CommunicationUserSearchViewController> screen;
};

TEST_F(UserSearchTest, TheFormPageIsLoadedWithTheSearchRequestContent) {
    open();
    EXPECT_EQ(screen->title(), "好友搜索");
    ASSERT_EQ(screen->webview->loads().size(), 1u);
    const std::string address = screen->webview->loads()[0].request.url();
    EXPECT_EQ(address,
              application::ProjectAPI::loadUserSearchHTML5ViewWithParam(screen->reqContentDic));
    EXPECT_NE(address.find("getDataApiName=UserProfile&submitDataApiName=UserProfile&ReqContent="),
              std::string::npos);
    EXPECT_EQ(screen->reqContentDic["special"], Value::dictionary({{"invokeType", 3}}));
    EXPECT_EQ(screen->reqContentDic["common"]["sessionId"].stringValue(), "S-1");
    // The loading bar shows until the page has loaded.
    EXPECT_TRUE(screen->asyncLoadingBackgroundView() != nullptr);
    screen->webview->finishLoad();
    // Any other address inside the page loads as usual.
    EXPECT_TRUE(screen->webview->followLink(platform::URLRequest(sandbox->appServer().url("/x.html"))));

    const std::string page = formPage();
    EXPECT_NE(page.find("<form id=\"search\">"), std::string::npos);
    EXPECT_FALSE(linkTitled(page, "东方贸易的会员").empty());
}

TEST_F(UserSearchTest, APageCommandSearchesWithTheFormValuesAndOpensTheResultList) {
    open();
    screen->webview->finishLoad();
    const std::size_t before = screen->webview->loads().size();
    const std::string link = linkTitled(formPage(), "东方贸易的会员");
    ASSERT_EQ(link.rfind("http://formsubmit/?data=", 0), 0u) << link;

    // The command is never loaded; the search starts at once.
    EXPECT_FALSE(screen->webview->followLink(platform::URLRequest(link)));
    EXPECT_EQ(screen->webview->loads().size(), before);
    ASSERT_TRUE(waitFor([&] { return topList() != nullptr; }));
    ASSERT_EQ(searches().size(), 1u);
    const Value sent = searches()[0];
    EXPECT_EQ(sent["special"]["invokeType"].intValue(), 3);
    EXPECT_EQ(sent["special"]["propertyValueList"],
              Value::array({Value::dictionary(
                  {{"propertyName", "company"}, {"propertyValue", "东方贸易"}})}));
    EXPECT_FALSE(sent["special"].contains("keyApiURL"));
    EXPECT_EQ(sent["common"], application::AppManager::instance().common());

    auto list = topList();
    EXPECT_EQ(list->title(), "搜索结果");
    EXPECT_EQ(listedTitles(*list), (std::vector<std::string>{"张伟|Wei Zhang / 东方贸易 采购部 主管",
                                                             "刘洋|Yang Liu / 东方贸易 销售部 经理"}));
    ASSERT_TRUE(UserDataManager::defaultManager()->userProfiles());
    EXPECT_EQ(UserDataManager::defaultManager()->userProfiles()->size(), 2u);

    // A tap on a row opens that member's page.
    auto cell = list->mainTable()->cellForRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(1, 0));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(ui.tap(cell), nullptr);
    ui.settle(1);
    auto page = std::dynamic_pointer_cast<application::CommunicationPersonalInfoViewController>(
        nav->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->userId, 10005);
}

TEST_F(UserSearchTest, EachSearchPushesItsOwnListAndTheSessionIsTheAppsWhateverThePageSays) {
    open();
    screen->webview->finishLoad();
    const std::string page = formPage();
    EXPECT_FALSE(screen->webview->followLink(platform::URLRequest(linkTitled(page, "所有经理"))));
    ASSERT_TRUE(waitFor([&] { return topList() != nullptr; }));
    auto first = topList();
    EXPECT_EQ(first->userList.size(), 2u);  // 王小明 and 刘洋

    // A page that sends back another member's session: the app's own goes out.
    Value forged = Value::dictionary(
        {{"ReqContent", Value::dictionary({{"common", Value::dictionary({{"userId", "10004"},
                                                                         {"sessionId", "forged"}})},
                                           {"special", Value::dictionary({{"invokeType", 3}})}})},
         {"data", Value::array()}});
    EXPECT_FALSE(screen->webview->followLink(platform::URLRequest(
        CommunicationUserSearchViewController::commandPrefix() +
        CommonMethod::encodeURLWithURL(forged.toJSON()))));
    ASSERT_TRUE(waitFor([&] { return topList() && topList() != first; }));
    EXPECT_EQ(searches().back()["common"]["sessionId"].stringValue(), "S-1");
    EXPECT_EQ(searches().back()["common"]["userId"].stringValue(), "10001");
    EXPECT_EQ(topList()->userList.size(), 5u);
    // The first list keeps its own users.
    EXPECT_EQ(first->userList.size(), 2u);
    EXPECT_EQ(nav->viewControllers().size(), 4u);  // home, search, two lists
}

TEST_F(UserSearchTest, LinksThatAreNotWellFormedCommandsAreIgnored) {
    open();
    screen->webview->finishLoad();
    const std::string prefix = CommunicationUserSearchViewController::commandPrefix();
    auto encoded = [](const Value& v) { return CommonMethod::encodeURLWithURL(v.toJSON()); };
    const Value goodContent = Value::dictionary(
        {{"common", Value::dictionary()}, {"special", Value::dictionary({{"invokeType", 3}})}});
    struct Case {
        const char* what;
        std::string link;
    };
    const std::vector<Case> cases = {
        {"no JSON", prefix + "not%20json"},
        {"a broken escape", prefix + "%7B%ZZ"},
        {"an array", prefix + encoded(Value::array({1, 2}))},
        {"no data", prefix + encoded(Value::dictionary({{"ReqContent", goodContent}}))},
        {"no request content", prefix + encoded(Value::dictionary({{"data", Value::array()}}))},
        {"a text invoke type",
         prefix + encoded(Value::dictionary(
                      {{"ReqContent", Value::dictionary({{"special", Value::dictionary(
                                                                         {{"invokeType", "3"}})}})},
                       {"data", Value::array()}}))},
        {"no special", prefix + encoded(Value::dictionary(
                                    {{"ReqContent", Value::dictionary({{"invokeType", 3}})},
                                     {"data", Value::array()}}))},
        {"a null data", prefix + encoded(Value::dictionary(
                                     {{"ReqContent", goodContent}, {"data", Value::null()}}))},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(screen->webview->followLink(platform::URLRequest(c.link))) << c.what;
    }
    // A well-formed command after them searches and opens its list: the only search and the
    // only list there are.
    EXPECT_FALSE(screen->webview->followLink(platform::URLRequest(
        prefix + encoded(Value::dictionary({{"ReqContent", goodContent}, {"data", Value::array()}})))));
    ASSERT_TRUE(waitFor([&] { return topList() != nullptr && screen->connDic.empty(); }));
    ui.settle(1);
    EXPECT_EQ(searches().size(), 1u);
    EXPECT_EQ(nav->viewControllers().size(), 3u);  // home, search, one list
    nav->popViewControllerAnimated(false);
    ui.layout();
    ASSERT_EQ(nav->topViewController(), screen);

    // Another command word is no command of this page: it is an ordinary link.
    EXPECT_TRUE(screen->webview->followLink(
        platform::URLRequest("http://formsubmitx/?data=" + encoded(Value::dictionary(
                                                               {{"ReqContent", goodContent},
                                                                {"data", Value::array()}})))));
    EXPECT_EQ(searches().size(), 1u);
}

TEST_F(UserSearchTest, AnEmptyResultOpensAnEmptyListAndARefusalOpensNone) {
    open();
    screen->webview->finishLoad();
    const Value nobody = Value::dictionary(
        {{"ReqContent", screen->reqContentDic},
         {"data", Value::array({Value::dictionary({{"propertyName", "chName"},
                                                   {"propertyValue", "无此人"}})})}});
    EXPECT_FALSE(screen->webview->followLink(platform::URLRequest(
        CommunicationUserSearchViewController::commandPrefix() +
        CommonMethod::encodeURLWithURL(nobody.toJSON()))));
    ASSERT_TRUE(waitFor([&] { return topList() != nullptr; }));
    EXPECT_TRUE(topList()->userList.empty());
    ASSERT_TRUE(UserDataManager::defaultManager()->userProfiles());
    EXPECT_TRUE(UserDataManager::defaultManager()->userProfiles()->empty());
    nav->popViewControllerAnimated(false);
    ui.layout();

    sandbox->appServer().route("GET", "/UserService/UserProfile",
                               testing::HttpStandInServer::Reply::json(R"({"code":"500","description":"busy"})"));
    EXPECT_FALSE(screen->webview->followLink(platform::URLRequest(
        CommunicationUserSearchViewController::commandPrefix() +
        CommonMethod::encodeURLWithURL(nobody.toJSON()))));
    // Once the refused search's exchange has ended and the screen has settled:
    ASSERT_TRUE(waitFor([&] { return searches().size() == 2 && screen->connDic.empty(); }));
    ui.settle(1);
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_EQ(bannerText(), "");
}

TEST_F(UserSearchTest, APageThatCannotLoadShowsTheCannotConnectPlaceholder) {
    open();
    screen->webview->failLoad(platform::URLError::make(platform::URLError::kTimedOut));
    EXPECT_TRUE(screen->webview->isHidden());
    ASSERT_NE(screen->emptyLabel, nullptr);
    EXPECT_EQ(screen->emptyLabel->text(), "未能连接到服务器");
    EXPECT_TRUE(ui.isTextVisible("未能连接到服务器"));
    // The picture's side is half the width; on a screen taller than 480 points it sits 80
    // points above the centre, on a smaller one a quarter of its side.
    const auto bounds = screen->view()->bounds();
    const double s = std::floor(bounds.size.width * 0.5);
    const bool tall = platform::ui::UIScreen::mainScreen().bounds().size.height > 480;
    const double d = std::floor((bounds.size.height - s) / 2 - (tall ? 80 : s / 4));
    EXPECT_EQ(screen->emptyImageView->frame(), platform::ui::Rect((bounds.size.width - s) / 2, d, s, s));
    EXPECT_EQ(screen->emptyLabel->frame().origin.y, d + std::floor(s / 2) + 20);
}

TEST_F(UserSearchTest, TheChatTabPlacesTheSearchButtonOnlyWhenTheSettingsAskAndItOpensTheSearch) {
    platform::Settings::instance().set("chatTabShowsUserSearch", false);
    auto list = application::CommunicationListViewController::create(moc, home);
    push(list);
    auto left = home->navigationItem()->leftBarButtonItem();
    EXPECT_TRUE(!left || left->customView() != list->searchUserButton());
    nav->popViewControllerAnimated(false);

    platform::Settings::instance().set("chatTabShowsUserSearch", true);
    list = application::CommunicationListViewController::create(moc, home);
    push(list);
    auto item = home->navigationItem()->leftBarButtonItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->customView(), list->searchUserButton());
    list->searchUserButton()->sendActionsForControlEvents(platform::ui::UIControlEventTouchUpInside);
    ui.settle(1);
    EXPECT_NE(std::dynamic_pointer_cast<CommunicationUserSearchViewController>(nav->topViewController()),
              nullptr);
}

}  // namespace
