// The marketing library against the stand-in application server: the category request, one
// tab per top category with the page its shape calls for, the merge of a newer tree into the
// stored one, and the lists and pages a member walks down to (titles, dates, the pages each
// row opens, what the pages load); a page left while it loads takes its loading bar along.

#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/AloneMarketing/AloneMarketingViewController.h"
#include "Application/Project/Controller/AloneMarketing/MarketingLibraryCells.h"
#include "Application/Project/Controller/AloneMarketing/MarketingLibraryLists.h"
#include "Application/Project/Controller/AloneMarketing/MarketingLibraryPages.h"
#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/GlobalInfo.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Model/ChildSubCategory.h"
#include "TapBackButton.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWebView.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"

using namespace platform::ui;
using namespace application;
using datastore::ChildSubCategory;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;

namespace {

// Four top categories, listed out of order: "Cases" (children without children), "Sections"
// (its first child has children, its second none), "Summary" (no children) and "About" (no
// children, an order key of 10, which sorts before 2 as text).
constexpr const char* kTree = R"({"code":"200","timestamp":"1700000000000","content":{
  "param1":null,"param3":"root","list1":[
    {"param1":"20","param3":"Sections","param5":"2","list1":[
      {"param1":"21","param3":"Retail","list1":[
        {"param1":"211","param3":"Shop fit","param8":"http://127.0.0.1:9/shop.html"},
        {"param1":"212","param3":"Chain stores","list1":[
          {"param1":"2121","param3":"North","param7":"2026/11/03 08:00:00","param8":"ftp://127.0.0.1\\n.zip"}]}]},
      {"param1":"22","param3":"Empty section"}]},
    {"param1":"10","param3":"Cases","param5":"1","list1":[
      {"param1":"11","param3":"Harbour case","param7":"2026/12/01 09:30:00","param8":"http://127.0.0.1:9/harbour.html"},
      {"param1":"12","param3":"Grouped","param7":"2026/12/02 10:00:00","list1":[
        {"param1":"121","param3":"Inner","param7":"2026/12/05 11:00:00"}]},
      {"param1":"13"}]},
    {"param1":"30","param3":"Summary","param5":"3","param8":"http://127.0.0.1:9/summary.html"},
    {"param1":"40","param3":"About","param5":"10"}]}})";

class MarketingLibraryTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        CommonMethod::getInstance().setNavigationRootViewController(home);
        server.route("GET", "/InformationService/Category", Reply::json(kTree));
    }
    void TearDown() override {
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    std::shared_ptr<AloneMarketingViewController> openLibrary() {
        auto screen = std::make_shared<AloneMarketingViewController>(moc);
        push(screen);
        EXPECT_TRUE(loop().runUntil([&] { return screen->connDic.empty(); }));
        ui.settle(0.1);
        return screen;
    }
    Value special(std::size_t nth = 0) const {
        std::size_t seen = 0;
        for (const auto& r : server.requests())
            if (r.path == "/InformationService/Category" && seen++ == nth)
                return Value::fromJSON(r.queryValue("ReqContent").value_or(""))
                    .value_or(Value())["special"];
        return Value();
    }
    std::vector<std::string> tabNames(const AloneMarketingViewController& screen) const {
        std::vector<std::string> names;
        for (const auto& item : screen.tabBarItems) names.push_back(item.name);
        return names;
    }
    // The page view shown above the tab bar.
    std::shared_ptr<UIView> shownPage(AloneMarketingViewController& screen) const {
        return screen.view()->viewWithTag(AloneMarketingViewController::kPageTag);
    }
    // A row tapped or the back button, and the navigation's animation run to its end.
    bool select(const std::shared_ptr<UITableView>& table, const NSIndexPath& path) {
        const bool hit = ui.selectRow(table, path);
        ui.settle(0.5);
        return hit;
    }
    void back() {
        ASSERT_TRUE(tapBackButton(ui));
        ui.settle(0.5);
    }
    template <class T>
    std::shared_ptr<T> top() const {
        return std::dynamic_pointer_cast<T>(nav->topViewController());
    }
    static LibraryNode tree() {
        const Value reply = Value::fromJSON(kTree).value_or(Value());
        return ChildSubCategory::parseTree(reply["content"], Value("-1")).front();
    }
    static LibraryNode child(const LibraryNode& node, std::initializer_list<int> path) {
        LibraryNode n = node;
        for (int i : path) n = n->list1.at(static_cast<std::size_t>(i));
        return n;
    }
};

