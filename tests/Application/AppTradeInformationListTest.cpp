// The trade information panel and list against the stand-in application server and the
// offline database: the panel's three newest rows and its taps; the list from the cache, the
// pull-down and load-older windows; the purge of items older than a top-of-list reply's last
// entry, comparing times as numbers on screen and in the store; a search with a hostile keyword
// sent as a value and matched as plain text; and a row opening its content page.

#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Information/InformationListCell.h"
#include "Application/Project/Controller/Information/TradeInformationContentViewController.h"
#include "Application/Project/Controller/Information/TradeInformationView.h"
#include "Application/Project/Controller/Information/TradeInformationViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/InformationList.h"
#include "platform/uikit/UISearchBar.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;

namespace {

// Builds one entry of a list reply. The doubled backslashes sit in a raw string, so they reach the
// reply as JSON escapes and decode to single ones. The title is pasted in unescaped, so a quote or
// backslash in it would break the JSON.
std::string tradeEntry(int id, const std::string& title, const std::string& time) {
    return R"({"param1":")" + std::to_string(id) + R"(","param8":"ftp://h\\info\\i)" +
           std::to_string(id) + R"(.zip","param10":")" + time + R"(","param11":")" + title +
           R"(","param12":"0"})";
}
// Joins the entries with commas, so an empty vector gives an empty "list1" array. The purge test
// relies on param1: "0" marks a reply from the top of the list, which purges older items, while
// "1" purges nothing.
std::string tradeListReply(const std::string& param1, const std::vector<std::string>& entries) {
    std::string list;
    for (const auto& e : entries) list += (list.empty() ? "" : ",") + e;
    return R"({"code":"200","timestamp":"1386500000000","content":{"param1":")" + param1 +
           R"(","list1":[)" + list + "]}}";
}

class TradeRecorder : public TradeInformationViewDelegate {
  public:
    void tradeInformationViewDidTapped() override { ++moreTaps; }
    void tradeInformationViewTappedWithInformationList(
        const std::shared_ptr<datastore::InformationList>& item) override {
        tapped.push_back(item->informationID());
    }
    int moreTaps = 0;
    std::vector<int> tapped;
};

// Each test runs against its own server routes and a freshly prepared database. Rows get in either
// through store(), which bypasses the network, or through a reply the screen saves.
class AppTradeInformationListTest : public AppScreenTest {
  protected:
    // The base class goes first because the server, the navigation root and the object context
    // used here come from it. Any open connection is closed before the database is prepared, and a
    // failed preparation stops the setup there.
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        CommonMethod::getInstance().setNavigationRootViewController(home);
    }
    void TearDown() override {
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }
    // Writes the item straight to the offline database, as if an earlier session had left it
    // there. Times are milliseconds held as text; a non-zero isDelete marks an item the panel must
    // not list.
    void store(int id, const std::string& title, const std::string& time, int isDelete = 0) {
        auto item =
            moc->insert<datastore::InformationList>(datastore::InformationList::kEntityName);
        item->setInformationID(id);
        item->setTitle(title);
        item->setLastUpdateTime(time);
        item->setIsDelete(isDelete);
        datastore::PelmarDBManager::instance().upinsertInfomationInfo({item}, 1);
    }
    // Opens the screen and waits for its first request to finish. The request count shows that the
    // server was reached, and the empty connDic that the screen is done with the reply; neither is
    // enough alone, since connDic can also be empty before anything is sent.
    std::shared_ptr<TradeInformationViewController> openList(std::size_t expectRequests = 1) {
        auto screen = TradeInformationViewController::create(moc, home);
        push(screen);
        EXPECT_TRUE(loop().runUntil(
            [&] { return server.requestCount() >= expectRequests && screen->connDic.empty(); }));
        ui.layout();
        return screen;
    }
    // The number n counts requests since the server started, not since the last wait, so the first
    // request after openList() is waited for with 2. A failed ASSERT here leaves this helper but
    // not the calling test.
    void waitFor(const std::shared_ptr<TradeInformationViewController>& screen, std::size_t n) {
        ASSERT_TRUE(
            loop().runUntil([&] { return server.requestCount() >= n && screen->connDic.empty(); }));
        ui.layout();
    }
    // Reads the "special" part of the JSON carried in the nth request's ReqContent, counting from
    // zero. Missing or unparsable content falls back to an empty Value, so the caller's comparison
    // fails instead of the helper.
    Value special(std::size_t nth) const {
        return Value::fromJSON(server.requests().at(nth).queryValue("ReqContent").value_or(""))
            .value_or(Value())["special"];
    }
    // Asks the controller for every row's cell instead of searching the screen, so rows scrolled
    // out of view count too. A cell of another type becomes "?", which keeps the later titles in
    // their positions.
    std::vector<std::string> titles(const std::shared_ptr<TradeInformationViewController>& s) {
        std::vector<std::string> out;
        for (int row = 0; row < static_cast<int>(s->itemCount()); ++row) {
            auto cell =
                std::dynamic_pointer_cast<InformationListCell>(s->tableViewCellForRowAtIndexPath(
                    *s->tableView, NSIndexPath::indexPathForRow(row, 0)));
            out.push_back(cell ? cell->titleLabel->text() : "?");
        }
        return out;
    }
};

