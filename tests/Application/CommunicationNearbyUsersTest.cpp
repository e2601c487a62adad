// The nearby-users list against the sandbox: the request it sends on opening, on a pull and at
// the end of the list (the newest and oldest cached information times, the service's fixed
// location keys), the members it then lists and the member page a row opens, a keyword search
// and its cancel, and a failure that shows no banner.
#include <memory>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/UserListCell.h"
#include "Application/Project/Controller/Communication/UserListViewController.h"
#include "Application/Project/Controller/Information/InformationViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/Alumni.h"
#include "DataStore/Entity/InformationList.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"

using application::CommonMethod;
using application::UserListCell;
using application::UserListViewController;
using platform::Value;
using platform::ui::NSIndexPath;

namespace {

class NearbyUsersTest : public AppSandboxChatTest {
  protected:
    void SetUp() override {
        AppSandboxChatTest::SetUp();
        CommonMethod::getInstance().setNavigationRootViewController(home);
        // Two cached information items: their times bound what the list asks for.
        auto stored = platform::ManagedObjectContext::create();
        for (auto [id, time] : {std::pair{1001, "1797000000000"}, std::pair{1002, "1797100000000"}}) {
            auto item =
                stored->insert<datastore::InformationList>(datastore::InformationList::kEntityName);
            item->setInformationID(id);
            item->setTitle("资讯" + std::to_string(id));
            item->setLastUpdateTime(std::string(time));
            item->setIsDelete(0);
            datastore::PelmarDBManager::instance().upinsertInfomationInfo({item}, 1);
        }
    }
    void TearDown() override {
        screen.reset();
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        AppSandboxChatTest::TearDown();
    }

    std::vector<Value> nearbyRequests() const {
        std::vector<Value> out;
        for (const auto& r : sandbox->appServer().requests())
            if (r.path == "/UserService/GetUserNearby")
                out.push_back(Value::fromJSON(r.queryValue("ReqContent").value_or(""))
                                  .value_or(Value())["special"]);
        return out;
    }

    void open() {
        screen = UserListViewController::create(moc, home);
        push(screen);
    }

    std::vector<std::string> rows() {
        std::vector<std::string> out;
        auto table = screen->tableView;
        for (int r = 0; r + 1 < table->numberOfRowsInSection(0); ++r) {
            auto cell = std::dynamic_pointer_cast<UserListCell>(screen->tableViewCellForRowAtIndexPath(
                *table, NSIndexPath::indexPathForRow(r, 0)));
            out.push_back(cell ? cell->titLabel->text() + " / " + cell->desLabel->text() : "?");
        }
        return out;
    }

    static std::string time(double ms) { return CommonMethod::convertLongTimeToString(ms / 1000); }

    std::shared_ptr<UserListViewController> screen;
};

TEST_F(NearbyUsersTest, OpeningAsksForTheMembersNearbyListsThemAndARowOpensTheMember) {
    open();
    ASSERT_TRUE(waitFor([&] { return screen->entryCount() == 4 && screen->connDic.empty(); }));
    ASSERT_EQ(nearbyRequests().size(), 1u);
    EXPECT_EQ(nearbyRequests()[0],
              Value::dictionary({{"pageNo", 1},
                                 {"informationType", 1},
                                 {"startTime", time(1797100000000.0)},
                                 {"endTime", ""},
                                 {"distanceScope", "1"},
                                 {"nearbyTimeScope", "1"},
                                 {"nearbyOrderType", "1"},
                                 {"longitude", "1"},
                                 {"latitude", "1"},
                                 {"locationType", "1"},
                                 {"page", "0"},
                                 {"pageSize", "20"}}));
    // Every other member, by name, and the footer row last.
    auto shown = rows();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"刘洋 / 东方贸易", "张伟 / 东方贸易", "李娜 / 佩尔玛会员服务",
                                               "陈静 / 华南物流"}));
    EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 5);
    EXPECT_EQ(screen->tableView->alpha(), 1);

    auto cell = screen->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    auto row = std::dynamic_pointer_cast<UserListCell>(cell);
    ASSERT_NE(row, nullptr);
    const auto entry = row->userProfile.lock();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(ui.tap(row->titLabel), nullptr);
    ui.settle(1);
    auto page = std::dynamic_pointer_cast<application::CommunicationPersonalInfoViewController>(
        nav->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::to_string(page->userId), entry->userId().value_or(""));
}