TEST_F(MarketingLibraryTest, TheTreeBecomesOneTabPerTopCategoryWithThePageItsShapeCallsFor) {
    auto screen = openLibrary();
    const Value first = special();
    EXPECT_EQ(first["pageNo"].intValue(), 1);
    EXPECT_TRUE(first["pageNo"].isNumber());
    EXPECT_EQ(first["categoryType"].intValue(), 2);
    EXPECT_EQ(first["startTime"].stringValue(), CommonMethod::convertLongTimeToString(0));
    EXPECT_EQ(first["endTime"].stringValue(), "");
    EXPECT_EQ(first["keyword"].stringValue(), "");
    EXPECT_TRUE(first["keyApiURL"].isAbsent());

    // Ordered by key as text: "1" < "10" < "2" < "3".
    EXPECT_EQ(tabNames(*screen),
              (std::vector<std::string>{"Cases", "About", "Sections", "Summary"}));
    ASSERT_TRUE(screen->tabBar);
    EXPECT_EQ(screen->tabItemSize, Size(80, 44));
    EXPECT_EQ(screen->tabBar->frame(), Rect(0, screen->view()->frame().size.height - 44, 320, 44));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<CaseViewController>(screen->tabBarItems[0].viewController));
    auto about =
        std::dynamic_pointer_cast<SummaryViewController>(screen->tabBarItems[1].viewController);
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->showBottom);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<SectionViewController>(screen->tabBarItems[2].viewController));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<SummaryViewController>(screen->tabBarItems[3].viewController));

    // The first tab shows at once: the case list of "Cases".
    auto page = shownPage(*screen);
    ASSERT_TRUE(page);
    EXPECT_EQ(page, screen->tabBarItems[0].viewController->view());
    const auto device = GlobalInfo::getDeviceSize();
    EXPECT_EQ(page->frame(), Rect(0, 0, device.width, device.height - 44));
    EXPECT_TRUE(ui.isTextVisible("Harbour case"));
    EXPECT_TRUE(ui.isTextVisible("2026/12/01"));

    // The section tab: headers and rows.
    ui.tap(std::static_pointer_cast<UIView>(screen->tabBar->buttons().at(2)));
    ui.settle(0.1);
    EXPECT_EQ(shownPage(*screen), screen->tabBarItems[2].viewController->view());
    EXPECT_TRUE(ui.isTextVisible("Retail"));
    EXPECT_TRUE(ui.isTextVisible("Shop fit"));
    EXPECT_TRUE(ui.isTextVisible("Empty section"));
    EXPECT_FALSE(ui.isTextVisible("Harbour case"));

    // The summary tab loads its web address, 44 points shorter for the tab bar.
    ui.tap(std::static_pointer_cast<UIView>(screen->tabBar->buttons().at(3)));
    ui.settle(0.1);
    auto summary =
        std::dynamic_pointer_cast<SummaryViewController>(screen->tabBarItems[3].viewController);
    ASSERT_TRUE(summary->webview->request());
    EXPECT_EQ(summary->webview->request()->url(), "http://127.0.0.1:9/summary.html");

    // A new opening shows the stored tree before its reply and asks from the stored time on.
    server.route("GET", "/InformationService/Category", Reply::empty(500));
    auto again = std::make_shared<AloneMarketingViewController>(moc);
    push(again);
    EXPECT_EQ(tabNames(*again),
              (std::vector<std::string>{"Cases", "About", "Sections", "Summary"}));
    EXPECT_TRUE(loop().runUntil([&] { return again->connDic.empty(); }));
    EXPECT_EQ(special(1)["startTime"].stringValue(),
              CommonMethod::convertLongTimeToString(1700000000000.0 / 1000));
    EXPECT_EQ(tabNames(*again),
              (std::vector<std::string>{"Cases", "About", "Sections", "Summary"}));
    EXPECT_NE(bannerText(), "");
}

