// The training screens against the sandbox, as a new user reaches them: the sample member logs
// in, the more screen's row "下载管理" opens the (empty) download management screen, the training
// home shows the sample categories and picture wall, a picture opens the sample course, whose
// zip chapter is downloaded from the sandbox's FTP server and opens its study page; the
// download screen then lists it among the finished downloads. The book picture opens the
// recommended books: the book's package from the FTP server, and the list of both books. The
// video chapter downloads and plays in the movie player (the sample video the build made:
// colour bars and a bouncing ball), Done brings the course back, and the download screen plays
// it again.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "AppStartupFixture.h"
#include "Application/Project/Controller/Me/MoreViewController.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "Application/Project/Controller/Training/BookCommendDetailViewController.h"
#include "Application/Project/Controller/Training/BookCommendViewController.h"
#include "Application/Project/Controller/Training/ChapterCell.h"
#include "Application/Project/Controller/Training/ChapterDetailViewController.h"
#include "Application/Project/Controller/Training/CourseDetailViewController.h"
#include "Application/Project/Controller/Training/DownloadManageViewController.h"
#include "Application/Project/Controller/Training/TrainingViewController.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"
#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "DataStore/Entity/BookImageList.h"
#include "DataStore/Entity/ChapterList.h"
#include "platform/graphics/Image.h"
#include "platform/services/MPMoviePlayerController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWebView.h"
#include "testing/ScreenShots.h"
#include "testing/sandbox/SandboxTraining.h"
#include "tpvlib/Controllers/DirectionMPMoviePlayerViewController.h"

using application::HomepageContainerViewController;
using testing::TrainingSamples;
using namespace training;

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class TrainingSandboxTest : public AppStartupTest {
  protected:
    void SetUp() override {
        AppStartupTest::SetUp();
        launch();
        endSplash();
        const auto& member = testing::Sandbox::sampleMembers().front();
        logIn(member.loginName, member.password);
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        home = delegate_->homepageContainer();
        nav = delegate_->homepageContainerNav();
    }

    // Shows the training home through the container's handler and loads it; null when it does
    // not show both sample categories and both pictures.
    std::shared_ptr<TrainingViewController> openTrainingHome() {
        home->selectEvent();
        auto training = std::dynamic_pointer_cast<TrainingViewController>(home->currentVC());
        if (!training) return nullptr;
        // The container adds the page's view without an appearance call, so the member pulls
        // the list to load it.
        driver_.pullDown(training->tableView, 70);
        const bool loaded = waitFor([&] {
            driver_.layout();
            return training->tiles.size() == 2 && training->bannerRecords.size() == 2;
        });
        if (!loaded || !driver_.isTextVisible("销售技巧") || !driver_.isTextVisible("产品知识"))
            return nullptr;
        return training;
    }
    // The target of the wall's picture whose own target id is the one given.
    // Taps the banner's picture whose target names the id; false when there is none.
    bool tapPicture(TrainingViewController& training, std::int32_t id) {
        auto wall = training.imageWallScrollView;
        if (!wall) return false;
        for (std::size_t i = 0; i < training.bannerRecords.size(); ++i) {
            if (!training.bannerRecords[i]->target().value_or("").ends_with(
                    "/" + std::to_string(id)))
                continue;
            wall->scrollView->setContentOffset(
                platform::ui::Point(wall->frame().size.width * static_cast<double>(i), 0));
            driver_.tap(wall);
            return true;
        }
        return false;
    }

    template <class Screen>
    std::shared_ptr<Screen> top() const {
        return std::dynamic_pointer_cast<Screen>(nav->topViewController());
    }

    std::shared_ptr<HomepageContainerViewController> home;
    std::shared_ptr<platform::ui::UINavigationController> nav;
};

