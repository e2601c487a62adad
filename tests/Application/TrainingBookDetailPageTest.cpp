// The book detail page and its package procedure against a real FTP server: a package built
// at test time is downloaded, unpacked and its page shown (and shown again from disk with no
// network); a failed download, a hostile package, a corrupt one and addresses that name no
// package all reach the member as a notice, with the loading bar closed and nothing written
// outside the package's folder; the page loads nothing but files of its package.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "Application/Project/Controller/Training/BookCommendDetailViewController.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "testing/UiDriver.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

using namespace training;
using namespace platform::ui;
using platform::RunLoop;
using testing::FtpStandInServer;
using testing_support::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

class AppDelegate : public UIApplicationDelegate {
  public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    std::shared_ptr<UIWindow> window_;
};

std::vector<std::string> filesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class TrainingBookDetailPageTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        platform::Clock::setManual(1'700'000'000);
        RunLoop::main().reset();
        UIApplication::resetForTesting();
        tpvlib::TpvUIUtils::resetForTesting();
        tpvlib::TpvCommonUtils::setLanguage("en");
        delegate_ = std::make_shared<AppDelegate>();
        delegate_->window_ = UIWindow::create(Rect(0, 0, 320, 480));
        UIApplication::sharedApplication().setDelegate(delegate_);
        root_ = std::make_shared<UIViewController>();
        nav_ = UINavigationController::create(root_);
        delegate_->window_->setRootViewController(nav_);
        delegate_->window_->makeKeyAndVisible();
        fs::create_directories(downloads());
        fs::create_directories(served / "books");

        ASSERT_TRUE(platform::ZipArchive::create(
            served / "books/b12.zip",
            {platform::ZipArchive::Entry::fromBytes("b12.html", bytes("<html>推荐书目</html>")),
             platform::ZipArchive::Entry::fromBytes("images/cover.png", bytes("cover"))}));
        ASSERT_TRUE(server.isRunning());
    }
    void TearDown() override {
        tpvlib::TpvUIUtils::resetForTesting();
        UIApplication::resetForTesting();
        RunLoop::main().reset();
        AppTest::TearDown();
    }

    static platform::Bytes bytes(const std::string& text) { return {text.begin(), text.end()}; }
    static fs::path downloads() { return platform::AppHome::documents() / "download"; }
    // The address as the application server writes it.
    std::string address(const std::string& name) {
        return server.anonymousURL("") + "\\books\\" + name;
    }

    std::shared_ptr<BookCommendDetailViewController> open(std::optional<std::string> url) {
        auto page = std::make_shared<BookCommendDetailViewController>(nullptr, std::move(url));
        nav_->pushViewController(page, false);
        RunLoop::main().runUntilIdle();
        return page;
    }

    bool loadingBarShown() const {
        return driver_.findByText(tpvlib::TpvTextPool::textForKey("loadingTitle")) != nullptr;
    }
    bool noticeShown(const std::string& text) const { return driver_.findByText(text) != nullptr; }
    // Waits for the page to settle: its page loaded or a notice up.
    bool settle(const std::shared_ptr<BookCommendDetailViewController>& page) {
        return RunLoop::main().runUntil(
            [&] {
                return page->webview()->request().has_value() ||
                       noticeShown(ZipPackagePage::kNetworkFailedText) ||
                       noticeShown(ZipPackagePage::kNoContentText);
            },
            20);
    }

    // Writes a zip with Python's own module, which will write names ours refuses to.
    void pythonZip(const std::string& archive, const std::string& entries) {
        std::string script = local / "make.py";
        ASSERT_TRUE(TemporaryFolder::writeFile(
            script, "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n" + entries +
                        "\nz.close()\n"));
        ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + archive + "'").c_str()), 0);
    }

    TemporaryFolder served;
    TemporaryFolder local;
    FtpStandInServer server{served.path()};
    testing::UiDriver driver_;
    std::shared_ptr<AppDelegate> delegate_;
    std::shared_ptr<UIViewController> root_;
    std::shared_ptr<UINavigationController> nav_;
};

