// The information content page against the stand-in application server, a real FTP server
// and the offline database: the item's package downloaded, unpacked and shown, an address that
// is not an FTP package, the counters from the store, the reader request after each finished
// page load, the comment count from the comment screen, and the share to WeChat (sent with the
// item's title and link, or the install prompt).

#include <filesystem>
#include <string>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewController.h"
#include "Application/Project/Controller/Information/TradeInformationContentViewController.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/InformationList.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/AppHome.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;

namespace {

class AppInformationContentTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        CommonMethod::getInstance().setNavigationRootViewController(home);
        platform::WXApi::reset();
        platform::WXApi::registerApp("wx0123456789abcdef");
        // Item 57 is stored with 40 readers and 4 comments.
        auto item =
            moc->insert<datastore::InformationList>(datastore::InformationList::kEntityName);
        item->setInformationID(57);
        item->setTitle("Harvest report");
        item->setLastUpdateTime("1");
        auto& db = datastore::PelmarDBManager::instance();
        db.upinsertInfomationInfo({item}, 0);
        db.updateInformationCommentReader(57, 40);
        db.updateInformationCommentCount(57, 4);
        db.upinsertCommonTable(TradeInformationContentViewController::kShareLinkKey,
                               "http://share.test/info?id=");
        // The download folder the launch makes, and the item's package on the FTP server.
        std::filesystem::create_directories(CommonMethod::getLocalDownloadFolder());
        std::filesystem::create_directories(std::filesystem::path(served.path()) / "info");
        const std::string html = "<html>harvest</html>";
        ASSERT_TRUE(platform::ZipArchive::create(
            std::filesystem::path(served.path()) / "info/i57.zip",
            {platform::ZipArchive::Entry::fromBytes("i57.html",
                                                    platform::Bytes(html.begin(), html.end()))}));
        ASSERT_TRUE(ftp.isRunning());
    }
    std::string packageAddress(const std::string& name) const {
        return ftp.anonymousURL("") + "\\info\\" + name;
    }
    static std::string pageURL(const std::string& stem) {
        return training::TzFTPTransferItem::fileURLWithPath(
            (platform::AppHome::documents() / "download" / stem / (stem + ".html")).string());
    }
    void TearDown() override {
        platform::WXApi::reset();
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }
    testing_support::TemporaryFolder served;
    testing::FtpStandInServer ftp{served.path()};

    // The FTP server answers in its own time: the download runs on the real clock, so that its
    // time-outs are real ones.
    static void useRealClockForTheDownload() { platform::Clock::setReal(); }

    std::shared_ptr<TradeInformationContentViewController> open(
        const std::optional<std::string>& url, int id) {
        auto page =
            TradeInformationContentViewController::create(moc, home, url, "Harvest report", id);
        push(page);
        return page;
    }
};

TEST_F(AppInformationContentTest, AnHttpAddressShowsTheNoticeAndTheStoredCounters) {
    auto page = open("http://zip/57.zip", 57);
    EXPECT_EQ(page->url, std::nullopt);
    EXPECT_EQ(page->title(), "资讯内容");
    EXPECT_EQ(bannerText(), "该内容无法显示，请联系管理员");
    EXPECT_EQ(page->readLabel->text(), "阅读:40");
    EXPECT_EQ(page->commentLabel->text(), "评论:4");
    loop().runUntilIdle();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AppInformationContentTest, AnItemNotStoredCountsZeroAndAMissingPackageSaysSo) {
    useRealClockForTheDownload();
    auto page = open(packageAddress("i9.zip"), 9);
    EXPECT_EQ(page->url, std::optional<std::string>(packageAddress("i9.zip")));
    EXPECT_EQ(page->readLabel->text(), "阅读:0");
    EXPECT_EQ(page->commentLabel->text(), "评论:0");
    ASSERT_TRUE(loop().runUntil([&] { return !bannerText().empty(); }, 20));
    EXPECT_EQ(bannerText(), "网络异常，请检查网络");
    EXPECT_FALSE(page->webview->request().has_value());
    EXPECT_FALSE(ftp.commands().empty());
}

