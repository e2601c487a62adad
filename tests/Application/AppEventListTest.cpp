// The marketing event list against the stand-in application server and the offline database:
// cached events shown at once per tab and asked for from the newest stored time; a reply's
// events shown and stored; the tab switch; the rows' dates and sign-up counts; the footer row;
// an empty tab; a row opening the event's detail with the tab as its type; and the second row
// design's date box and days-to-go text.

#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingDetailViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingView.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingViewCell.h"
#include "Application/Project/Controller/CircleMarketing/EventListCell.h"
#include "Application/Project/Controller/CircleMarketing/EventViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/Clock.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;
using Request = testing::HttpStandInServer::Request;

namespace {

std::string event(int id, int type, const std::string& title, const std::string& from,
                  const std::string& to, int applyCount, int displayIndex) {
    return R"({"eventId":)" + std::to_string(id) + R"(,"eventsType":)" + std::to_string(type) +
           R"(,"eventTitle":")" + title + R"(","startTimeStr":")" + from + R"(","endTimeStr":")" +
           to + R"(","applyCount":)" + std::to_string(applyCount) + R"(,"displayIndex":)" +
           std::to_string(displayIndex) +
           R"(,"startTime":1386900000000,"isDelete":0,"imageList":[{"imageUrl":"http://127.0.0.1:9/e)" +
           std::to_string(id) + R"(.jpg"}]})";
}

std::string eventListReply(const std::vector<std::string>& events) {
    std::string list;
    for (const auto& e : events) list += (list.empty() ? "" : ",") + e;
    return R"({"code":"200","timestamp":"1386600000000","content":{"eventList":[)" + list + "]}}";
}

class AppEventListTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        CommonMethod::getInstance().setNavigationRootViewController(home);
        server.route("GET", "/EventService/GetEventDetail",
                     Reply::json(R"({"code":"200","content":{"eventId":2}})"));
    }
    void TearDown() override {
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }
    // Stores events in the offline database as an earlier reply would have.
    void cache(const std::vector<std::string>& events, int type) {
        auto scratch = platform::ManagedObjectContext::create();
        const std::string body = eventListReply(events);
        ASSERT_EQ(datastore::JSONParser::parserResponseJsonData(
                      platform::Bytes(body.begin(), body.end()), type == 0 ? 16 : 17, scratch,
                      nullptr, ""),
                  200);
        std::vector<std::shared_ptr<datastore::EventList>> stored;
        for (const auto& o : tpvlib::TpvCoreDataUtils::fetchObjectsFromMOC(
                 scratch, datastore::EventList::kEntityName, std::nullopt))
            stored.push_back(std::dynamic_pointer_cast<datastore::EventList>(o));
        datastore::PelmarDBManager::instance().upinsertCircleMarketing(stored, 1386500000000.0);
    }
    void open() {
        screen = EventViewController::create(moc, home);
        push(screen);
        settle();
    }
    void settle() {
        ASSERT_TRUE(loop().runUntil([&] { return screen->connDic.empty(); }));
        ui.layout();
    }
    std::vector<Value> specials() const {
        std::vector<Value> out;
        for (const auto& r : server.requests())
            if (r.path == "/EventService/GetEventList")
                out.push_back(Value::fromJSON(r.queryValue("ReqContent").value_or(""))
                                  .value_or(Value())["special"]);
        return out;
    }
    std::shared_ptr<CircleMarketingViewCell> row(int r) {
        return std::dynamic_pointer_cast<CircleMarketingViewCell>(
            screen->tableViewCellForRowAtIndexPath(*screen->tableView,
                                                   NSIndexPath::indexPathForRow(r, 0)));
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (int r = 0; r < static_cast<int>(screen->eventCount()); ++r)
            out.push_back(row(r) ? row(r)->titleLabel->text() : "?");
        return out;
    }

    std::shared_ptr<EventViewController> screen;
};