// The summary tab left while its page still loads: its loading bar goes with the library, kept
// alive by someone or not, and the next screen's bottom bar takes the member's taps.
TEST_F(MarketingLibraryTest, ATabPageLeftWhileLoadingTakesItsLoadingBarAlong) {
    for (const bool libraryKept : {true, false}) {
        SCOPED_TRACE(libraryKept ? "library kept" : "library released");
        auto screen = openLibrary();
        ui.tap(std::static_pointer_cast<UIView>(screen->tabBar->buttons().at(3)));
        ui.settle(0.1);
        std::weak_ptr<SummaryViewController> summary =
            std::dynamic_pointer_cast<SummaryViewController>(screen->tabBarItems[3].viewController);
        ASSERT_TRUE(summary.lock()->webview->request());
        std::weak_ptr<UIView> bar = summary.lock()->asyncLoadingBackgroundView();
        ASSERT_TRUE(bar.lock());
        ASSERT_EQ(bar.lock()->window(), window());

        back();
        if (!libraryKept) screen.reset();
        ui.settle(1.0);
        if (auto left = bar.lock()) {
            EXPECT_FALSE(left->window());
        }

        auto next = std::make_shared<AloneMarketingViewController>(moc);
        push(next);
        ASSERT_TRUE(loop().runUntil([&] { return next->connDic.empty(); }));
        ui.settle(1.0);
        const auto about = std::static_pointer_cast<UIView>(next->tabBar->buttons().at(1));
        const auto reached = ui.tap(about);
        ASSERT_TRUE(reached);
        EXPECT_TRUE(reached == about || reached->isDescendantOfView(about.get()));
        ui.settle(0.1);
        EXPECT_EQ(shownPage(*next), next->tabBarItems[1].viewController->view());
        back();
    }
}

TEST_F(MarketingLibraryTest, ANewerTreeReplacesKnownCategoriesAddsNewOnesAndKeepsTheRest) {
    // Stored: Cases (1), Sections (2), Summary (3), About (10).
    datastore::PelmarDBManager::instance().upinsertAloneMarketing(
        ChildSubCategory::parseTree(Value::fromJSON(kTree).value_or(Value())["content"],
                                    Value("-1")),
        1600000000000.0);
    server.route("GET", "/InformationService/Category",
                 Reply::json(R"({"code":"200","timestamp":"1700000000000","content":{
                   "param1":null,"list1":[
                     {"param1":"20","param3":"Sections renamed","param5":"25"},
                     {"param1":"50","param3":"Latest","param5":"0"}]}})"));
    auto screen = openLibrary();
    EXPECT_EQ(tabNames(*screen), (std::vector<std::string>{"Latest", "Cases", "About",
                                                           "Sections renamed", "Summary"}));
    EXPECT_EQ(screen->tabItemSize, Size(64, 44));
    // The reply's tabs stand in a new bar at the place of the stored tree's, laid over it.
    std::vector<std::shared_ptr<PmCustomTabBar>> bars;
    for (const auto& v : screen->view()->subviews())
        if (auto bar = std::dynamic_pointer_cast<PmCustomTabBar>(v)) bars.push_back(bar);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars.back(), screen->tabBar);
    EXPECT_EQ(bars.front()->frame(), screen->tabBar->frame());
    EXPECT_EQ(bars.front()->buttons().size(), 4u);
    EXPECT_EQ(screen->tabBar->buttons().size(), 5u);
    // The renamed category has no children now: its page is the summary page.
    EXPECT_TRUE(
        std::dynamic_pointer_cast<SummaryViewController>(screen->tabBarItems[3].viewController));

    // A root without children (and a refused reply) leaves the tabs as they were.
    for (const char* body : {R"({"code":"200","timestamp":"1","content":{"param1":null}})",
                             R"({"code":"500","description":"busy"})"}) {
        server.route("GET", "/InformationService/Category", Reply::json(body));
        auto next = openLibrary();
        EXPECT_EQ(tabNames(*next).size(), 5u) << body;
        EXPECT_EQ(tabNames(*next).front(), "Latest") << body;
    }
}