TEST_F(AppInformationContentTest, ThePackageIsShownAndEachFinishedLoadAsksForTheReaderCount) {
    server.route("GET", "/InformationService/Reader",
                 Reply::json(R"({"code":"200","reader":"41"})"));
    useRealClockForTheDownload();
    auto page = open(packageAddress("i57.zip"), 57);
    ASSERT_TRUE(loop().runUntil([&] { return page->webview->request().has_value(); }, 20));
    EXPECT_EQ(page->webview->request()->url(), pageURL("i57"));
    EXPECT_FALSE(page->webview->javaScriptEnabled());
    // The procedure still decides what the page may load: nothing outside the package.
    EXPECT_FALSE(page->webview->followLink(platform::URLRequest("http://127.0.0.1:9/x.html")));
    EXPECT_EQ(server.requestCount(), 0u);
    // Each finished load asks once: the page, then the page again (as a second frame would).
    for (std::size_t n = 1; n <= 2; ++n) {
        if (n > 1) page->webview->loadRequest(platform::URLRequest(pageURL("i57")));
        page->webview->finishLoad();
        ASSERT_TRUE(
            loop().runUntil([&] { return server.requestCount() >= n && page->connDic.empty(); }));
    }
    const auto request = server.requests().at(0);
    const Value envelope =
        Value::fromJSON(request.queryValue("ReqContent").value_or("")).value_or(Value());
    EXPECT_EQ(envelope["special"]["informationID"].intValue(), 57);
    EXPECT_FALSE(envelope["special"].contains("keyApiURL"));
    EXPECT_EQ(envelope["common"]["userId"].stringValue(), "1042");
    EXPECT_EQ(page->readLabel->text(), "阅读:41");
    EXPECT_EQ(datastore::PelmarDBManager::instance().getInformationCommentReader(57), 41);

    // A failed reply keeps the counter.
    server.route("GET", "/InformationService/Reader", Reply::json(R"({"code":"500"})"));
    page->webview->loadRequest(platform::URLRequest(pageURL("i57")));
    page->webview->finishLoad();
    ASSERT_TRUE(
        loop().runUntil([&] { return server.requestCount() >= 3 && page->connDic.empty(); }));
    EXPECT_EQ(page->readLabel->text(), "阅读:41");
}

TEST_F(AppInformationContentTest, CommentsOpenForTheItemAndTheirCountComesBack) {
    server.route("GET", "/EventService/GetEventCommentList",
                 Reply::json(R"({"code":"200","content":{"eventList":[]}})"));
    auto page = open("http://zip/57.zip", 57);
    page->comment();
    ui.settle(0.5);
    auto comments = std::dynamic_pointer_cast<CircleMarketingEventCommentViewController>(
        nav->topViewController());
    ASSERT_NE(comments, nullptr);
    EXPECT_EQ(comments->commentType, 1);
    EXPECT_EQ(comments->paramId, 57);
    ASSERT_EQ(comments->delegate.lock(), page);
    comments->delegate.lock()->updateCommentCount(5);
    EXPECT_EQ(page->commentLabel->text(), "评论:5");
    EXPECT_EQ(datastore::PelmarDBManager::instance().getInformationCommentCount(57), 5);
}

TEST_F(AppInformationContentTest, ShareOffersWeChatWhereThereIsNoneAndSendsWhereThereIs) {
    auto page = open("http://zip/57.zip", 57);
    EXPECT_EQ(page->shareLink(), "http://share.test/info?id=57");

    // This machine has no WeChat: the prompt, whose second button opens the store page.
    page->share();
    auto sheet = ui.topSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), std::optional<std::string>("分享到:"));
    ASSERT_TRUE(ui.pressSheetButton("微信"));
    auto alert = ui.topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(),
              std::optional<std::string>("你的iPhone上还没有安装微信,"
                                         "无法使用此功能，使用微信可以方便的把你喜欢的作品分享给好友。"));
    ASSERT_TRUE(ui.pressAlertButton("免费下载微信"));
    const auto& opened = UIApplication::sharedApplication().openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), platform::Settings::instance().string("weChatStoreURL"));
    EXPECT_TRUE(platform::WXApi::sentRequests().empty());

    // With WeChat there, the item's title and link go to it.
    platform::WXApi::setInstalled(true);
    page->share();
    ASSERT_TRUE(ui.pressSheetButton("微信"));
    EXPECT_FALSE(ui.topAlert());
    const auto sent = platform::WXApi::sentRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].accepted);
    EXPECT_EQ(sent[0].request.scene, 0);
    EXPECT_EQ(sent[0].request.message.title, "Harvest report");
    ASSERT_TRUE(sent[0].request.message.mediaObject.has_value());
    EXPECT_EQ(sent[0].request.message.mediaObject->url, "http://share.test/info?id=57");
}

}  // namespace
