// The package procedure in the forms of its other pages (summary and business document, book
// list, information content), against a real FTP server: a page already unpacked shown without
// unpacking, remote pages loaded fresh with the loading bar, an "https:" address that the
// summary does not show, an empty package fetched again, and a failed download that takes the
// information page's folder with it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIWebView.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"

using namespace training;
using platform::RunLoop;
using platform::URLRequest;
using platform::ui::UIWebView;
using testing::FtpStandInServer;
using testing_support::TemporaryFolder;
using Form = ZipPackagePage::Form;
namespace fs = std::filesystem;

namespace {

// Opens packages from a temporary FTP server through one page object whose host callbacks write to
// a list of events. Tests compare that list, the request held by the web view and the files in the
// download folder, which together show what the page did and in which order.
class TrainingZipPackageFormsTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        fs::create_directories(downloads());
        fs::create_directories(served / "docs");
        // The page inside carries the same name as its package, s1.html in s1.zip, which is how
        // the page to show is found after unpacking. The image is a second entry whose presence on
        // disk tells whether unpacking took place.
        ASSERT_TRUE(platform::ZipArchive::create(
            served / "docs/s1.zip",
            {platform::ZipArchive::Entry::fromBytes("s1.html", bytes("<html>summary</html>")),
             platform::ZipArchive::Entry::fromBytes("images/a.png", bytes("a"))}));
        ASSERT_TRUE(server.isRunning());
        // The view must exist before the page prepares it at the end of this method.
        web = UIWebView::create();
        ZipPackagePage::Host host;
        host.showLoadingBar = [this] { events.push_back("bar"); };
        host.closeLoadingBar = [this] { events.push_back("close"); };
        host.showBanner = [this](const std::string& text) { events.push_back("banner " + text); };
        // Reads the member at the time of the call, so a test can put a new view in its place and
        // the same page object will load into that one.
        host.webView = [this] { return web; };
        package = std::make_shared<ZipPackagePage>(std::move(host));
        package->prepareWebView(*web);
    }

    static platform::Bytes bytes(const std::string& text) { return {text.begin(), text.end()}; }
    static fs::path downloads() { return platform::AppHome::documents() / "download"; }
    // Joins the parts with backslashes, giving an address that ends in \docs\s1.zip. The page has
    // to turn these into a path the server understands, and the successful downloads below show
    // that it does.
    std::string address(const std::string& name) {
        return server.anonymousURL("") + "\\docs\\" + name;
    }
    // For the stem s1 this is the file URL of s1/s1.html in the download folder, the address a
    // view holds once the package has been unpacked and shown.
    std::string pageURL(const std::string& stem) {
        return TzFTPTransferItem::fileURLWithPath(downloads() / stem / (stem + ".html"));
    }
    // Ends when the view has a request or when the latest event is a banner, so both success and a
    // reported failure stop the wait. An old request or banner would end it at once, which is why
    // tests clear the events or replace the view before waiting again. The rfind call with
    // position 0 tests for a prefix.
    bool settled() {
        return RunLoop::main().runUntil(
            [&] {
                return web->request().has_value() ||
                       (!events.empty() && events.back().rfind("banner", 0) == 0);
            },
            20);
    }

    TemporaryFolder served;
    // Declared after the served folder because it takes that folder's path while being built.
    FtpStandInServer server{served.path()};
    std::shared_ptr<UIWebView> web;
    std::shared_ptr<ZipPackagePage> package;
    std::vector<std::string> events;
};

TEST_F(TrainingZipPackageFormsTest, OnlyTheSummaryClosesTheLoadingBarBeforeUnpacking) {
    struct Case {
        Form form;
        const char* name;
        // The last column says whether the view already has its request when the loading bar
        // closes. Summary closes first and unpacks afterwards, while the other forms close with
        // the page in place.
        bool pageShownAtClose;
    } cases[] = {
        {Form::Summary, "summary", false},
        {Form::SummaryOrDocument, "document", true},
        {Form::BookDetail, "book detail", true},
        {Form::BookList, "book list", true},
        {Form::InformationContent, "information", true},
    };
    for (const auto& c : cases) {
        // Removes what the previous form left, so each round has to download and unpack afresh and
        // the loading bar is shown again.
        fs::remove_all(downloads() / "s1");
        fs::remove(downloads() / "s1.zip");
        auto shown = UIWebView::create();
        std::vector<std::string> order;
        ZipPackagePage::Host host;
        host.showLoadingBar = [&] { order.push_back("bar"); };
        host.closeLoadingBar = [&] {
            // Looks at the view at the very moment of closing, because afterwards the request is
            // there for every form and the difference could no longer be seen.
            order.push_back(shown->request() ? "close with the page" : "close");
        };
        host.webView = [&] { return shown; };
        auto page = std::make_shared<ZipPackagePage>(std::move(host));
        page->prepareWebView(*shown);
        page->open(c.form, address("s1.zip"));
        // Two entries are expected, the bar opening and then closing, so order[1] below is the
        // closing one.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return order.size() == 2; }, 20)) << c.name;
        EXPECT_EQ(order[1], c.pageShownAtClose ? "close with the page" : "close") << c.name;
        ASSERT_TRUE(shown->request()) << c.name;
        EXPECT_EQ(shown->request()->url(), pageURL("s1")) << c.name;
    }
}

