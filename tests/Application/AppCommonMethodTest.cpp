// The shell's shared helpers: file names from server text that stay in their folder, chapter
// paths, ids and digests, list and chat time texts, image drawing and writing (with the real
// outcome), the image download, small views, device names, profiles, navigation and the
// update link that is never opened here.

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "AppTestEnvironment.h"
#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Model/UserProfileForms.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileDownload.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "testing/HttpStandInServer.h"
#include "testing/LogCapture.h"
#include "testing/Md5Vectors.h"
#include "testing/UiDriver.h"

namespace fs = std::filesystem;
using application::CommonMethod;
using platform::Value;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::ImageIO;
using platform::graphics::ImagePtr;
using platform::graphics::Rect;
using platform::graphics::Rgba8;

namespace {

class AppCommonMethodTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        platform::setLocalTimeZone("Asia/Shanghai");
        platform::ui::UIApplication::resetForTesting();
    }
    void TearDown() override {
        CommonMethod::setUpdateOpener(nullptr);
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        platform::ui::UIApplication::resetForTesting();
        platform::RunLoop::main().reset();
        AppTest::TearDown();
    }
    std::string documents() const { return (home_.root() / "Documents").string(); }
};

TEST_F(AppCommonMethodTest, FileNamesFromServerTextAreFlatAndStayInTheirFolder) {
    const std::string url = "http://img.test:8080/up/2013/pic.one.png";
    EXPECT_EQ(CommonMethod::convertURLToLocal(Value(url)),
              "http___img_test_8080_up_2013_pic_one_png");
    EXPECT_EQ(CommonMethod::convertURLToLocal(Value(url), "7"),
              "http___img_test_8080_up_2013_pic_one_png_7");
    EXPECT_EQ(CommonMethod::getLocalDownloadFileName(Value(url), "7"),
              documents() + "/image/http___img_test_8080_up_2013_pic_one_png_7");
    EXPECT_EQ(CommonMethod::getLocalDownloadFileName(Value(url)),
              documents() + "/download/http___img_test_8080_up_2013_pic_one_png");
    EXPECT_EQ(CommonMethod::getLocalDownloadFileName(Value::null(), "7"), std::nullopt);
    EXPECT_EQ(CommonMethod::getLocalDownloadFileName(Value(), "7"), std::nullopt);
    EXPECT_EQ(CommonMethod::convertURLToLocal(Value::null()), std::nullopt);

    // Ids from the server are flattened like the URL: no way out of the folder.
    for (const std::string& id : std::vector<std::string>{"../../../etc/passwd", "/abs", "a\\..\\b",
                                                          std::string("x\0y", 3)}) {
        std::optional<std::string> path = CommonMethod::getLocalDownloadFileName(Value(url), id);
        ASSERT_TRUE(path) << id;
        EXPECT_EQ(fs::path(*path).parent_path(), fs::path(documents()) / "image") << id;
        EXPECT_EQ(path->find('\0'), std::string::npos);
    }

    // Long names are capped at the file system's limit, keep the id at their end and stay apart.
    std::string longA = "http://img.test/" + std::string(600, 'a') + "/1.png";
    std::string longB = "http://img.test/" + std::string(600, 'a') + "/2.png";
    std::string nameA = *CommonMethod::convertURLToLocal(Value(longA), "42");
    std::string nameB = *CommonMethod::convertURLToLocal(Value(longB), "42");
    EXPECT_LE(nameA.size(), 240u);
    EXPECT_TRUE(platform::strings::hasSuffix(nameA, "_1_png_42"));
    EXPECT_NE(nameA, nameB);
    std::string pathA = *CommonMethod::getLocalDownloadFileName(Value(longA), "42");
    fs::create_directories(fs::path(pathA).parent_path());
    EXPECT_TRUE(ImageIO::writeFile(pathA, platform::Bytes{1, 2, 3})) << "a name the disk takes";
}