TEST_F(MarketingLibraryTest, CaseListsShowTitlesAndDatesAndOpenFurtherListsOrSummaries) {
    auto cases = child(tree(), {1});
    auto list = std::make_shared<CaseViewController>(cases, CaseViewController::kCaseCell);
    push(list);
    EXPECT_EQ(list->title(), "Cases");
    // A child without title, date or address lists empty texts.
    EXPECT_EQ(list->titles, (std::vector<std::string>{"Harbour case", "Grouped", ""}));
    EXPECT_EQ(list->urls, (std::vector<std::string>{"http://127.0.0.1:9/harbour.html", "", ""}));
    auto row = std::dynamic_pointer_cast<CaseCell>(
        list->tableViewCellForRowAtIndexPath(*list->mainTable, NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->dateLabel->text(), "2026/12/01");
    EXPECT_EQ(*list->tableViewHeightForRowAtIndexPath(*list->mainTable,
                                                      NSIndexPath::indexPathForRow(0, 0)),
              50);

    // A leaf opens its summary page without the bottom bar's room.
    ASSERT_TRUE(select(list->mainTable, NSIndexPath::indexPathForRow(0, 0)));
    auto summary = top<SummaryViewController>();
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->showBottom);
    EXPECT_EQ(summary->title(), "Harbour case");
    EXPECT_EQ(summary->url, std::optional<std::string>("http://127.0.0.1:9/harbour.html"));
    // The remote page loads under the blocking loading bar until it is in.
    ASSERT_TRUE(summary->webview->request());
    EXPECT_EQ(summary->webview->request()->url(), "http://127.0.0.1:9/harbour.html");
    summary->webview->finishLoad();
    back();

    // A child with children opens a case list of its own, always with 50-point rows.
    ASSERT_TRUE(select(list->mainTable, NSIndexPath::indexPathForRow(1, 0)));
    auto inner = top<CaseViewController>();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->title(), "Grouped");
    EXPECT_EQ(inner->cellType, CaseViewController::kCaseCell);
    EXPECT_TRUE(ui.isTextVisible("Inner"));
    back();

    // The last child has no address: its summary page says so.
    ASSERT_TRUE(select(list->mainTable, NSIndexPath::indexPathForRow(2, 0)));
    EXPECT_EQ(bannerText(), training::ZipPackagePage::kNoContentText);
}

TEST_F(MarketingLibraryTest,
       SectionListsOpenDetailCaseListsAndCasePagesThatReloadOnEachAppearance) {
    auto sections = std::make_shared<SectionViewController>(child(tree(), {0}));
    push(sections);
    EXPECT_EQ(sections->numberOfSectionsInTableView(*sections->mainTable), 2);
    EXPECT_EQ(sections->tableViewNumberOfRowsInSection(*sections->mainTable, 0), 2);
    EXPECT_EQ(sections->tableViewNumberOfRowsInSection(*sections->mainTable, 1), 0);
    auto header = sections->tableViewViewForHeaderInSection(*sections->mainTable, 1);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame().size.height, 35);

    // A row with children: a case list of 100-point rows dated as month and day.
    ASSERT_TRUE(select(sections->mainTable, NSIndexPath::indexPathForRow(1, 0)));
    auto detail = top<CaseViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->cellType, CaseViewController::kCaseDetailCell);
    EXPECT_EQ(*detail->tableViewHeightForRowAtIndexPath(*detail->mainTable,
                                                        NSIndexPath::indexPathForRow(0, 0)),
              100);
    auto row = std::dynamic_pointer_cast<CaseDetailCell>(detail->tableViewCellForRowAtIndexPath(
        *detail->mainTable, NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->titleLabel->text(), "North");
    EXPECT_EQ(row->dateLabel->text(), "11月03日");
    back();

    // A leaf: its web page, loaded again each time it comes back into view.
    ASSERT_TRUE(select(sections->mainTable, NSIndexPath::indexPathForRow(0, 0)));
    auto page = top<CaseDetailViewController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "Shop fit");
    EXPECT_EQ(page->webview->loads().size(), 1u);
    EXPECT_EQ(page->webview->request()->url(), "http://127.0.0.1:9/shop.html");
    push(std::make_shared<tpvlib::TpvRootViewController>(moc));
    back();
    EXPECT_EQ(page->webview->loads().size(), 2u);
}