TEST_F(AppEventListTest, CachedEventsShowAtOnceAndNewerOnesAreAskedForAndStored) {
    cache({event(1, 0, "Spring fair", "2013-12-10 09:00", "2013-12-12 18:00", 5, 2),
           event(2, 0, "Tea talk", "2013-12-20 14:00", "2013-12-20 16:00", 12, 1)},
          0);
    cache({event(3, 1, "Old gala", "2013-01-10 09:00", "2013-01-10 18:00", 40, 1)}, 1);
    server.route("GET", "/EventService/GetEventList", [](const Request&) {
        return Reply::json(eventListReply(
            {event(4, 0, "New expo", "2014-01-05 09:00", "2014-01-06 18:00", 0, 3)}));
    });
    open();
    const Value sent = specials().at(0);
    EXPECT_EQ(sent["pageNo"].intValue(), 1);
    EXPECT_EQ(sent["eventsType"].intValue(), 0);
    EXPECT_EQ(sent["startTime"].stringValue(), CommonMethod::convertLongTimeToString(1386500000));
    EXPECT_EQ(sent["endTime"].stringValue(), "");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Tea talk", "Spring fair", "New expo"}));
    EXPECT_TRUE(ui.findByText("Tea talk"));
    auto first = row(0);
    EXPECT_EQ(first->dateLabel->text(), "2013-12-20");
    EXPECT_EQ(first->applyCountLabel->text(), "已报名:12人");
    EXPECT_FALSE(first->timeLabel->isHidden());
    EXPECT_EQ(row(1)->dateLabel->text(), "2013-12-10~2013-12-12");
    EXPECT_EQ(first->applyCountLabel->center().y, first->dateLabel->center().y);
    EXPECT_EQ(datastore::PelmarDBManager::instance().getLatestCircleMarketingTime(0),
              1386600000000.0);

    // The footer row is 40 high and opens nothing.
    const auto footer = NSIndexPath::indexPathForRow(3, 0);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(*screen->tableView, footer), 40.0);
    screen->tableViewDidSelectRowAtIndexPath(*screen->tableView, footer);
    EXPECT_EQ(nav->topViewController(), screen);
}

TEST_F(AppEventListTest, ThePastTabShowsItsOwnEventsWithoutTimesAndOpensDetailsAsPast) {
    cache({event(1, 0, "Spring fair", "2013-12-10 09:00", "2013-12-12 18:00", 5, 1)}, 0);
    cache({event(3, 1, "Old gala", "2013-01-10 09:00", "2013-01-10 18:00", 40, 1)}, 1);
    server.route("GET", "/EventService/GetEventList", Reply::json(eventListReply({})));
    open();
    ASSERT_TRUE(ui.tapText(EventViewController::kPastTitle));
    settle();
    EXPECT_EQ(screen->currentFlag, 1);
    EXPECT_EQ(specials().back()["eventsType"].intValue(), 1);
    EXPECT_EQ(titles(), std::vector<std::string>{"Old gala"});
    EXPECT_TRUE(row(0)->timeLabel->isHidden());
    ASSERT_TRUE(ui.tapText("Old gala"));
    ui.settle(0.5);
    auto detail =
        std::dynamic_pointer_cast<CircleMarketingDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->eventId, 3);
    EXPECT_EQ(detail->type, 1);
}

TEST_F(AppEventListTest, AnEmptyCacheAsksFromTheEpochAndEveryPullAsksForPageOne) {
    server.route("GET", "/EventService/GetEventList", Reply::json(eventListReply({})));
    open();
    EXPECT_EQ(specials().at(0)["startTime"].stringValue(),
              CommonMethod::convertLongTimeToString(0));
    screen->loadListData(0, true);
    settle();
    screen->loadListData(0, false);
    settle();
    const auto sent = specials();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], sent[2]);
    EXPECT_EQ(sent[2]["pageNo"].intValue(), 1);
    // Nothing to list: the table is hidden and the empty message may show.
    EXPECT_TRUE(screen->tableView->isHidden());
    EXPECT_FALSE(screen->noNeedDisplayEmptyMsg);
}