TEST_F(AppCommonMethodTest, AFileIsFoundOnlyWhileThereIsADocumentsFolder) {
    const fs::path file = fs::path(documents()) / "kept.txt";
    std::ofstream(file) << "x";
    struct Case {
        const char* name;
        std::string path;
        bool found;
        const char* logged;
    } cases[] = {
        {"a file", file.string(), true, "File is found"},
        {"a folder", documents(), true, "File is found"},
        {"nothing there", documents() + "/missing", false, "File is not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LogCapture log;
        EXPECT_EQ(CommonMethod::isExist(c.path), c.found);
        EXPECT_EQ(log.count(c.logged), 1u);
    }
    // Without the Documents folder nothing is looked for.
    fs::remove_all(documents());
    testing::LogCapture log;
    EXPECT_FALSE(CommonMethod::isExist("/"));
    EXPECT_EQ(log.count("Documents directory not found!"), 1u);
    EXPECT_EQ(log.count("File is"), 0u);
    fs::create_directories(documents());
}

TEST_F(AppCommonMethodTest, ChapterPaths) {
    std::string training = documents() + "/download/training";
    EXPECT_EQ(CommonMethod::getChapterFilePath("http://v.test/c/Intro.MP4", 12),
              training + "/http___v_test_c_Intro_MP4_12.mp4");
    EXPECT_EQ(CommonMethod::getChapterFilePath("ftp://f.test/c/lesson.zip", 3),
              training + "/ftp___f_test_c_lesson_zip_3");
    EXPECT_EQ(CommonMethod::getChapterZipFilePath("ftp://f.test/root\\course\\ch1.zip"),
              training + "/ch1.zip");
    EXPECT_EQ(CommonMethod::getChapterZipFilePath("ftp://f.test/a/b.zip"), training + "/b.zip");
    EXPECT_EQ(CommonMethod::getChapterZipFilePath("ftp://f.test/a/.."), std::nullopt);
    EXPECT_EQ(CommonMethod::getChapterZipFilePath("ftp://f.test/a\\.."), std::nullopt);
    EXPECT_EQ(CommonMethod::getChapterZipFilePath("ftp://f.test/a\\"), std::nullopt);
}

TEST_F(AppCommonMethodTest, IdsDigestsTablesAndNullValues) {
    EXPECT_EQ(CommonMethod::tableNames(),
              (std::vector<std::string>{
                  "aloneMarketing", "bookList", "businessCategoryInfo", "businessDetailImages",
                  "businessDetailInfo", "chapterListInfo", "chats", "circleMarketingApply",
                  "circleMarketingImage", "circleMarketingInfo", "commonTable",
                  "communicateGroupList", "courseInfo", "courseListInfo", "images", "infoList",
                  "infoScrollWallImages", "orderList"}));
    std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    EXPECT_TRUE(std::regex_match(CommonMethod::GetUUID(), uuid));
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        std::string id = CommonMethod::messageIdFromUUID();
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 50u);
    for (const auto& [text, digest] : testing_support::kMd5Vectors) {
        EXPECT_EQ(CommonMethod::hashStringAsMD5(text), digest) << text;
    }
    EXPECT_TRUE(CommonMethod::isNull(Value::null()).isAbsent());
    EXPECT_TRUE(CommonMethod::isNull(Value("<null>")).isAbsent());
    EXPECT_EQ(CommonMethod::isNull(Value("null")), Value("null"));
    EXPECT_EQ(CommonMethod::isNull(Value(0)), Value(0));
}