TEST_F(MarketingLibraryTest, ExecutionListsGroupRowsAndOpenTheirDetailAndContentPages) {
    auto executions = std::make_shared<ExecuteViewController>(child(tree(), {0}));
    push(executions);
    EXPECT_EQ(executions->sectionTitles, (std::vector<std::string>{"Retail", "Empty section"}));
    EXPECT_EQ(executions->rowDic.count("0"), 1u);
    EXPECT_EQ(executions->rowDic.count("1"), 0u);
    EXPECT_EQ(executions->tableViewNumberOfRowsInSection(*executions->mainTable, 1), 0);
    ASSERT_TRUE(select(executions->mainTable, NSIndexPath::indexPathForRow(1, 0)));
    auto detail = top<ExecuteDetailViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->title(), "Chain stores-执行详情");
    EXPECT_TRUE(ui.isTextVisible("2026/11/03 08:00:00"));
    ASSERT_TRUE(select(detail->mainTable, NSIndexPath::indexPathForRow(0, 0)));
    auto content = top<ExecuteContentViewController>();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->title(), "North");
    // Not a web address: the page stays empty.
    EXPECT_TRUE(content->webview->loads().empty());
}

TEST_F(MarketingLibraryTest, PlainPagesLoadWebAddressesOnlyAndSummariesTellTheirAddressesApart) {
    struct Case {
        std::optional<std::string> address;
        bool loads;
    };
    const Case cases[] = {{"http://127.0.0.1:9/a b.html", true},
                          {"https://127.0.0.1:9/b.html", true},
                          {"javascript:alert(1)", false},
                          {"file:///etc/passwd", false},
                          {"", false},
                          {std::nullopt, false}};
    for (const auto& c : cases) {
        auto page = std::make_shared<CaseDetailViewController>(c.address, "Page");
        push(page);
        EXPECT_EQ(page->webview->loads().size(), c.loads ? 1u : 0u) << c.address.value_or("(none)");
        if (c.loads && c.address->find(' ') != std::string::npos) {
            EXPECT_EQ(page->webview->request()->url(), "http://127.0.0.1:9/a%20b.html");
        }
        back();
    }
    // A link followed inside a page goes on only to web addresses.
    auto page = std::make_shared<ExecuteContentViewController>("http://127.0.0.1:9/a.html", "A");
    push(page);
    page->webview->finishLoad();
    page->webview->followLink(platform::URLRequest("file:///etc/passwd"),
                              UIWebViewNavigationType::LinkClicked);
    page->webview->followLink(platform::URLRequest("http://127.0.0.1:9/b.html"),
                              UIWebViewNavigationType::LinkClicked);
    ASSERT_EQ(page->webview->loads().size(), 2u);
    EXPECT_EQ(page->webview->loads().back().request.url(), "http://127.0.0.1:9/b.html");
    back();

    // A guide page without an address stays empty and untitled.
    auto guide = std::make_shared<GuideViewController>(std::make_shared<ChildSubCategory>());
    push(guide);
    EXPECT_TRUE(guide->webview->loads().empty());
    EXPECT_EQ(guide->title(), "");
    back();

    // Summary pages: an empty address is present but no package or page: nothing and no banner.
    ChildSubCategory empty;
    empty.setParam(3, Value("Empty"));
    empty.setParam(8, Value(""));
    auto blank = std::make_shared<SummaryViewController>(empty, true);
    push(blank);
    EXPECT_TRUE(blank->webview->loads().empty());
    EXPECT_EQ(bannerText(), "");
    auto tall = std::make_shared<SummaryViewController>(empty, false);
    push(tall);
    EXPECT_EQ(tall->webview->frame().size.height - blank->webview->frame().size.height, 44);
}

}  // namespace