TEST_F(TrainingSandboxTest, TheSampleCourseChapterDownloadsFromTheSandboxAndOpensItsStudyPage) {
    // The download management screen, nothing downloaded yet.
    home->selectPersonal();
    auto more = std::dynamic_pointer_cast<application::MoreViewController>(home->currentVC());
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(driver_.selectRow(more->moreTable, {0, 1}));
    driver_.settle(1);
    auto downloads = top<DownloadManageViewController>();
    ASSERT_NE(downloads, nullptr);
    EXPECT_TRUE(driver_.isTextVisible("下载中"));
    EXPECT_TRUE(driver_.isTextVisible("已下载"));
    EXPECT_FALSE(driver_.isTextVisible(TrainingSamples::kSalesCourseName));
    nav->popViewControllerAnimated(false);
    driver_.settle(1);

    // The training home: the sample categories and the picture wall.
    auto training = openTrainingHome();
    ASSERT_NE(training, nullptr);
    EXPECT_EQ(requestsTo("/TrainingService/CategoryCourse").size(), 1u);

    // The course's picture opens the course detail with its chapters from the sandbox.
    ASSERT_TRUE(tapPicture(*training, TrainingSamples::kSalesCourseID));
    driver_.settle(1);
    auto course = top<CourseDetailViewController>();
    ASSERT_NE(course, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return course->tableView->numberOfRowsInSection(1) == 2 && course->connDic.empty();
    }));
    driver_.layout();
    for (const char* text : {TrainingSamples::kSalesCourseName, TrainingSamples::kZipChapterTitle,
                             TrainingSamples::kVideoChapterTitle})
        EXPECT_TRUE(driver_.isTextVisible(text)) << text;

    // The zip chapter: downloaded from the FTP server, then its study page.
    auto row = std::dynamic_pointer_cast<ChapterCell>(
        course->tableView->cellForRowAtIndexPath(platform::ui::NSIndexPath{1, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->chapterList()->chapterID(), TrainingSamples::kZipChapterID);
    ASSERT_TRUE(driver_.selectRow(course->tableView, {1, 0}));
    ASSERT_TRUE(waitFor([&] {
        return row->transfer() &&
               row->transfer()->transferItem()->transferState() == TzFTPTransferStateFinished;
    }));
    platform::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(driver_.selectRow(course->tableView, {1, 0}));
    auto study = top<ChapterDetailViewController>();
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->title(), TrainingSamples::kZipChapterTitle);
    ASSERT_TRUE(study->webview->request());
    EXPECT_EQ(study->webview->request()->url(),
              TzFTPTransferItem::fileURLWithPath(study->htmlPath));
    EXPECT_NE(fileText(study->htmlPath).find(TrainingSamples::kZipChapterHeading),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(study->htmlPath).parent_path() /
                                        "style.css"));

    // Back on the download screen, the chapter is among the finished downloads.
    nav->popToViewController(nav->viewControllers().front(), false);
    home->selectPersonal();
    driver_.settle(1);
    ASSERT_TRUE(driver_.selectRow(more->moreTable, {0, 1}));
    driver_.settle(1);
    ASSERT_NE(top<DownloadManageViewController>(), nullptr);
    ASSERT_TRUE(driver_.tapText("已下载"));
    driver_.layout();
    EXPECT_TRUE(driver_.isTextVisible(TrainingSamples::kSalesCourseName));
    EXPECT_TRUE(driver_.isTextVisible(TrainingSamples::kZipChapterTitle));
}

namespace {

// How many of the middle bars' colours (cyan, green, magenta: what aspect fill keeps of the
// 4:3 video on the tall screen) the picture shows, and a sample of the ball's box (the middle of
// the bottom quarter, above the lower control bar).
int barColoursShown(const platform::graphics::Image& image) {
    bool cyan = false, green = false, magenta = false;
    for (int x = 0; x < image.pixelWidth(); x += 2) {
        const auto p = image.pixel(x, image.pixelHeight() / 3);
        cyan |= p.r < 60 && p.g > 200 && p.b > 200;
        green |= p.r < 60 && p.g > 200 && p.b < 60;
        magenta |= p.r > 200 && p.g < 60 && p.b > 200;
    }
    return int(cyan) + int(green) + int(magenta);
}

std::vector<std::uint32_t> ballBox(const platform::graphics::Image& image) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    std::vector<std::uint32_t> pixels;
    for (int y = h * 4 / 5; y < h - 60; y += 3)
        for (int x = w / 4; x < w * 3 / 4; x += 3) pixels.push_back(image.premultipliedARGB(x, y));
    return pixels;
}

}  // namespace