TEST_F(AppCommonMethodTest, ListAndChatTimeTexts) {
    platform::Clock::setManual(kNow);
    struct Case {
        double offset;  // seconds from now
        const char* list;
    } cases[] = {
        {+600, "10分钟后"},
        {+3 * 3600, "3小时后"},
        {+2 * 86400, "2天后"},
        {+(23 * 3600 + 59 * 60), "24小时后"},
        {0, "09:41"},
        {-3600, "08:41"},
        {-9 * 3600 - 41 * 60 - 6, "00:00"},  // just after midnight: still today
        {-10 * 3600, "昨天"},
        {-33 * 3600, "昨天"},
        {-34 * 3600, "12-06"},
        {-30 * 86400, "11-08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommonMethod::getFormatedTime(kNow + c.offset), c.list) << c.offset;
    EXPECT_EQ(CommonMethod::getChatFormatedTime(kNow - 30 * 86400), "11/08 09:41");
    EXPECT_EQ(CommonMethod::getChatFormatedTime(kNow), "12/08 09:41");
    EXPECT_EQ(CommonMethod::getChatFormatedTime(kNow + 600), "10分钟后");

    EXPECT_EQ(CommonMethod::convertLongTimeToString(kNow + 0.25), "2013-12-08 09:41:07.250");
    EXPECT_EQ(CommonMethod::stringForNow(), "2013-12-08 09:41:07.000");
    EXPECT_EQ(CommonMethod::convertLongTimeToCircleMarketingString(kNow), "2013-12-08");
    EXPECT_EQ(CommonMethod::getShortTime1(kNow), "12-08 09:41:07");
    EXPECT_EQ(CommonMethod::getDateFromNow(3), "2013-12-11");
    EXPECT_EQ(CommonMethod::getDateFromNow(-8), "2013-11-30");
    EXPECT_EQ(CommonMethod::getCurrentTimeSince1970(), kNow);
}

TEST_F(AppCommonMethodTest, DrawnImagesByPixels) {
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
    ImagePtr dot = CommonMethod::createImageWithColor(red);
    EXPECT_EQ(dot->pixelWidth(), 1);
    EXPECT_EQ(dot->pixel(0, 0), (Rgba8{255, 0, 0, 255}));

    // The rectangle at its own origin in a canvas of its size: only the overlap is filled.
    ImagePtr part = CommonMethod::createImageWithColor(red, Rect(10, 10, 20, 20));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->pixelWidth(), 20);
    EXPECT_EQ(part->pixel(15, 15), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(part->pixel(5, 5).a, 0);

    ImagePtr redSquare = Image::filled(red, 10, 10), blueSquare = Image::filled(blue, 10, 10);
    ImagePtr masked = CommonMethod::drawImageToRect(redSquare, Rect(5, 0, 10, 10), blueSquare,
                                                    Rect(0, 0, 10, 10), Rect(0, 0, 20, 10));
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->pixel(2, 5), (Rgba8{0, 0, 255, 255})) << "mask only";
    EXPECT_EQ(masked->pixel(7, 5), (Rgba8{255, 0, 0, 255})) << "image over the mask";
    EXPECT_EQ(masked->pixel(17, 5).a, 0) << "nothing drawn";
    ImagePtr placed = CommonMethod::drawImageToRect(redSquare, Rect(0, 0, 5, 5));
    EXPECT_EQ(placed->pixelWidth(), 5);
    EXPECT_EQ(placed->pixel(2, 2), (Rgba8{255, 0, 0, 255}));

    std::vector<std::uint32_t> px(40 * 20);
    for (int i = 0; i < 40 * 20; ++i) px[i] = 0xff000000u | std::uint32_t(i % 40) << 16;
    ImagePtr strip = Image::create(40, 20, px, 2.0);
    ImagePtr region = CommonMethod::regionImage(strip, Rect(10, 5, 8, 4));
    ASSERT_TRUE(region);
    EXPECT_EQ(region->pixelWidth(), 8);
    EXPECT_EQ(region->pixel(0, 0).r, 10);
    EXPECT_EQ(region->scale(), 1.0);
    ImagePtr scaled = CommonMethod::scaleImage(strip, 1.5);  // 20 x 10 points
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->pixelWidth(), 30);
    EXPECT_EQ(scaled->pixelHeight(), 15);
    EXPECT_EQ(CommonMethod::getAppIcon(), std::nullopt);
}