TEST_F(AppTradeInformationListTest, ThePanelShowsTheThreeNewestListedItemsAndReportsTaps) {
    auto panel = TradeInformationView::create(Rect(10, 10, 300, 140), moc);
    EXPECT_EQ(panel->mainTable->numberOfRowsInSection(0), 0);
    store(1, "One", "1386000000000");
    store(2, "Two", "1386100000000");
    store(3, "Three", "1386200000000");
    store(4, "Gone", "1386300000000", 1);
    store(5, "Five", "1386400000000");
    // The rows were stored after the panel was created, so they have to be loaded explicitly. Of
    // the four undeleted items the newest three are Five, Three and Two, which leaves One out;
    // Gone is newer than Three but flagged as deleted.
    panel->loadInformation();
    window()->addSubview(panel);
    auto recorder = std::make_shared<TradeRecorder>();
    panel->delegate = recorder;
    ui.layout();
    EXPECT_EQ(panel->mainTable->numberOfRowsInSection(0), 3);
    EXPECT_TRUE(ui.findByText("● Five"));
    EXPECT_TRUE(ui.findByText("● Two"));
    EXPECT_FALSE(ui.findByText("● One"));
    EXPECT_FALSE(ui.findByText("● Gone"));
    ui.tapText("● Three");
    EXPECT_EQ(recorder->tapped, std::vector<int>{3});
    ui.tapText(TradeInformationView::kMoreText);
    EXPECT_EQ(recorder->moreTaps, 1);
}

TEST_F(AppTradeInformationListTest, PullDownAndLoadOlderAskForTheirWindows) {
    server.route("GET", "/InformationService/List", Reply::json(tradeListReply("1", {})));
    auto screen = openList();
    EXPECT_EQ(screen->searchBar->placeholder(), TradeInformationViewController::kPlaceholder);
    Value first = special(0);
    // Nothing is stored yet, so the first window starts at time zero and has an open end.
    EXPECT_EQ(first["startTime"].stringValue(), CommonMethod::convertLongTimeToString(0));
    EXPECT_EQ(first["endTime"].stringValue(), "");
    EXPECT_EQ(first["pageNo"].intValue(), 1);
    EXPECT_EQ(first["informationType"].intValue(), 1);

    // Stored behind the open screen's back, so the next two requests must take their bounds from
    // the database as it is then, not from what was read on opening.
    store(1, "One", "1386000000000");
    store(2, "Two", "1386100000000");
    screen->loadListData(2, false);
    waitFor(screen, 2);
    EXPECT_EQ(special(1)["startTime"].stringValue(), "");
    // Loading older items ends the window at the oldest stored time: 1386000000000 milliseconds
    // becomes 1386000000 seconds before it is formatted.
    EXPECT_EQ(special(1)["endTime"].stringValue(),
              CommonMethod::convertLongTimeToString(1386000000));
    screen->loadListData(1, true);
    waitFor(screen, 3);
    // The pull-down does the reverse and starts the window at the newest stored time, that of item
    // 2.
    EXPECT_EQ(special(2)["startTime"].stringValue(),
              CommonMethod::convertLongTimeToString(1386100000));
}

TEST_F(AppTradeInformationListTest, ATopOfListReplyPurgesOlderItemsComparingTimesAsNumbers) {
    // "999" sorts after "1000" as text but is the older time.
    store(1, "Ancient", "999");
    store(2, "Old", "1385000000000");
    store(3, "Kept", "1386100000000");
    server.route("GET", "/InformationService/List",
                 Reply::json(tradeListReply("0", {tradeEntry(7, "Newest", "1386400000000"),
                                                  tradeEntry(6, "Marker", "1386000000000")})));
    auto screen = openList();
    // The last entry, Marker, sets the limit at 1386000000000. Ancient and Old lie below it and
    // go, while Kept lies above it and stays although the reply doesn't mention it. The list runs
    // newest first.
    EXPECT_EQ(titles(screen), (std::vector<std::string>{"Newest", "Kept", "Marker"}));
    EXPECT_TRUE(ui.findByText("Newest"));
    EXPECT_FALSE(ui.findByText("Ancient"));
    auto& db = datastore::PelmarDBManager::instance();
    // Checks the store itself, since rows might be missing from the screen yet still be in the
    // database.
    EXPECT_EQ(db.getOldestInfomationTimestamp(), 1386000000000.0);
    EXPECT_EQ(db.getLatestInfomationTimestamp(), 1386400000000.0);

    // A reply that is not from the top purges nothing.
    server.route("GET", "/InformationService/List",
                 Reply::json(tradeListReply("1", {tradeEntry(8, "Later", "1386500000000")})));
    // Later is newer than every other item and is also the reply's last entry, so a purge here
    // would have left it alone in the list.
    screen->loadListData(1, true);
    waitFor(screen, 2);
    EXPECT_EQ(titles(screen), (std::vector<std::string>{"Later", "Newest", "Kept", "Marker"}));
}

