// The chapter study page with real packages, the real offline database and the stand-in
// application server: the package unpacked again over an earlier copy and its page shown with no
// script; the completion report each time a scroll rests at the end, with the keys the server
// takes; an empty, corrupt or hostile package and a missing one take the failed-download road
// (package gone, stored state reset, the row shown not downloaded, the banner).

#include <filesystem>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Training/ChapterCell.h"
#include "Application/Project/Controller/Training/ChapterDetailViewController.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Utils/AppManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/EntityModel.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIWebView.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"

using namespace training;
using namespace platform::ui;
using datastore::ChapterList;
using datastore::CourseDetailList;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;
using testing_support::TemporaryFolder;
using tpvlib::TpvDBConnection;
namespace fs = std::filesystem;

namespace {

// Drives the chapter page against one chapter, number 5 of course 3, which exists both as an
// entity and as a downloaded row in the offline database. Each test first leaves c12.zip in the
// training folder in some condition, or takes it away, and then calls open(), because the page
// deals with the package while it is being pushed. The results are read straight afterwards with
// no wait: the banner, the web view's request, the files on disk and the downloaded flag. Only the
// completion reports travel over HTTP, so those checks go through scrollAndRest(), which waits for
// the page's connections, and reports(), which reads what the server received.
class TrainingStudyPageTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        TpvDBConnection::closeDB();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        // This id must come back in the "common" part of each report the completion test reads.
        application::AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        fs::create_directories(training());
        server.route("POST", "/TrainingService/ChapterCompletion",
                     Reply::json(R"({"code":"200"})"));
        // A downloaded chapter: 5 of course 3.
        course = moc->insert<CourseDetailList>(CourseDetailList::kEntityName);
        course->setTrainingCourseID(3);
        chapter = moc->insert<ChapterList>(ChapterList::kEntityName);
        chapter->setCourseID(3);
        chapter->setChapterID(5);
        chapter->setChapterTitle("第一章 开场白");
        // The last part, c12.zip, is also the name of the local package that open() hands to the
        // page.
        chapter->setChapterFileURL("ftp://127.0.0.1:9\\training\\c12.zip");
        course->addChapterListsObject(chapter);
        datastore::PelmarDBManager::instance().upinsertCourseDetail({course}, 1);
        // Sets the flag the failure tests expect to find cleared; if it were never set, their
        // isDownloaded(3, 5) checks would pass without the page doing anything.
        datastore::PelmarDBManager::instance().updateChapterDownloaded(3, 5, 1);
    }
    void TearDown() override {
        // The row is null in tests that only call open(false).
        if (row) row->stopListening();
        TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    // Static, so that the captureless lambdas in the table of unusable packages can call it.
    static fs::path training() { return platform::AppHome::documents() / "download/training"; }
    static platform::Bytes bytes(const std::string& text) { return {text.begin(), text.end()}; }
    // With withRow false the page gets whatever row already holds, which is null unless an earlier
    // open(true) in the same test made one. The row is drawn before the page is pushed, so it
    // shows the state from before the package is handled.
    std::shared_ptr<ChapterDetailViewController> open(bool withRow) {
        if (withRow) {
            row = application::BaseTextBoardCell::make<ChapterCell>(UITableViewCellStyle::Default,
                                                                    "chapter", false, 0);
            row->drawChapter(chapter, nullptr, 0, 0);
        }
        page = std::make_shared<ChapterDetailViewController>(
            moc, chapter, (training() / "c12.zip").string(), row);
        push(page);
        return page;
    }
    // Keeps the order of arrival. A body that is not JSON becomes an empty Value instead of being
    // dropped, so the size is still the number of posts.
    std::vector<Value> reports() const {
        std::vector<Value> bodies;
        for (const auto& request : server.requests())
            if (request.path == "/TrainingService/ChapterCompletion")
                bodies.push_back(
                    Value::fromJSON(std::string(request.body.begin(), request.body.end()))
                        .value_or(Value()));
        return bodies;
    }
    void scrollAndRest(double offset) {
        ui.scrollTo(page->webviewScrollView, Point{0, offset}, Point{0, 10});
        // Time has to pass before the scroll counts as at rest; only then can a report start. The
        // wait below ends at once when none did, since connDic is then already empty.
        loop().advance(2);
        loop().runUntil([&] { return page->connDic.empty(); }, 10);
    }

    std::shared_ptr<CourseDetailList> course;
    std::shared_ptr<ChapterList> chapter;
    std::shared_ptr<ChapterCell> row;
    std::shared_ptr<ChapterDetailViewController> page;
};

TEST_F(TrainingStudyPageTest, PackageIsUnpackedAgainAndItsPageShown) {
    ASSERT_TRUE(platform::ZipArchive::create(
        training() / "c12.zip",
        {platform::ZipArchive::Entry::fromBytes("c12.html", bytes("<html>新的一章</html>"))}));
    fs::create_directories(training() / "c12");
    // The text differs from the packaged one, so reading the file back tells a fresh unpacking
    // from a reused folder.
    ASSERT_TRUE(TemporaryFolder::writeFile(training() / "c12/c12.html", "<html>old</html>"));

    open(false);
    EXPECT_EQ(page->title(), "第一章 开场白");
    // The path follows from the package name: c12.zip unpacks into the folder c12 and the page is
    // c12.html inside it.
    EXPECT_EQ(page->htmlPath, (training() / "c12/c12.html").string());
    ASSERT_TRUE(page->webview->request());
    EXPECT_EQ(page->webview->request()->url(), TzFTPTransferItem::fileURLWithPath(page->htmlPath));
    EXPECT_EQ(TemporaryFolder::readFile(page->htmlPath), "<html>新的一章</html>");
    EXPECT_FALSE(page->webview->javaScriptEnabled());
    // A link to a file elsewhere on the disk is refused, even though it is a file URL like the
    // page's own.
    EXPECT_FALSE(page->webview->followLink(
        platform::URLRequest(TzFTPTransferItem::fileURLWithPath("/etc/passwd"))));
    EXPECT_EQ(bannerText(), "");
    EXPECT_TRUE(datastore::PelmarDBManager::instance().isDownloaded(3, 5));
}