TEST_F(TrainingSandboxTest, TheVideoChapterDownloadsAndPlaysInTheMoviePlayer) {
    auto training = openTrainingHome();
    ASSERT_NE(training, nullptr);
    ASSERT_TRUE(tapPicture(*training, TrainingSamples::kSalesCourseID));
    driver_.settle(1);
    auto course = top<CourseDetailViewController>();
    ASSERT_NE(course, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return course->tableView->numberOfRowsInSection(1) == 2 && course->connDic.empty();
    }));
    driver_.layout();
    auto row = std::dynamic_pointer_cast<ChapterCell>(
        course->tableView->cellForRowAtIndexPath(platform::ui::NSIndexPath{1, 1}));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->chapterList()->chapterID(), TrainingSamples::kVideoChapterID);
    ASSERT_TRUE(driver_.selectRow(course->tableView, {1, 1}));
    ASSERT_TRUE(waitFor([&] {
        return row->transfer() &&
               row->transfer()->transferItem()->transferState() == TzFTPTransferStateFinished;
    }));
    platform::RunLoop::main().runUntilIdle();

    // A tap plays it: the pictures show the bars and the ball moves.
    ASSERT_TRUE(driver_.selectRow(course->tableView, {1, 1}));
    auto screen = std::dynamic_pointer_cast<tpvlib::DirectionMPMoviePlayerViewController>(
        course->presentedViewController());
    ASSERT_NE(screen, nullptr);
    auto player = screen->moviePlayer();
    EXPECT_EQ(player->scalingMode(), platform::ui::MPMovieScalingMode::AspectFill);
    driver_.settle(1);
    ASSERT_TRUE(
        platform::RunLoop::main().runUntil([&] { return player->currentPlaybackTime() > 0.3; }, 20))
        << player->errorMessage();
    driver_.layout();
    auto first = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(first);
    testing::ScreenShots::captureIfRequested("TrainingSandbox_VideoChapterPlays");
    EXPECT_EQ(barColoursShown(*first), 3);
    const double at = player->currentPlaybackTime();
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return player->currentPlaybackTime() > at + 0.5; }, 20));
    auto second = platform::ui::UIViewRenderer::renderScreen(1);
    EXPECT_NE(ballBox(*first), ballBox(*second));

    // Done: the course detail again, the pipeline gone.
    ASSERT_TRUE(driver_.tapText("完成"));
    driver_.settle(1);
    EXPECT_EQ(course->presentedViewController(), nullptr);
    EXPECT_EQ(top<CourseDetailViewController>(), course);
    EXPECT_FALSE(player->hasPipeline());
    EXPECT_TRUE(driver_.isTextVisible(TrainingSamples::kVideoChapterTitle));

    // The download screen's finished chapter plays too.
    nav->popToViewController(nav->viewControllers().front(), false);
    home->selectPersonal();
    driver_.settle(1);
    auto more = std::dynamic_pointer_cast<application::MoreViewController>(home->currentVC());
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(driver_.selectRow(more->moreTable, {0, 1}));
    driver_.settle(1);
    auto downloads = top<DownloadManageViewController>();
    ASSERT_NE(downloads, nullptr);
    ASSERT_TRUE(driver_.tapText("已下载"));
    driver_.layout();
    ASSERT_TRUE(driver_.tapText(TrainingSamples::kVideoChapterTitle));
    auto again = std::dynamic_pointer_cast<tpvlib::DirectionMPMoviePlayerViewController>(
        downloads->presentedViewController());
    ASSERT_NE(again, nullptr);
    driver_.settle(1);
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return again->moviePlayer()->picturesShown() > 2; }, 20))
        << again->moviePlayer()->errorMessage();
    EXPECT_EQ(barColoursShown(*platform::ui::UIViewRenderer::renderScreen(1)), 3);
    ASSERT_TRUE(driver_.tapText("完成"));
    driver_.settle(1);
    EXPECT_EQ(downloads->presentedViewController(), nullptr);
}

TEST_F(TrainingSandboxTest, TheBookPictureOpensTheRecommendedBooksFromTheSandbox) {
    auto training = openTrainingHome();
    ASSERT_NE(training, nullptr);
    ASSERT_TRUE(tapPicture(*training, 1));
    driver_.settle(1);
    auto books = top<BookCommendViewController>();
    ASSERT_NE(books, nullptr);
    // The first tab: the book's package from the FTP server, unpacked and shown.
    ASSERT_TRUE(waitFor([&] { return books->webview && books->webview->request().has_value(); }));
    ASSERT_TRUE(books->package);
    EXPECT_EQ(books->webview->request()->url(),
              TzFTPTransferItem::fileURLWithPath(books->package->htmlPath));
    EXPECT_NE(fileText(books->package->htmlPath).find("积极主动"), std::string::npos);
    // The second tab lists both books; the web-page book opens the sandbox's page.
    ASSERT_TRUE(driver_.tapText("更多推荐"));
    driver_.settle(1);
    driver_.layout();
    for (const char* text :
         {"高效能人士的七个习惯", "影响力", "推荐理由：理解说服背后的心理规律。"})
        EXPECT_TRUE(driver_.isTextVisible(text)) << text;
    ASSERT_TRUE(driver_.selectRow(books->tableView, {0, 1}));
    auto detail = top<BookCommendDetailViewController>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->url(), sandbox_->appServer().url("/books/b2.html"));
}