TEST_F(NearbyUsersTest, APullAsksForNewerAndTheEndOfTheListForOlder) {
    open();
    ASSERT_TRUE(waitFor([&] { return screen->entryCount() == 4 && screen->connDic.empty(); }));
    ui.settle(0.5);
    ui.pullDown(screen->tableView, 80);
    ASSERT_TRUE(waitFor([&] { return nearbyRequests().size() == 2 && screen->connDic.empty(); }));
    EXPECT_EQ(nearbyRequests()[1]["startTime"].stringValue(), time(1797100000000.0));
    EXPECT_EQ(nearbyRequests()[1]["endTime"].stringValue(), "");
    ui.settle(0.5);

    const double bottom =
        screen->tableView->contentSize().height - screen->tableView->bounds().size.height;
    ui.scrollTo(screen->tableView, {0, std::max(bottom, 0.0) + 30});
    ASSERT_TRUE(waitFor([&] { return nearbyRequests().size() == 3; }));
    EXPECT_EQ(nearbyRequests()[2]["startTime"].stringValue(), "");
    EXPECT_EQ(nearbyRequests()[2]["endTime"].stringValue(), time(1797000000000.0));
    EXPECT_EQ(nearbyRequests()[2]["pageNo"].intValue(), 1);
    EXPECT_EQ(nearbyRequests()[2]["page"].stringValue(), "0");
}

TEST_F(NearbyUsersTest, AKeywordSearchSendsTheKeywordAsTypedAndCancelComesBack) {
    open();
    ASSERT_TRUE(waitFor([&] { return screen->entryCount() == 4 && screen->connDic.empty(); }));
    auto bar = platform::ui::UISearchBar::create(platform::ui::Rect(0, 0, 320, 44));
    bar->setDelegate(screen);
    bar->setText("东方(null)&#");
    screen->searchBarSearchButtonClicked(*bar);
    EXPECT_TRUE(screen->isSearched);
    EXPECT_EQ(screen->countBeforeSearch, 4);
    ASSERT_TRUE(waitFor([&] { return nearbyRequests().size() == 2 && screen->connDic.empty(); }));
    // The member's text goes out whole; only the time is left empty for a search.
    EXPECT_EQ(nearbyRequests()[1]["keyword"].stringValue(), "东方(null)&#");
    EXPECT_EQ(nearbyRequests()[1]["startTime"].stringValue(), "");
    screen->searchBarCancelButtonClicked(*bar);
    EXPECT_EQ(bar->text(), "");
    EXPECT_FALSE(screen->isSearched);
}

TEST_F(NearbyUsersTest, AFailedRequestShowsNoBanner) {
    sandbox->appServer().route("GET", "/UserService/GetUserNearby",
                               testing::HttpStandInServer::Reply::closed());
    open();
    ASSERT_TRUE(waitFor([&] { return !nearbyRequests().empty() && screen->connDic.empty(); }));
    ui.settle(1);
    EXPECT_EQ(bannerText(), "");
    EXPECT_EQ(screen->entryCount(), 0u);
    EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 1);  // the footer row only
}

TEST_F(NearbyUsersTest, TheFoundListsFirstRowOpensTheList) {
    auto found = application::FoundViewController::create(moc, home);
    push(found);
    ASSERT_TRUE(ui.selectRow(found->tableView, NSIndexPath::indexPathForRow(0, 0)));
    ui.settle(1);
    EXPECT_NE(std::dynamic_pointer_cast<UserListViewController>(nav->topViewController()), nullptr);
}

}  // namespace