TEST_F(TrainingBookDetailPageTest, PackageIsDownloadedUnpackedAndShown) {
    // The bar is read as the page comes, before the loop runs: a quick download may already be
    // over once the loop has had its turn.
    auto page = std::make_shared<BookCommendDetailViewController>(nullptr, address("b12.zip"));
    nav_->pushViewController(page, false);
    EXPECT_TRUE(loadingBarShown());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(page->title(), "更多推荐");
    ASSERT_TRUE(settle(page));

    auto& package = *page->package();
    EXPECT_EQ(package.baseURL, server.anonymousURL(""));
    EXPECT_EQ(package.fileURL, "/books/b12.zip");
    EXPECT_EQ(package.zipPath, (downloads() / "b12.zip").string());
    EXPECT_EQ(package.folderPath, (downloads() / "b12").string());
    EXPECT_EQ(package.htmlPath, (downloads() / "b12/b12.html").string());
    EXPECT_EQ(page->webview()->request()->url(),
              TzFTPTransferItem::fileURLWithPath(package.htmlPath));
    EXPECT_FALSE(page->webview()->javaScriptEnabled());
    EXPECT_EQ(TemporaryFolder::readFile(package.htmlPath), "<html>推荐书目</html>");
    RunLoop::main().advance(1);
    EXPECT_FALSE(loadingBarShown());
    EXPECT_EQ(server.commands("RETR"), std::vector<std::string>{"RETR b12.zip"});

    // Opened again with the server refusing everyone: shown from the package on disk.
    server.refuseLogin(true);
    nav_->popViewControllerAnimated(false);
    auto again = open(address("b12.zip"));
    EXPECT_FALSE(loadingBarShown());
    ASSERT_TRUE(settle(again));
    EXPECT_EQ(again->webview()->request()->url(), page->webview()->request()->url());
    EXPECT_EQ(server.commands("USER").size(), 1u);
}

TEST_F(TrainingBookDetailPageTest, FailedDownloadSaysSoAndKeepsNoPackage) {
    server.cutAfter(100);
    ASSERT_TRUE(platform::ZipArchive::create(
        served / "books/big.zip",
        {platform::ZipArchive::Entry::fromBytes("big.html", platform::Bytes(50000, 'x'))}, 0));
    auto page = open(address("big.zip"));
    ASSERT_TRUE(settle(page));
    EXPECT_TRUE(noticeShown(ZipPackagePage::kNetworkFailedText));
    RunLoop::main().advance(1);
    EXPECT_FALSE(loadingBarShown());
    EXPECT_FALSE(page->webview()->request());
    EXPECT_EQ(filesBelow(downloads()), std::vector<std::string>{"big"});

    // The next opening tries again.
    server.cutAfter(std::nullopt);
    tpvlib::TpvUIUtils::resetForTesting();
    nav_->popViewControllerAnimated(false);
    auto again = open(address("big.zip"));
    ASSERT_TRUE(settle(again));
    EXPECT_TRUE(again->webview()->request());
    EXPECT_EQ(server.commands("RETR").size(), 2u);
}