TEST_F(AppEventListTest, AFailedLoadKeepsTheCachedEventsAndSaysSo) {
    cache({event(1, 0, "Spring fair", "2013-12-10 09:00", "2013-12-12 18:00", 5, 1)}, 0);
    server.route("GET", "/EventService/GetEventList", Reply::closed());
    open();
    EXPECT_EQ(titles(), std::vector<std::string>{"Spring fair"});
    EXPECT_FALSE(bannerText().empty());
    EXPECT_TRUE(screen->autoLoaded);
}

TEST_F(AppEventListTest, TheSecondRowDesignShowsTheDateBoxAndTheDaysToGo) {
    auto cell = BaseTextBoardCell::make<EventListCell>("event_cell");
    const double now = platform::Clock::now();
    struct Case {
        int id;
        double startInDays;
        const char* box;
        std::string comingDay;
    } cases[] = {
        {4, 3.5, "eventRedIcon.png", "3 " + tpvlib::TpvTextPool::textForKey("holdDayTitle")},
        {5, 0.25, "eventGrayIcon.png", tpvlib::TpvTextPool::textForKey("inProcessTitle")},
        {6, -2.5, "eventRedIcon.png", ""},
    };
    for (const auto& c : cases) {
        auto e = moc->insert<datastore::EventList>(datastore::EventList::kEntityName);
        e->setEventId(c.id);
        e->setEventTitle("Fair");
        e->setStartTime((now + c.startInDays * 86400) * 1000);
        cell->drawEvent(*e);
        EXPECT_EQ(cell->dateBoxImage, c.box) << c.id;
        EXPECT_EQ(cell->comingDayLabel->text(), c.comingDay) << c.id;
        EXPECT_EQ(cell->nameLabel->text(), "Fair");
    }
}

// The sign-up line under the date box says how many signed up, in each language, whole on one
// line at the name's left edge.
TEST_F(AppEventListTest, TheSignUpLineShowsTheCountInEachLanguage) {
    auto cell = BaseTextBoardCell::make<EventListCell>("event_cell");
    struct Case {
        const char* language;
        std::string shown;
    } cases[] = {{"zh", "已报名:17人"}, {"en", "Signed up: 17"}};
    auto e = moc->insert<datastore::EventList>(datastore::EventList::kEntityName);
    e->setEventId(8);
    e->setEventTitle("Fair");
    e->setApplyCount(17);
    e->setStartTime(platform::Clock::now() * 1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        tpvlib::TpvCommonUtils::setLanguage(c.language);
        cell->drawEvent(*e);
        const auto& label = cell->signUpInfoLabel;
        EXPECT_EQ(label->text(), c.shown);
        const auto oneLine = tpvlib::TpvCommonUtils::sizeForText(label->text(), label->font());
        EXPECT_EQ(label->frame().size.width, oneLine.width) << "the whole text";
        EXPECT_EQ(label->frame().origin.x, cell->nameLabel->frame().origin.x);
        EXPECT_EQ(label->frame().origin.y, cell->dateImageView->frame().maxY());
    }
    tpvlib::TpvCommonUtils::setLanguage("en");
}

TEST_F(AppEventListTest, TheBannerTileRunsItsActionOnATouch) {
    auto owner = std::make_shared<int>(0);
    int runs = 0;
    auto tile = CircleMarketingView::create(Rect(0, 0, 146, 100), owner, [&runs] { ++runs; });
    home->view()->addSubview(tile);
    ui.layout();
    ui.tap(tile);
    EXPECT_EQ(runs, 1);
    owner.reset();
    ui.tap(tile);
    EXPECT_EQ(runs, 1);
}

}  // namespace