TEST_F(TrainingStudyPageTest, CompletionIsReportedEachTimeAScrollRestsAtTheEnd) {
    ASSERT_TRUE(platform::ZipArchive::create(
        training() / "c12.zip",
        {platform::ZipArchive::Entry::fromBytes("c12.html", bytes("<html>章</html>"))}));
    open(false);
    auto scroll = page->webviewScrollView;
    const double height = scroll->bounds().size.height;

    // A long page: resting in the middle says nothing, at the end it reports, twice for twice.
    scroll->setContentSize(Size{320, height + 600});
    // The furthest offset is content height less visible height, (height + 600) - height = 600, so
    // 300 is halfway and 600 is the end.
    scrollAndRest(300);
    EXPECT_TRUE(reports().empty());
    scrollAndRest(600);
    ASSERT_EQ(reports().size(), 1u);
    // Resting at the same offset again must still report: the page keeps no "already sent" mark.
    scrollAndRest(600);
    ASSERT_EQ(reports().size(), 2u);

    // The keys as the server takes them: the chapter's id under "courseID".
    const Value report = reports().front();
    EXPECT_EQ(report["common"]["userId"].stringValue(), "1042");
    EXPECT_EQ(report["special"]["courseID"].intValue(), 5);
    // The course's id travels under "chapterID". The fixture's ids differ, 5 and 3, so putting the
    // keys the other way round would fail here.
    EXPECT_EQ(report["special"]["chapterID"].intValue(), 3);
    EXPECT_EQ(report["special"]["completion"].intValue(), 1);
    EXPECT_EQ(ChapterDetailViewController::completionSpecial(*chapter), report["special"]);

    // A short page reports as soon as a scroll rests.
    scroll->setContentSize(Size{320, height / 2});
    // Content of half the visible height leaves nothing to scroll, so offset 0 already counts as
    // the end.
    scrollAndRest(0);
    EXPECT_EQ(reports().size(), 3u);
}

TEST_F(TrainingStudyPageTest, UnusablePackagesTakeTheFailedDownloadRoad) {
    struct Case {
        const char* name;
        std::function<void()> make;
        bool packageLeft;
    };
    const std::vector<Case> cases = {
        {"empty", [] { TemporaryFolder::writeFile(training() / "c12.zip", ""); }, false},
        {"corrupt",
         [] { TemporaryFolder::writeFile(training() / "c12.zip", std::string(3000, 'z')); }, false},
        {"missing", [] { fs::remove(training() / "c12.zip"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tpvlib::TpvUIUtils::resetForTesting();
        // The case before left the chapter marked not downloaded; it is stored and marked again so
        // that the cleared flag below is this case's own doing.
        datastore::PelmarDBManager::instance().upinsertCourseDetail({course}, 1);
        datastore::PelmarDBManager::instance().updateChapterDownloaded(3, 5, 1);
        c.make();
        open(true);
        EXPECT_EQ(bannerText(), ChapterDetailViewController::kDownloadFailedText);
        EXPECT_FALSE(page->webview->request());
        EXPECT_EQ(fs::exists(training() / "c12.zip"), c.packageLeft);
        EXPECT_FALSE(datastore::PelmarDBManager::instance().isDownloaded(3, 5));
        EXPECT_FALSE(row->isDownloaded());
        EXPECT_EQ(row->statusImageName(), ChapterCell::kImageIdle);
        nav->popViewControllerAnimated(false);
        // Stops this case's row before the next open(true) replaces it. TearDown stops the last
        // row a second time, so stopListening() has to bear repeated calls.
        row->stopListening();
    }
}

TEST_F(TrainingStudyPageTest, HostilePackageWritesNothingOutsideAndIsRemoved) {
    const std::string script = (training() / "make.py").string();
    // The archive is written by a script so that it can hold an entry name that climbs out of its
    // folder. A good c12.html comes first, which gives the unpacking something to write before it
    // meets the bad name.
    ASSERT_TRUE(TemporaryFolder::writeFile(
        script,
        "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "z.writestr('c12.html', 'ok')\nz.writestr('../../evil.html', 'x')\nz.close()\n"));
    ASSERT_EQ(std::system(
                  ("/usr/bin/python3 '" + script + "' '" + (training() / "c12.zip").string() + "'")
                      .c_str()),
              0);
    fs::remove(script);
    open(false);
    EXPECT_EQ(bannerText(), ChapterDetailViewController::kDownloadFailedText);
    EXPECT_FALSE(fs::exists(training() / "c12.zip"));
    EXPECT_FALSE(fs::exists(platform::AppHome::documents() / "evil.html"));
    // The good first entry must not stay behind either. The folder itself has to exist, since
    // is_empty() throws for a missing path.
    EXPECT_TRUE(fs::is_empty(training() / "c12"));
    EXPECT_FALSE(datastore::PelmarDBManager::instance().isDownloaded(3, 5));
}

}  // namespace