// A package that cannot be unpacked leaves the page empty without a message, as one that
// could not be opened; it is removed with what it left in its folder, so that the next opening
// fetches it again.
TEST_F(TrainingBookDetailPageTest, UnusablePackagesAreRemovedAndFetchedAgain) {
    struct Case {
        const char* name;
        // Python writing into z; empty for bytes that are no zip at all, "empty" for no bytes
        std::string entries;
    };
    const std::vector<Case> cases = {
        {"entry climbing out", "z.writestr('bad.html', 'ok')\nz.writestr('../evil.html', 'x')"},
        {"absolute entry",
         "z.writestr('bad.html', 'ok')\nz.writestr('/tmp/pelmar-evil.html', 'x')"},
        {"corrupt", ""},
        {"empty", "empty"},
    };
    std::size_t fetched = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tpvlib::TpvUIUtils::resetForTesting();
        std::string archive = served / "books/bad.zip";
        if (c.entries.empty()) {
            ASSERT_TRUE(TemporaryFolder::writeFile(archive, std::string(4000, 'z')));
        } else if (c.entries == "empty") {
            ASSERT_TRUE(TemporaryFolder::writeFile(archive, std::string()));
        } else {
            pythonZip(archive, c.entries);
        }
        auto page = open(address("bad.zip"));
        // Fetched, the loading bar gone and the package with it.
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                return server.commands("RETR").size() > fetched && !loadingBarShown() &&
                       !fs::exists(downloads() / "bad.zip");
            },
            20));
        EXPECT_FALSE(noticeShown(ZipPackagePage::kNoContentText));
        EXPECT_FALSE(noticeShown(ZipPackagePage::kNetworkFailedText));
        RunLoop::main().advance(1);
        EXPECT_FALSE(loadingBarShown());
        EXPECT_FALSE(page->webview()->request());
        // The package is gone, its folder empty, nothing beside it.
        EXPECT_EQ(filesBelow(downloads()), std::vector<std::string>{"bad"});
        EXPECT_FALSE(fs::exists(platform::AppHome::documents() / "evil.html"));
        EXPECT_FALSE(fs::exists("/tmp/pelmar-evil.html"));
        EXPECT_EQ(server.commands("RETR").size(), ++fetched) << "fetched once";
        nav_->popViewControllerAnimated(false);
        RunLoop::main().runUntilIdle();
    }
}

// No address, or a name that is no plain file name, says the content cannot be shown; an
// address that names no file (no backslash) leaves the page empty without a message, and so
// does a name without an extension, which makes its folder where the package would be and
// finds nothing there to unpack. None fetches anything or writes a file.
TEST_F(TrainingBookDetailPageTest, AddressesThatNameNoPackageFetchNothing) {
    struct Case {
        std::optional<std::string> url;
        bool notice;
    };
    // The package without an extension, served all the same: it is never fetched.
    ASSERT_TRUE(TemporaryFolder::writeFile(served / "books/noextension", "PK"));
    // (Those without a notice first: a notice once shown stays in the window.)
    const std::vector<Case> cases = {
        {server.anonymousURL("/books/b12.zip"), false},  // no backslash: no name
        {address(""), false},                            // nothing after the last backslash
        {address("noextension"), false},                 // its folder, nothing in it
        {std::nullopt, true},
        {address(".."), true},
        {address(".zip"), true},
        {address("a%2Fb.zip"), true},
        {address("a%5Cb.zip"), true},
    };
    for (const auto& [url, notice] : cases) {
        SCOPED_TRACE(url.value_or("(none)"));
        tpvlib::TpvUIUtils::resetForTesting();
        auto page = open(url);
        EXPECT_EQ(noticeShown(ZipPackagePage::kNoContentText), notice);
        EXPECT_FALSE(noticeShown(ZipPackagePage::kNetworkFailedText));
        EXPECT_FALSE(page->webview()->request());
        EXPECT_FALSE(loadingBarShown());
        nav_->popViewControllerAnimated(false);
        RunLoop::main().runUntilIdle();
    }
    // The one folder, empty.
    EXPECT_EQ(filesBelow(downloads()), std::vector<std::string>{"noextension"});
    EXPECT_TRUE(fs::is_directory(downloads() / "noextension"));
    EXPECT_TRUE(server.commands().empty());
}

TEST_F(TrainingBookDetailPageTest, PageLoadsOnlyFilesOfItsPackage) {
    auto page = open(address("b12.zip"));
    ASSERT_TRUE(settle(page));
    auto& web = *page->webview();
    auto inside = [&](const std::string& path) { return TzFTPTransferItem::fileURLWithPath(path); };
    EXPECT_TRUE(web.followLink(platform::URLRequest(inside(downloads() / "b12/images/cover.png"))));
    for (const std::string& url :
         {inside("/etc/passwd"), inside(downloads() / "b12.zip"),
          inside(downloads() / "b12/../b12.zip"), std::string("http://127.0.0.1/"),
          std::string("javascript:alert(1)")}) {
        EXPECT_FALSE(web.followLink(platform::URLRequest(url))) << url;
    }
}

}  // namespace
