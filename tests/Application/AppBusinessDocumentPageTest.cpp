// The business document page against a real FTP server: a project document's package is
// downloaded under the loading bar, unpacked and shown under the document's title, then shown
// again from disk with the server refusing everyone; a remote document loads fresh under the
// loading bar that its load's end closes; a document follows links only to its own package's
// files, or, when remote, to other web pages; a document without an address says so.

#include <filesystem>
#include <string>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Business/BusinessItemCellDetailWebViewController.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/AppHome.h"
#include "platform/uikit/UIWebView.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;
using testing_support::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

class AppBusinessDocumentPageTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        fs::create_directories(downloads());
        fs::create_directories(served / "projects");
        const std::string page = "<html>项目简介</html>";
        ASSERT_TRUE(platform::ZipArchive::create(
            served / "projects/p7.zip",
            {platform::ZipArchive::Entry::fromBytes("p7.html", {page.begin(), page.end()})}));
        ASSERT_TRUE(ftp.isRunning());
    }

    std::shared_ptr<BusinessItemCellDetailWebViewController> open(std::optional<std::string> url) {
        auto page =
            std::make_shared<BusinessItemCellDetailWebViewController>(std::move(url), "项目简介");
        push(page);
        return page;
    }
    bool loadingBarShown() const {
        return ui.findByText(tpvlib::TpvTextPool::textForKey("loadingTitle")) != nullptr;
    }
    static fs::path downloads() { return platform::AppHome::documents() / "download"; }

    TemporaryFolder served;
    testing::FtpStandInServer ftp{served.path()};
};

TEST_F(AppBusinessDocumentPageTest, APackageIsFetchedOnceAndShownFromDiskAfterwards) {
    const std::string address = ftp.anonymousURL("") + "\\projects\\p7.zip";
    auto page = open(address);
    EXPECT_EQ(page->title(), "项目简介");
    EXPECT_TRUE(loadingBarShown());
    ASSERT_TRUE(loop().runUntil([&] { return page->webview()->request().has_value(); }, 20));
    const std::string shown =
        training::TzFTPTransferItem::fileURLWithPath(downloads() / "p7/p7.html");
    EXPECT_EQ(page->webview()->request()->url(), shown);
    loop().advance(1);
    EXPECT_FALSE(loadingBarShown());

    nav->popViewControllerAnimated(false);
    ftp.refuseLogin(true);
    auto again = open(address);
    EXPECT_FALSE(loadingBarShown());
    ASSERT_TRUE(again->webview()->request());
    EXPECT_EQ(again->webview()->request()->url(), shown);
    EXPECT_EQ(ftp.commands("RETR").size(), 1u);
}

TEST_F(AppBusinessDocumentPageTest, ARemoteDocumentLoadsUnderTheLoadingBar) {
    auto page = open("http://127.0.0.1:9/doc.html");
    ASSERT_TRUE(page->webview()->request());
    EXPECT_EQ(page->webview()->request()->url(), "http://127.0.0.1:9/doc.html");
    EXPECT_TRUE(loadingBarShown());
    page->webview()->finishLoad();
    loop().advance(1);
    EXPECT_FALSE(loadingBarShown());
}

// A document comes from the server: its unpacked page may open the files of its own package
// and nothing else on the device, and a remote document may go on to other web pages only.
TEST_F(AppBusinessDocumentPageTest, ADocumentFollowsOnlyLinksToWhatItMayShow) {
    using training::TzFTPTransferItem;
    auto package = open(ftp.anonymousURL("") + "\\projects\\p7.zip");
    ASSERT_TRUE(loop().runUntil([&] { return package->webview()->request().has_value(); }, 20));
    auto& local = *package->webview();
    EXPECT_TRUE(local.followLink(
        platform::URLRequest(TzFTPTransferItem::fileURLWithPath(downloads() / "p7/more.html"))));
    for (const std::string& link :
         {TzFTPTransferItem::fileURLWithPath("/etc/passwd"),
          TzFTPTransferItem::fileURLWithPath(downloads() / "p7.zip"),
          TzFTPTransferItem::fileURLWithPath(downloads() / "p7/../p7.zip"),
          std::string("http://127.0.0.1:9/elsewhere.html"), std::string("javascript:alert(1)")}) {
        EXPECT_FALSE(local.followLink(platform::URLRequest(link))) << link;
    }
    EXPECT_EQ(local.request()->url(),
              TzFTPTransferItem::fileURLWithPath(downloads() / "p7/more.html"));
    nav->popViewControllerAnimated(false);

    auto remote = open("http://127.0.0.1:9/doc.html");
    auto& web = *remote->webview();
    for (const std::string& link :
         {std::string("http://127.0.0.1:9/next.html"), std::string("https://example.org/a")}) {
        EXPECT_TRUE(web.followLink(platform::URLRequest(link))) << link;
    }
    for (const std::string& link :
         {TzFTPTransferItem::fileURLWithPath("/etc/passwd"),
          TzFTPTransferItem::fileURLWithPath(downloads() / "p7/p7.html"),
          std::string("ftp://127.0.0.1/projects/p7.zip"), std::string("javascript:alert(1)"),
          std::string("data:text/html,<b>x</b>")}) {
        EXPECT_FALSE(web.followLink(platform::URLRequest(link))) << link;
    }
    EXPECT_EQ(web.request()->url(), "https://example.org/a");
}

TEST_F(AppBusinessDocumentPageTest, NoAddressSaysTheContentCannotBeShown) {
    auto page = open(std::nullopt);
    EXPECT_EQ(bannerText(), training::ZipPackagePage::kNoContentText);
    EXPECT_FALSE(page->webview()->request());
    EXPECT_TRUE(ftp.commands().empty());
}

}  // namespace