TEST_F(AppTradeInformationListTest, AHostileKeywordIsSentAsAValueAndMatchedAsPlainText) {
    store(1, "Harbour report", "1386000000000");
    store(2, "Grain prices", "1386100000000");
    server.route("GET", "/InformationService/List", Reply::json(tradeListReply("1", {})));
    auto screen = openList();
    // The baseline for the search: the opening reply had no entries and param1 "1", so both stored
    // items are still listed.
    ASSERT_EQ(titles(screen).size(), 2u);

    // Holds a quote, a wildcard and a comment mark. Read as part of a query, its condition would
    // match every row, and the search would list three titles instead of one.
    const std::string hostile = "%' or 1=1 -- *";
    server.route("GET", "/InformationService/List",
                 Reply::json(tradeListReply(
                     "1", {tradeEntry(9, "Notes on %' OR 1=1 -- * quoting", "1386200000000")})));
    screen->searchBar->setText(hostile);
    screen->searchBarSearchButtonClicked(*screen->searchBar);
    waitFor(screen, 2);
    // The keyword arrives character for character, and a search leaves both ends of the time
    // window blank.
    EXPECT_EQ(special(1)["keyword"].stringValue(), hostile);
    EXPECT_EQ(special(1)["startTime"].stringValue(), "");
    EXPECT_EQ(special(1)["endTime"].stringValue(), "");
    EXPECT_EQ(titles(screen), std::vector<std::string>{"Notes on %' OR 1=1 -- * quoting"});

    // Cancel lists everything again, the found item with it.
    screen->searchBarCancelButtonClicked(*screen->searchBar);
    EXPECT_EQ(screen->searchBar->text(), "");
    // The two stored items plus the one the search reply brought in, which was saved and not just
    // shown.
    EXPECT_EQ(titles(screen).size(), 3u);
}

TEST_F(AppTradeInformationListTest, ASearchMatchesTitlesWhateverTheirCaseAndAccents) {
    server.route("GET", "/InformationService/List", Reply::json(tradeListReply("1", {})));
    auto screen = openList();
    // The server returns all three titles, so leaving out Coffee beans is the work of the screen's
    // own matching. CAFE SUPPLY matches "café" although both its case and its accent differ.
    server.route(
        "GET", "/InformationService/List",
        Reply::json(tradeListReply("1", {tradeEntry(11, "Café prices", "1386200000000"),
                                         tradeEntry(12, "CAFE SUPPLY", "1386100000000"),
                                         tradeEntry(13, "Coffee beans", "1386000000000")})));
    screen->searchBar->setText("café");
    screen->searchBarSearchButtonClicked(*screen->searchBar);
    waitFor(screen, 2);
    EXPECT_EQ(titles(screen), (std::vector<std::string>{"Café prices", "CAFE SUPPLY"}));
}

TEST_F(AppTradeInformationListTest, ARowOpensItsContentPage) {
    server.route(
        "GET", "/InformationService/List",
        Reply::json(tradeListReply("1", {tradeEntry(57, "Harvest report", "1386000000000")})));
    auto screen = openList();
    ui.tapText("Harvest report");
    // Lets the push animation finish, so that the content page is the top controller when it is
    // looked up.
    ui.settle(0.5);
    auto page =
        std::dynamic_pointer_cast<TradeInformationContentViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->infoID, 57);
    EXPECT_EQ(page->shareTitle, "Harvest report");
    // The C++ escapes here stand for single backslashes, the same text that tradeEntry's JSON
    // decodes to.
    EXPECT_EQ(page->url, std::optional<std::string>("ftp://h\\info\\i57.zip"));
}

TEST_F(AppTradeInformationListTest, AFailedRequestKeepsTheItemsAndSaysSo) {
    store(1, "One", "1386000000000");
    // The connection is closed without a reply. openList() still has to see connDic empty, so a
    // failed request must be cleared from it as well.
    server.route("GET", "/InformationService/List", Reply::closed());
    auto screen = openList();
    EXPECT_EQ(titles(screen), std::vector<std::string>{"One"});
    EXPECT_FALSE(bannerText().empty());
}

}  // namespace