TEST_F(AppCommonMethodTest, WritingAnImageReportsTheRealOutcome) {
    ImagePtr image = Image::filled(Color(0, 1, 0, 1), 8, 8);
    std::string folder = documents() + "/image";
    fs::create_directories(folder);
    auto sniffFile = [](const std::string& path) {
        auto bytes = platform::readWholeFile(path);
        return bytes ? ImageIO::sniff(*bytes) : platform::graphics::ImageFormat::Unknown;
    };
    EXPECT_TRUE(CommonMethod::writeImage(image, folder + "/a.png"));
    EXPECT_EQ(sniffFile(folder + "/a.png"), platform::graphics::ImageFormat::PNG);
    EXPECT_TRUE(CommonMethod::writeImage(image, folder + "/b.PNG"));
    EXPECT_EQ(sniffFile(folder + "/b.PNG"), platform::graphics::ImageFormat::JPEG);
    EXPECT_TRUE(CommonMethod::writeImage(image, folder + "/c"));
    EXPECT_EQ(sniffFile(folder + "/c"), platform::graphics::ImageFormat::JPEG);
    EXPECT_FALSE(CommonMethod::writeImage(image, ""));
    EXPECT_FALSE(CommonMethod::writeImage(nullptr, folder + "/d.png"));
    EXPECT_FALSE(fs::exists(folder + "/d.png"));
    // A folder that does not exist: the write fails, and says so.
    EXPECT_FALSE(CommonMethod::writeImage(image, folder + "/missing/e.png"));

    std::vector<std::pair<std::string, bool>> done;
    CommonMethod::writeImage(image, folder + "/f.png",
                             [&](bool ok) { done.emplace_back("f", ok); });
    CommonMethod::writeImage(image, folder + "/missing/g.jpg",
                             [&](bool ok) { done.emplace_back("g", ok); });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return done.size() == 2; }));
    std::sort(done.begin(), done.end());
    EXPECT_EQ(done, (std::vector<std::pair<std::string, bool>>{{"f", true}, {"g", false}}));
    EXPECT_EQ(sniffFile(folder + "/f.png"), platform::graphics::ImageFormat::JPEG)
        << "the background write always makes a JPEG";
}

class DownloadRecorder : public platform::FileDownloadDelegate {
  public:
    void requestFinished(platform::FileDownload&) override { outcome = "finished"; }
    void requestFailed(platform::FileDownload&, const std::string& why) override {
        outcome = "failed " + why;
    }
    std::string outcome;
};