TEST_F(TrainingZipPackageFormsTest, SummaryShowsAnUnpackedPageWithoutUnpackingAgain) {
    package->open(Form::SummaryOrDocument, address("s1.zip"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(web->request()->url(), pageURL("s1"));
    EXPECT_EQ(events, (std::vector<std::string>{"bar", "close"}));
    EXPECT_FALSE(web->javaScriptEnabled());

    // The page is there: shown as it stands, with no network and no unpacking.
    fs::remove(downloads() / "s1/images/a.png");
    // With logins refused, another download would fail, so a page that still appears must come
    // from disk. The image deleted just before would come back if the package were unpacked again.
    server.refuseLogin(true);
    events.clear();
    web = UIWebView::create();
    package->prepareWebView(*web);
    package->open(Form::SummaryOrDocument, address("s1.zip"));
    // Checked straight after opening, without running the loop: a page that is already unpacked is
    // shown within the call itself.
    ASSERT_TRUE(web->request());
    EXPECT_EQ(web->request()->url(), pageURL("s1"));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(fs::exists(downloads() / "s1/images/a.png"));

    // The book detail form unpacks again at every opening.
    package->open(Form::BookDetail, address("s1.zip"));
    // Logins are still refused, so the image can only have come back from the s1.zip kept on disk.
    EXPECT_TRUE(fs::exists(downloads() / "s1/images/a.png"));
}

TEST_F(TrainingZipPackageFormsTest, RemotePagesAreLoadedAsEachFormSays) {
    package->open(Form::SummaryOrDocument, "http://127.0.0.1:9/案例 1.html");
    ASSERT_TRUE(web->request());
    // The address is percent-encoded as UTF-8: the first character becomes %E6%A1%88, the second
    // %E4%BE%8B and the space %20, while the rest stays as it was.
    EXPECT_EQ(web->request()->url(), "http://127.0.0.1:9/%E6%A1%88%E4%BE%8B%201.html");
    EXPECT_EQ(web->request()->cachePolicy(), URLRequest::CachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(web->request()->timeoutInterval(), 20);
    // The bar stays open after the request is made, and it is the end of loading that closes it.
    // The test calls finishLoad itself, so nothing has to answer at this address.
    EXPECT_EQ(events, std::vector<std::string>{"bar"});
    web->finishLoad();
    EXPECT_EQ(events, (std::vector<std::string>{"bar", "close"}));
    EXPECT_TRUE(web->followLink(URLRequest("http://127.0.0.1:9/next.html")));

    // The book list's first tab: a plain request, no loading bar.
    events.clear();
    web = UIWebView::create();
    package->prepareWebView(*web);
    package->open(Form::BookList, "http://127.0.0.1:9/book.html");
    ASSERT_TRUE(web->request());
    EXPECT_EQ(web->request()->cachePolicy(), URLRequest::CachePolicy::UseProtocolCachePolicy);
    EXPECT_EQ(web->request()->timeoutInterval(), URLRequest::kDefaultTimeoutInterval);
    EXPECT_TRUE(events.empty());

    // The summary knows "ftp:" and "http:" only.
    web = UIWebView::create();
    package->prepareWebView(*web);
    package->open(Form::SummaryOrDocument, "https://127.0.0.1:9/page.html");
    // An address of another kind is dropped silently: no request, no loading bar and no banner.
    EXPECT_FALSE(web->request());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(server.commands().empty());
}

TEST_F(TrainingZipPackageFormsTest, InformationPageTakesFtpOnlyAndFetchesAnEmptyPackageAgain) {
    package->open(Form::InformationContent, "http://127.0.0.1:9/info.html");
    // This form refuses a web address with a banner and without opening the loading bar first.
    EXPECT_EQ(events,
              std::vector<std::string>{std::string("banner ") + ZipPackagePage::kNoContentText});
    EXPECT_FALSE(web->request());

    // An empty package left behind, with a stale file in its folder.
    events.clear();
    // A zip file of length 0 exists but must not count as a finished download, otherwise the page
    // would try to unpack it and have nothing to show.
    ASSERT_TRUE(TemporaryFolder::writeFile(downloads() / "s1.zip", std::string()));
    ASSERT_TRUE(TemporaryFolder::writeFile(downloads() / "s1/stale.html", std::string("old")));
    package->open(Form::InformationContent, address("s1.zip"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(web->request()->url(), pageURL("s1"));
    // The stale file is gone, so the folder was cleared before the new package was unpacked and
    // old content cannot mix with new.
    EXPECT_FALSE(fs::exists(downloads() / "s1/stale.html"));
    EXPECT_EQ(events, (std::vector<std::string>{"bar", "close"}));
}

TEST_F(TrainingZipPackageFormsTest, FailedDownloadOfTheInformationPageTakesItsFolder) {
    server.refuseLogin(true);
    package->open(Form::InformationContent, address("s1.zip"));
    ASSERT_TRUE(settled());
    // The order matters to the user: the loading bar closes before the failure notice appears.
    EXPECT_EQ(events,
              (std::vector<std::string>{
                  "bar", "close", std::string("banner ") + ZipPackagePage::kNetworkFailedText}));
    EXPECT_FALSE(fs::exists(downloads() / "s1"));
    EXPECT_FALSE(fs::exists(downloads() / "s1.zip"));

    // Other pages keep their (empty) folder.
    events.clear();
    package->open(Form::BookDetail, address("s1.zip"));
    ASSERT_TRUE(settled());
    // The folder is there although nothing was downloaded. This form leaves it in place, where the
    // information form above removed it.
    EXPECT_TRUE(fs::is_directory(downloads() / "s1"));
    EXPECT_FALSE(fs::exists(downloads() / "s1.zip"));
}

TEST_F(TrainingZipPackageFormsTest, AFailedListingTakesThePackageAndClosesTheLoadingBar) {
    // The page that started the last download is the helper's delegate; a listing that breaks
    // down on the helper tells it, and the page lets its package go.
    for (Form form : {Form::Summary, Form::SummaryOrDocument, Form::BookDetail}) {
        SCOPED_TRACE(static_cast<int>(form));
        fs::remove_all(downloads() / "s1");
        fs::remove(downloads() / "s1.zip");
        events.clear();
        // The view from the previous round still holds its request, which would end the wait in
        // settled() before this round had done anything.
        web = UIWebView::create();
        package->prepareWebView(*web);
        package->open(form, address("s1.zip"));
        ASSERT_TRUE(settled());
        ASSERT_TRUE(fs::exists(downloads() / "s1.zip"));
        ASSERT_EQ(events, (std::vector<std::string>{"bar", "close"}));

        // Lists a folder that the server does not have. The page takes no part in this call and
        // hears of the failure because it is still the helper's delegate from the download just
        // finished.
        FTPHelper::list(server.anonymousURL("/nothing/"));
        // The third event is a second "close", added to the "bar" and "close" of the download.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return events.size() == 3; }, 20));
        EXPECT_EQ(events.back(), "close");
        EXPECT_FALSE(fs::exists(downloads() / "s1.zip"));
        // The unpacked page stays.
        EXPECT_TRUE(fs::exists(downloads() / "s1/s1.html"));
    }
}

}  // namespace

namespace {

// A package whose name has no extension: every form makes the folder of that name in its place,
// finds nothing there to unpack and shows nothing, without a notice and without fetching.
TEST_F(TrainingZipPackageFormsTest, ANameWithoutAnExtensionMakesItsFolderAndShowsNothing) {
    // The file really exists on the server, so an attempt to fetch it could succeed. That nothing
    // is shown must therefore come from the name and not from a missing file.
    ASSERT_TRUE(TemporaryFolder::writeFile(served / "docs/s2", std::string("PK")));
    for (Form form : {Form::SummaryOrDocument, Form::Summary, Form::BookDetail, Form::BookList,
                      Form::InformationContent}) {
        SCOPED_TRACE(static_cast<int>(form));
        events.clear();
        fs::remove_all(downloads() / "s2");
        package->open(form, address("s2"));
        // Lets the loop run for a while, so that work queued by the opening would have its chance
        // to show up before the checks.
        RunLoop::main().advance(1);
        EXPECT_EQ(package->fileName, "s2");
        // Without an extension to cut off, the package path and the folder path are the same. For
        // s1.zip they would differ, as s1.zip and s1.
        EXPECT_EQ(package->zipPath, (downloads() / "s2").string());
        EXPECT_EQ(package->folderPath, (downloads() / "s2").string());
        ASSERT_TRUE(fs::is_directory(downloads() / "s2"));
        EXPECT_TRUE(fs::is_empty(downloads() / "s2"));
        EXPECT_FALSE(web->request());
        // A "close" event is allowed here; what must not appear is an opened loading bar or any
        // banner.
        for (const auto& event : events) {
            EXPECT_NE(event, "bar");
            EXPECT_NE(event.rfind("banner", 0), 0u) << event;
        }
    }
    // Checked once after the loop, so it covers all five forms: none of them sent the server a
    // command.
    EXPECT_TRUE(server.commands().empty());
}

}  // namespace
