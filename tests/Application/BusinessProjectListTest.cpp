// The business project list against the stand-in application server: the category request,
// the picture rows (values, pictures fetched once and then read from the image folder, one file
// per project even for a shared address), the local search and its cancel, the cache shown on
// the next opening, a refused reply, and opening a project's detail.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "RequestCountingScreen.h"
#include "Application/Project/Controller/Business/BusinessItemDetailViewController.h"
#include "Application/Project/Controller/Business/BusinessItemViewCell.h"
#include "Application/Project/Controller/Business/BusinessViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/EntityModel.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UISearchBar.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;

namespace {

std::string projectPng() {
    auto bytes = *platform::graphics::ImageIO::encodePNG(
        *platform::graphics::Image::filled(platform::graphics::Color::fromRGB8(200, 30, 30), 8, 8));
    return std::string(bytes.begin(), bytes.end());
}

// The list as it is, counting the requests it starts and the ones whose end it has handled.
using CountingProjects = RequestCountingScreen<BusinessViewController>;

class BusinessProjectListTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        tpvlib::TpvImageManager::instance().resetForTesting();
        // The folder the app makes at launch for its kept pictures.
        std::filesystem::create_directories(CommonMethod::getLocalImageFolder());
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        CommonMethod::getInstance().setNavigationRootViewController(home);
        server.route("GET", "/p/shared.png", Reply::text(projectPng(), 200, "image/png"));
        // Two projects share a picture address; the third has none.
        const std::string picture = server.url("/p/shared.png");
        reply = R"({"code":"200","timestamp":"1700000000000","content":{"list1":[
          {"param1":"31","param3":"Harbour Park","param7":"3","param11":"Pudong","param12":"Logistics",
           "param13":"800 mu","param14":"12000/m2","param15":"2027-03","param16":")" +
                picture + R"("},
          {"param1":"32","param3":"harbour tower","param7":"2","param11":"Minhang","param16":")" +
                picture + R"("},
          {"param1":"33","param3":"Riverside","param7":"1"}]}})";
        server.route(
            "GET", "/InformationService/Category",
            [this](const testing::HttpStandInServer::Request&) { return Reply::json(reply); });
    }
    void TearDown() override {
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        tpvlib::TpvImageManager::instance().resetForTesting();
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    std::shared_ptr<CountingProjects> create() {
        auto screen = std::make_shared<CountingProjects>(moc);
        screen->parentVC = home;
        return screen;
    }
    // Every request the screen started has been answered and its answer handled.
    bool settled(const CountingProjects& screen) {
        return loop().runUntil([&] { return screen.settled(); });
    }
    std::shared_ptr<CountingProjects> open() {
        auto screen = create();
        push(screen);
        EXPECT_TRUE(settled(*screen));
        EXPECT_EQ(screen->categoryCount, 3);
        ui.layout();
        return screen;
    }
    // The names of the rows on show, as the screen's data source gives them out.
    std::vector<std::string> names(BusinessViewController& screen) {
        std::vector<std::string> out;
        const int rows = screen.tableViewNumberOfRowsInSection(*screen.tableView, 0);
        for (int row = 0; row < rows; ++row)
            out.push_back(screen.searchedCategoryArray.at(static_cast<std::size_t>(row))["param3"]
                              .stringValue());
        return out;
    }
    // The row's cell as the table shows it.
    std::shared_ptr<BusinessItemViewCell> shownCell(BusinessViewController& screen, int row) {
        ui.layout();
        return std::dynamic_pointer_cast<BusinessItemViewCell>(
            screen.tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
    }
    std::size_t requestsTo(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == path;
        return n;
    }

    std::string reply;
};

TEST_F(BusinessProjectListTest, ProjectsAreListedWithTheirValuesAndPicturesKeptPerProject) {
    auto screen = open();
    // An empty cache: asked twice on the first showing (as the view loads and as it appears),
    // each time for every project since the epoch.
    EXPECT_EQ(screen->started, 2);
    EXPECT_EQ(requestsTo("/InformationService/Category"), 2u);
    for (const auto& request : server.requests()) {
        if (request.path != "/InformationService/Category") continue;
        const Value special = Value::fromJSON(request.queryValue("ReqContent").value_or(""))
                                  .value_or(Value())["special"];
        EXPECT_EQ(special["categoryType"].stringValue(), "3");
        EXPECT_TRUE(special["categoryType"].isString());
        EXPECT_EQ(special["pageNo"].stringValue(), "1");
        EXPECT_EQ(special["startTime"].stringValue(), CommonMethod::convertLongTimeToString(0));
        EXPECT_EQ(special["specifiedID"].stringValue(), "");
        EXPECT_EQ(special["keyword"].stringValue(), "");
    }

    EXPECT_EQ(names(*screen),
              (std::vector<std::string>{"Harbour Park", "harbour tower", "Riverside"}));
    EXPECT_EQ(screen->categoryCount, 3);
    EXPECT_TRUE(ui.isTextVisible("Pudong"));
    EXPECT_TRUE(ui.isTextVisible("Logistics"));
    EXPECT_TRUE(ui.isTextVisible("12000/m2"));
    EXPECT_TRUE(ui.isTextVisible("2027-03"));

    // Each project's picture is fetched and kept under a name of its own.
    ASSERT_TRUE(loop().runUntil([&] {
        return CommonMethod::isExist(*CommonMethod::getLocalDownloadFileName(
                   Value(server.url("/p/shared.png")), "31")) &&
               CommonMethod::isExist(*CommonMethod::getLocalDownloadFileName(
                   Value(server.url("/p/shared.png")), "32"));
    }));
    auto cell = shownCell(*screen, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->itemNameLabel->text(), "Harbour Park");
    EXPECT_EQ(cell->locationValueLabel->text(), "Pudong");
    EXPECT_EQ(cell->projectID, 31);
    EXPECT_EQ(cell->localImageURL,
              *CommonMethod::getLocalDownloadFileName(Value(server.url("/p/shared.png")), "31"));
    // The row shows its project's picture; filled again with a project that has none, it goes
    // back to the default picture instead of keeping the other project's.
    const auto defaultPicture = imageNamed(BusinessItemViewCell::kDefaultImage);
    ASSERT_TRUE(loop().runUntil([&] { return cell->itemImageView->image() != defaultPicture; }));
    cell->updateItemInfo(nullptr, screen->searchedCategoryArray.at(2));
    EXPECT_EQ(cell->itemNameLabel->text(), "Riverside");
    EXPECT_EQ(cell->itemImageView->image(), defaultPicture);

    // The next opening lists the cache at once and, with projects cached, asks once; the
    // pictures come from the image folder.
    const std::size_t pictures = requestsTo("/p/shared.png");
    tpvlib::TpvImageManager::instance().resetForTesting();
    server.route("GET", "/InformationService/Category", Reply::json(R"({"code":"500"})"));
    auto again = create();
    push(again);
    EXPECT_EQ(names(*again),
              (std::vector<std::string>{"Harbour Park", "harbour tower", "Riverside"}));
    EXPECT_TRUE(settled(*again));
    EXPECT_EQ(again->started, 1);
    EXPECT_EQ(requestsTo("/InformationService/Category"), 3u);
    EXPECT_EQ(requestsTo("/p/shared.png"), pictures);
    // A refused reply changes nothing on screen.
    EXPECT_EQ(again->categoryCount, 3);

    // A row opens its project's detail.
    ASSERT_TRUE(ui.selectRow(again->tableView, NSIndexPath::indexPathForRow(1, 0)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<BusinessItemDetailViewController>(nav->topViewController()));
}

TEST_F(BusinessProjectListTest, TheSearchNarrowsTheRowsLocallyAndCancelBringsThemBack) {
    auto screen = open();
    const std::size_t asked = requestsTo("/InformationService/Category");
    auto bar = screen->searchBar();
    EXPECT_EQ(screen->tableView->tableHeaderView(), bar);
    EXPECT_EQ(bar->placeholder(), "搜索");

    struct Case {
        const char* text;
        std::vector<std::string> rows;
    };
    const Case cases[] = {{"Harbour", {"Harbour Park"}},
                          {"arbour", {"Harbour Park", "harbour tower"}},
                          {"side", {"Riverside"}},
                          {"Nowhere", {}}};
    for (const Case& c : cases) {
        bar->setText(c.text);
        screen->searchBarSearchButtonClicked(*bar);
        EXPECT_EQ(names(*screen), c.rows) << c.text;
    }
    screen->searchBarCancelButtonClicked(*bar);
    EXPECT_EQ(names(*screen).size(), 3u);
    EXPECT_EQ(bar->text(), "Nowhere");
    EXPECT_EQ(requestsTo("/InformationService/Category"), asked);
}

TEST_F(BusinessProjectListTest, WhileNothingIsCachedEachAppearanceAsksAgain) {
    reply = R"({"code":"500","description":"busy"})";
    auto screen = create();
    push(screen);
    ASSERT_TRUE(settled(*screen));
    EXPECT_EQ(requestsTo("/InformationService/Category"), 2u);
    EXPECT_EQ(screen->categoryCount, 0);

    // Back from another screen: still nothing cached, so the list asks again.
    push(std::make_shared<tpvlib::TpvRootViewController>(moc));
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(settled(*screen));
    EXPECT_EQ(screen->started, 3);
    EXPECT_EQ(requestsTo("/InformationService/Category"), 3u);
}

}  // namespace