TEST_F(AppCommonMethodTest, ImagesAreDownloadedOnlyWhenNotThereYet) {
    testing::HttpStandInServer server;
    ImagePtr image = Image::filled(Color(0, 0, 1, 1), 6, 6);
    std::optional<platform::Bytes> png = ImageIO::encodePNG(*image);
    server.route("GET", "/up/a%20b.png",
                 testing::HttpStandInServer::Reply::text(std::string(png->begin(), png->end()), 200,
                                                         "image/png"));
    std::string url = server.url("/up/a b.png");
    std::string local = *CommonMethod::getLocalDownloadFileName(Value(url), "5");
    fs::create_directories(fs::path(local).parent_path());

    auto recorder = std::make_shared<DownloadRecorder>();
    int finishedCalls = 0;
    auto download = CommonMethod::loadImageWithURL(url, recorder, local, [&] { ++finishedCalls; });
    ASSERT_TRUE(download);
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !recorder->outcome.empty(); }));
    EXPECT_EQ(recorder->outcome, "finished");
    EXPECT_EQ(finishedCalls, 0);
    ImagePtr back = ImageIO::decodeFile(local);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 6);

    EXPECT_EQ(CommonMethod::loadImageWithURL(url, recorder, local, [&] { ++finishedCalls; }),
              nullptr);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(AppCommonMethodTest, SmallViewFactories) {
    int taps = 0;
    auto owner = std::make_shared<int>(0);
    auto button = CommonMethod::addButton(owner, Rect(1, 2, 100, 40), "发送",
                                          [&](platform::ui::UIControl&) { ++taps; });
    EXPECT_EQ(button->frame(), Rect(1, 2, 100, 40));
    EXPECT_EQ(button->titleForState(platform::ui::UIControlStateNormal), "发送");
    button->sendActionsForControlEvents(platform::ui::UIControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);

    auto field = CommonMethod::addTextField({}, Rect(0, 0, 200, 44), {}, "请输入");
    EXPECT_EQ(field->placeholder(), "请输入");
    EXPECT_EQ(field->font().pointSize(), 26);
    EXPECT_EQ(field->layer().cornerRadius(), 3.0);
    ASSERT_TRUE(field->background());
    EXPECT_EQ(field->background()->pixel(0, 0).a, 255);

    auto label = CommonMethod::addLabel(Rect(0, 0, 50, 20), "名称",
                                        platform::graphics::Font::systemFont(14));
    EXPECT_EQ(label->text(), "名称");
    EXPECT_EQ(label->font().pointSize(), 14);

    // The recogniser fires its action on a tap, for as long as its target lives.
    auto window = platform::ui::UIWindow::create(Rect(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto view = platform::ui::UIView::create(Rect(0, 0, 10, 10));
    window->addSubview(view);
    int viewTaps = 0;
    const platform::ui::UIGestureRecognizer* sender = nullptr;
    CommonMethod::viewAddGuestureRecognizer(view, owner,
                                            [&](platform::ui::UIGestureRecognizer& recogniser) {
                                                ++viewTaps;
                                                sender = &recogniser;
                                            });
    ASSERT_EQ(view->gestureRecognizers().size(), 1u);
    testing::UiDriver driver;
    EXPECT_EQ(driver.tap(view), view);
    EXPECT_EQ(viewTaps, 1);
    EXPECT_EQ(sender, view->gestureRecognizers().front().get());
    owner.reset();
    driver.tap(view);
    EXPECT_EQ(viewTaps, 1);
    view->removeFromSuperview();

    auto font = platform::graphics::Font::systemFont(14);
    EXPECT_EQ(CommonMethod::sizeWithText(std::nullopt, font), (platform::graphics::Size{}));
    auto one = CommonMethod::sizeWithText(std::string("ab"), font);
    auto two = CommonMethod::sizeWithText(std::string("abab"), font);
    EXPECT_GT(one.width, 0);
    EXPECT_NEAR(two.width, 2 * one.width, 1);
    // No width limit: a long text stays on one line.
    auto many =
        CommonMethod::sizeWithText(std::string(400, 'a') + " " + std::string(400, 'b'), font);
    EXPECT_EQ(many.height, one.height);
    EXPECT_GT(many.width, 100 * one.width);

    Value list = *Value::fromJSON(R"([{"n":3,"s":"b"},{"n":10,"s":"a"},{"n":1,"s":"c"}])");
    CommonMethod::sortArray(list, "n", true);
    EXPECT_EQ(list[0]["n"], Value(1));
    EXPECT_EQ(list[2]["n"], Value(10));
    CommonMethod::sortArray(list, "s", false);
    EXPECT_EQ(list[0]["s"], Value("c"));
    EXPECT_EQ(list[2]["s"], Value("a"));
}

TEST_F(AppCommonMethodTest, DeviceNamesAndSystemVersions) {
    testing::LogCapture log;
    struct Case {
        const char* machine;
        const char* name;
    } cases[] = {{"iPhone4,1", "iPhone 4S"},
                 {"iPhone3,2", "Verizon iPhone 4"},
                 {"iPod4,1", "iPod Touch 4G"},
                 {"x86_64", "Simulator"},
                 {"iPhone6,1", "iPhone6,1"}};
    for (const Case& c : cases) {
        platform::Device::setProfile(Value::dictionary({{"machine", c.machine}}));
        EXPECT_EQ(CommonMethod::deviceString(), c.name);
    }
    EXPECT_EQ(log.count("NOTE: Unknown device type: iPhone6,1"), 1u);
    platform::Device::setProfile(Value::dictionary({{"systemVersion", "6.1.3"}}));
    EXPECT_FALSE(CommonMethod::is7System());
    EXPECT_TRUE(CommonMethod::is6System());
    platform::Device::setProfile(Value::dictionary({{"systemVersion", "7.0"}}));
    EXPECT_TRUE(CommonMethod::is7System());
}

TEST_F(AppCommonMethodTest, ProfilesFromAUserList) {
    Value list = *Value::fromJSON(R"([
        {"userID": 5, "isFriend": 1, "initial": "Z", "propertyGroup": []},
        {"userID": "9", "isFriend": null, "initial": null}
    ])");
    auto profiles = CommonMethod::userProfilesFromUserList(list);
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].userID(), 5);
    EXPECT_EQ(profiles[0].firstChar(), "Z");
    EXPECT_EQ(profiles[1].userID(), 9);
    EXPECT_EQ(profiles[1].isFriend(), 0);
    EXPECT_FALSE(profiles[1].firstChar());
    EXPECT_TRUE(CommonMethod::userProfilesFromUserList(Value::array()).empty());
    EXPECT_EQ(CommonMethod::userProfileFromMemberList(profiles, 9)->userID(), 9);
    EXPECT_FALSE(CommonMethod::userProfileFromMemberList(profiles, 4));
    EXPECT_FALSE(CommonMethod::userProfileFromMemberList({}, 9));

    // The stored profiles: none before a list exists.
    auto manager = application::UserDataManager::defaultManager();
    manager->setUserProfiles(nullptr);
    EXPECT_EQ(CommonMethod::userProfileWithUserID(9), nullptr);
    EXPECT_FALSE(CommonMethod::userBaseInfoWithUserID(5));
    EXPECT_TRUE(CommonMethod::userProfilesFromUserListWithUserInfo({9}).empty());
    auto stored = std::make_shared<application::UserDataManager::ProfileList>();
    for (const auto& p : profiles) stored->push_back(std::make_shared<application::UserProfile>(p));
    manager->setUserProfiles(stored);
    EXPECT_EQ(CommonMethod::userProfileWithUserID(9), stored->at(1));
    EXPECT_EQ(CommonMethod::userProfileWithUserID(4), nullptr);
    // The contact record of a stored profile, as made from the profile itself.
    auto record = CommonMethod::userBaseInfoWithUserID(5);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->userID, 5);
    EXPECT_EQ(record->isFriend, 1);
    EXPECT_EQ(record->firstChar, std::optional<std::string>("Z"));
    EXPECT_FALSE(CommonMethod::userBaseInfoWithUserID(4));
    auto matches = CommonMethod::userProfilesFromUserListWithUserInfo({9, 5, 9, 4});
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0], stored->at(0));
    EXPECT_EQ(matches[1], stored->at(1));
    EXPECT_EQ(matches[2], stored->at(1));
    manager->setUserProfiles(nullptr);
}

TEST_F(AppCommonMethodTest, ScreensArePushedOnTheRootScreensNavigation) {
    auto root = platform::ui::UIViewController::create();
    auto navigation = platform::ui::UINavigationController::create(root);
    CommonMethod::getInstance().setNavigationRootViewController(root);
    EXPECT_EQ(CommonMethod::getNavigationController(), navigation);

    root->view()->setHidden(true);
    auto next = platform::ui::UIViewController::create();
    CommonMethod::pushViewController(next, false);
    EXPECT_EQ(navigation->topViewController(), next);
    EXPECT_FALSE(root->view()->isHidden());

    CommonMethod::popViewController();
    platform::RunLoop::main().runUntil([&] { return navigation->topViewController() == root; });
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_TRUE(root->view()->isHidden());

    // The root is not owned: once gone, pushes do nothing.
    CommonMethod::getInstance().setNavigationRootViewController(nullptr);
    CommonMethod::pushViewController(next, false);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(AppCommonMethodTest, UpdateLinksAreHandedToTheOpenerNeverRun) {
    std::vector<std::string> opened;
    CommonMethod::setUpdateOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::string install = "itms-services://?action=download-manifest&url=https://x.test/m";
    CommonMethod::update(install);
    CommonMethod::update(std::string("http://x.test/app.ipa"));
    CommonMethod::update(std::string("itms://x"));
    CommonMethod::update(std::string(""));
    CommonMethod::update(std::nullopt);
    EXPECT_EQ(opened, std::vector<std::string>{install});

    // By default the link only reaches the platform's opener, which records it.
    testing::LogCapture log;
    CommonMethod::setUpdateOpener(nullptr);
    CommonMethod::update(install);
    auto& app = platform::ui::UIApplication::sharedApplication();
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{install});
    EXPECT_EQ(log.count("Failed to open url:"), 0u);
    // A platform that takes no install links: the refusal is logged.
    app.setOpenableSchemes({"http"});
    CommonMethod::update(install);
    EXPECT_EQ(app.openedURLs().size(), 2u);
    EXPECT_EQ(log.count("Failed to open url:" + install), 1u);
}

}  // namespace
