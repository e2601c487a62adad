// The shell's base cells and the empty-list placeholder: label shadows that follow highlight
// and selection; the configurable row's title widths, lone-title centring, badge and content
// placement; the vertical info row with its badge pill, shadow and dashed bottom line drawn on
// a real bitmap; a row that loads its picture from the stand-in server through the shared image
// cache (reuse, late answers, popping the screen) and runs its own request; the placeholder's
// layout; the More row's dots; one list screen written to a PNG.
// Layout numbers come from the deterministic measurer (ASCII half the point size wide, lines
// 1.25 x the size, rounded up to whole points).

#include <filesystem>

#include "AppTestEnvironment.h"
#include "Application/Block/FrameworkElements/List/BaseUITableViewCell.h"
#include "Application/Block/FrameworkElements/List/ConfigurableTextCell.h"
#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"
#include "Application/Block/FrameworkElements/List/EmptyMessageView.h"
#include "Application/Block/FrameworkElements/List/MoreCell.h"
#include "Application/Block/FrameworkElements/List/VerticalLayoutItemInfoCell.h"
#include "Application/Block/FrameworkElements/List/WithTitleImageCell.h"
#include "TestWindowDelegate.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageIO.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/FixedTextMeasurer.h"
#include "testing/HttpStandInServer.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"
#include "testing/UiDriver.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/UIElements/TpvPullRefreshTableHeaderView.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/Image/TpvImageCache.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::ImageIO;
using Server = testing::HttpStandInServer;
using Reply = Server::Reply;

namespace {

// A row that shows the picture it waits for and counts the ones it no longer waits for.
class PictureCell : public BaseUITableViewCell {
  public:
    using BaseUITableViewCell::BaseUITableViewCell;
    // A picture that arrives later from the network and one the cache already holds both end in
    // show(), so the same URL check guards both routes and a row that has moved on keeps what it
    // has.
    void imageFetchDone(const platform::graphics::ImagePtr& image,
                        const std::string& url) override {
        show(image, url);
    }
    // The count goes up before the URL check, so fromCache counts cache answers whether or not the
    // row accepts the picture. A test can therefore tell which route delivered it.
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override {
        ++fromCache;
        show(image, url);
    }
    // The text has to be in connectionErrorMsg before the base method runs, as the base is the
    // last to handle the failure. It is filled in only when connectionMessageIsEmpty says the
    // error brings no message of its own.
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t type) override {
        ++failures;
        if (connectionMessageIsEmpty(error))
            connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
        BaseUITableViewCell::connectFailed(error, url, type);
    }
    // The reply is copied into body as plain text, so a test can wait for an exact answer such as
    // "fine". The base method still gets the untouched bytes afterwards.
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t type) override {
        body.assign(data.begin(), data.end());
        BaseUITableViewCell::connectDone(data, url, type);
    }

    // Null until the first accepted picture, which is what the tests wait on. It is always set
    // together with shownUrl.
    platform::graphics::ImagePtr shown;
    std::string shownUrl;
    std::string body;
    // Tallies of pictures refused by show(), pictures delivered from the cache, and failed
    // requests.
    int ignored = 0, fromCache = 0, failures = 0;

  private:
    // The row may have been given another URL since it asked. On a mismatch both shown and
    // shownUrl stay as they were, so the pair still describes the last accepted picture.
    void show(const platform::graphics::ImagePtr& image, const std::string& url) {
        if (!currentUrlMatchCell(url)) {
            ++ignored;
            return;
        }
        shown = image;
        shownUrl = url;
    }
};

// Makes a 4 x 4 single-colour PNG for the server to send. The string is built from a byte range
// rather than a C string, so zero bytes inside the PNG do not cut it short.
std::string colourPng(const Color& color) {
    auto bytes = *ImageIO::encodePNG(*Image::filled(color, 4, 4));
    return std::string(bytes.begin(), bytes.end());
}

// Fixture that gives each test a fresh window, server and object context, and puts the
// process-wide state (clock, run loop, application, language, measurer, image manager, database)
// into a known condition before the test and back again after it.
class AppBaseCellsTest : public AppTest {
  protected:
    // The base set-up comes first, and the delegate is installed with its window before that
    // window becomes key. The singletons are reset here as well as in TearDown, so a test does not
    // depend on how the one before it ended.
    void SetUp() override {
        AppTest::SetUp();
        // Time starts from a fixed instant instead of the machine's clock, so anything a test
        // derives from the date does not change from run to run.
        platform::Clock::setManual(1386466867.0);
        loop().reset();
        UIApplication::resetForTesting();
        tpvlib::TpvUIUtils::resetForTesting();
        // The tests compare English texts such as "Nothing here yet.", so the language must not
        // come from the machine.
        tpvlib::TpvCommonUtils::setLanguage("en");
        // The expected frames below are worked out from this measurer's widths and heights; with
        // real fonts they would depend on the fonts installed.
        platform::graphics::TextMeasurer::setCurrent(
            std::make_shared<testing::FixedTextMeasurer>());
        delegate_ = std::make_shared<TestWindowDelegate>();
        delegate_->window_ = UIWindow::create(Rect(0, 0, 320, 480));
        UIApplication::sharedApplication().setDelegate(delegate_);
        delegate_->window_->makeKeyAndVisible();
        // A picture left in the cache by an earlier test would be delivered without a request and
        // spoil the checks on fromCache and on pending URLs.
        tpvlib::TpvImageManager::instance().resetForTesting();
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
    }
    // Undoes SetUp, with the base class last because the steps before it still work inside the
    // environment it set up.
    void TearDown() override {
        // Some tests end with a reply still held by the server, for example /d.png in the picture
        // test. Those are let go before the image manager and the run loop are reset.
        server.releaseStalled();
        tpvlib::TpvImageManager::instance().resetForTesting();
        tpvlib::TpvDBConnection::closeDB();
        platform::graphics::TextMeasurer::setCurrent(nullptr);
        tpvlib::TpvUIUtils::resetForTesting();
        UIApplication::resetForTesting();
        loop().reset();
        tpvlib::TpvCommonUtils::clearLanguageBundle();
        AppTest::TearDown();
    }
    // Network answers reach the cells while this loop is being run, so a test has to pump it with
    // runUntil before it looks for a result.
    platform::RunLoop& loop() { return platform::RunLoop::main(); }
    const std::shared_ptr<UIWindow>& window() const { return delegate_->window_; }

    // A feature screen pushed on the app's navigation controller, the cells' screen.
    std::shared_ptr<tpvlib::TpvRootViewController> pushScreen() {
        // Two controllers are needed: home is the root, and the returned screen lies on top of it,
        // so a test can pop the screen. The push is not animated, which puts the screen in place
        // by the time this returns. The members home and nav keep the stack alive for the length
        // of the test.
        home = std::make_shared<tpvlib::TpvRootViewController>(moc);
        nav = tpvlib::TpvNavigationController::initWithRootViewController(home);
        window()->setRootViewController(nav);
        auto screen = std::make_shared<tpvlib::TpvRootViewController>(moc);
        nav->pushViewController(screen, false);
        return screen;
    }

    // Requests are kept so that tests can compare server.requests().size() before and after a step
    // and show that nothing was asked.
    Server server{Server::kKeepRequests};
    // Created with the fixture object, so it already exists when SetUp runs; GoogleTest builds a
    // new fixture for each test.
    std::shared_ptr<platform::ManagedObjectContext> moc = platform::ManagedObjectContext::create();
    std::shared_ptr<tpvlib::TpvRootViewController> home;
    std::shared_ptr<tpvlib::TpvNavigationController> nav;
    std::shared_ptr<TestWindowDelegate> delegate_;
    testing::UiDriver ui;
};

// The cell remembers its labels in labelsContainer and switches their shadows together. The badge
// has no shadow in the normal state, so leaving the highlight must bring back each label's own
// state and not simply turn white shadows on everywhere.
TEST_F(AppBaseCellsTest, LabelShadowsFollowHighlightAndSelection) {
    auto cell = BaseTextBoardCell::make<ConfigurableTextCell>();
    // initLabel registers the label with the cell but does not put it in the view tree; placing it
    // is left to the caller. It joins the title, badge and content as the fourth entry.
    auto extra = cell->initLabel(Rect(0, 0, 10, 10), UIColor::black(), UIColor::whiteColor());
    EXPECT_EQ(extra->superview(), nullptr);
    ASSERT_EQ(cell->labelsContainer().size(), 4u);
    EXPECT_EQ(cell->labelsContainer().back(), extra);

    // Gives one flag per label in container order, true only for a white shadow. A label with no
    // shadow colour and one with another colour both read as false.
    auto shadows = [&] {
        std::vector<bool> out;
        for (const auto& l : cell->labelsContainer())
            out.push_back(l->shadowColor() == std::optional<UIColor>(UIColor::whiteColor()));
        return out;
    };
    // Title, badge (made shadow-less), content, extra.
    const std::vector<bool> normal{true, false, true, true}, lit{false, false, false, false};
    cell->setHighlighted(true);
    EXPECT_EQ(shadows(), lit);
    cell->setHighlighted(false);
    EXPECT_EQ(shadows(), normal);
    // Selection is tried separately from highlight, once with the animated form and once with the
    // default, and has to end in the same two patterns.
    cell->setSelected(true, true);
    EXPECT_EQ(shadows(), lit);
    EXPECT_TRUE(cell->isSelected());
    cell->setSelected(false);
    EXPECT_EQ(shadows(), normal);
}

// The room for the title depends on three things: the table's style, whether the row is clickable
// and so has an arrow, and whether it leaves space for a picture. The table of cases goes through
// the eight combinations.
TEST_F(AppBaseCellsTest, ConfigurableTitleIsMeasuredInTheWidthOfItsKind) {
    // One long word breaks between characters: bold 14 is 7 points a character, so the title
    // is as wide as the whole characters that fit the limit.
    const std::string title(80, 'x');
    auto grouped = std::make_shared<UITableView>(Rect(0, 0, 320, 400), UITableViewStyle::Grouped);
    auto plain = std::make_shared<UITableView>(Rect(0, 0, 320, 400), UITableViewStyle::Plain);
    // The limit is the width offered to the title, not the width it ends up with. For 216, 216 / 7
    // is 30.86, so 30 characters fit and the title is 210 wide; 266 is exactly 38 characters and
    // is used in full.
    struct Case {
        bool clickable, grouped, image;
        double limit;
    } cases[] = {{true, true, false, 216},   {true, false, false, 266}, {false, true, false, 270},
                 {false, false, false, 300}, {true, true, true, 232},   {true, false, true, 232},
                 {false, true, true, 236},   {false, false, true, 246}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        auto cell = BaseTextBoardCell::make<WithTitleImageCell>();
        // The cell must learn its table before it is drawn, because the style changes the limit: a
        // clickable row without a picture gets 216 in a grouped table and 266 in a plain one.
        cell->prepareForTableView(c.grouped ? *grouped : *plain, NSIndexPath{0, 0});
        EXPECT_EQ(cell->isGrouped(), c.grouped);
        cell->drawCellWithTitle(title, "", "body", 0, 100, c.clickable, c.image);
        Rect f = cell->titleLabel()->frame();
        EXPECT_EQ(f.size.width, std::floor(c.limit / 7) * 7);
        // A row with a picture starts its title 34 points further right, even though no picture is
        // handed over here; the flag alone reserves the space.
        EXPECT_EQ(f.origin.x, c.image ? 44 : 10);
        EXPECT_EQ(cell->accessoryType(), c.clickable
                                             ? UITableViewCellAccessoryType::DisclosureIndicator
                                             : UITableViewCellAccessoryType::None);
        EXPECT_EQ(cell->selectionStyle(), c.clickable ? UITableViewCellSelectionStyle::Blue
                                                      : UITableViewCellSelectionStyle::None);
    }
}

// One cell is drawn again and again with different content and system versions, as a reused row
// would be, so each step also checks that nothing from the previous drawing remains.
TEST_F(AppBaseCellsTest, ConfigurableRowPlacesTitleBadgeAndContent) {
    // The badge position depends on the system version, so the profile is set before drawing. It
    // is read at each drawing: the same cell moves its badge after the change to 6.1 further down.
    platform::Device::setProfile(Value::dictionary({{"systemVersion", "7.0.4"}}));
    auto cell = BaseTextBoardCell::make<ConfigurableTextCell>();
    // A lone title (18 high) sits (60 - 18) / 2 - 5 from the top.
    cell->drawCommonCellWithTitle("Title", "", "", 0, 60, true);
    // With the measurer's numbers, five characters at 7 points make 35, the height 14 x 1.25 =
    // 17.5 rounds up to 18, and (60 - 18) / 2 - 5 gives 16.
    EXPECT_EQ(cell->titleLabel()->frame(), Rect(10, 16, 35, 18));
    EXPECT_TRUE(cell->subTitleLabel()->isHidden());
    EXPECT_TRUE(cell->contentLabel()->isHidden());

    // Badge "abcde" (bold 12: 30 x 15) at the right, level with the title.
    cell->drawCommonCellWithTitle("Title", "abcde", "", 0, 60, true);
    EXPECT_FALSE(cell->subTitleLabel()->isHidden());
    EXPECT_EQ(cell->subTitleLabel()->text(), "abcde");
    // The badge is its text plus 20 across and 4 down, so 30 x 15 becomes 50 x 19. The 1.5 is half
    // the difference between the title's 18 and the text's 15, which centres one on the other; the
    // result is x 230, y 12.5.
    EXPECT_EQ(cell->subTitleLabel()->frame(), Rect(290 - 50 - 10, 10 + 1.5 + 1, 50, 19));
    EXPECT_EQ(cell->subTitleLabel()->layer().cornerRadius(), 4);
    // With a badge beside it the title no longer counts as alone, so it goes from 16 back to the
    // normal top margin of 10.
    EXPECT_EQ(cell->titleLabel()->frame().origin.y, 10);

    // Below 7 the badge sits further left and higher.
    platform::Device::setProfile(Value::dictionary({{"systemVersion", "6.1"}}));
    cell->drawCommonCellWithTitle("Title", "abcde", "", 0, 60, true);
    EXPECT_EQ(cell->subTitleLabel()->frame(), Rect(280 - 50 - 10, 10 + 1.5 - 3, 50, 19));

    // Reused with content and no badge: no badge; the content is cut to the row height
    // (bold 13: 16.25-point lines, three fit in 60).
    std::string longText;
    // The text is 200 characters, about 1300 points at 6.5 each, so it needs at least five lines
    // in a width of 300 and has to be cut.
    for (int i = 0; i < 40; ++i) longText += "word ";
    cell->drawCommonCellWithTitle("Title", "", longText, 0, 60, false);
    EXPECT_TRUE(cell->subTitleLabel()->isHidden());
    EXPECT_FALSE(cell->contentLabel()->isHidden());
    Rect content = cell->contentLabel()->frame();
    // The content starts 5 points below the title: 10 + 18 + 5 = 33. Three lines of 16.25 make
    // 48.75, rounded up to the 49 checked next.
    EXPECT_EQ(content.origin, (Point{10, 33}));
    EXPECT_EQ(content.size.height, 49);
    EXPECT_LE(content.size.width, 300);
}

// drawHeaderCellWithTitle sets a gradient that drawCommonCellWithTitle does not clear. A cell that
// has once been a header therefore keeps that background when it is drawn as an ordinary row.
TEST_F(AppBaseCellsTest, HeaderLookStaysWhenTheCellIsReused) {
    auto cell = BaseTextBoardCell::make<ConfigurableTextCell>();
    EXPECT_FALSE(cell->gradientStartColor().has_value());
    cell->drawHeaderCellWithTitle("Section", "", "", 30);
    EXPECT_EQ(cell->titleLabel()->font(), tpvlib::TpvCommonUtils::boldFontWithSize(13));
    EXPECT_EQ(cell->titleLabel()->textColor(), UIColor::fromRGB8(98, 87, 87));
    EXPECT_EQ(cell->gradientStartColor(), UIColor::fromRGB8(246, 244, 241));
    EXPECT_EQ(cell->gradientEndColor(), UIColor::fromRGB8(241, 238, 234));
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::None);
    cell->drawCommonCellWithTitle("Row", "", "", 0, 44, true);
    EXPECT_EQ(cell->gradientEndColor(), UIColor::fromRGB8(241, 238, 234));

    // The gradient paints the row from the start colour down to the end colour.
    platform::graphics::ImageContext image(Size{320, 44});
    // drawRect paints into the current graphics context, so the bitmap's context is pushed around
    // the call and popped before the image is taken.
    platform::graphics::GraphicsContext::pushCurrent(&image.context());
    cell->drawRect(cell->bounds());
    platform::graphics::GraphicsContext::popCurrent();
    auto drawn = image.makeImage();
    // Red runs from 246 at the top to 241 at the bottom. The tolerance of 1 allows for pixels
    // being sampled slightly inside the ends of the gradient.
    EXPECT_NEAR(drawn->pixel(100, 0).r, 246, 1);
    EXPECT_NEAR(drawn->pixel(100, 43).r, 241, 1);
}

// Takes one cell through its plain, shadowed and dashed forms in turn. The shadow belongs to a
// single drawing and goes with the next one, whereas the dashed separator, once chosen, stays.
TEST_F(AppBaseCellsTest, VerticalInfoRowLayoutShadowAndDashedLine) {
    auto cell = BaseTextBoardCell::make<VerticalLayoutItemInfoCell>();
    EXPECT_EQ(cell->backgroundColor(), UIColor::fromRGB8(239, 239, 239));
    cell->drawNoShadowInfoCell("Title", "", "", false);
    EXPECT_EQ(cell->titleLabel()->frame(), Rect(10, 10, 35, 18));
    EXPECT_TRUE(cell->subTitleLabel()->isHidden());
    EXPECT_TRUE(cell->contentLabel()->isHidden());
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::None);
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyle::None);

    // Badge "new" (bold 10: 15 x 13): a pill after the title, its bottom 2 above the title's.
    cell->drawShadowInfoCell("Title", "new", "Some content", 80, true);
    // The pill starts 10 after the title (10 + 35 + 10 = 55) and adds 20 to the text's width of
    // 15. The title ends at 28, so the pill ends at 26 and, being 13 high, starts at 13. Its
    // radius is half its height, which makes the ends round.
    EXPECT_EQ(cell->subTitleLabel()->frame(), Rect(55, 13, 35, 13));
    EXPECT_EQ(cell->subTitleLabel()->layer().cornerRadius(), 6.5);
    EXPECT_EQ(cell->contentLabel()->frame().origin, (Point{10, 33}));
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyle::Blue);
    // In the 80-point row the shadow's rectangle runs from x 12 to 306 and from y 5 to 77, so it
    // lies inside the row and shows outside it only through its blur.
    EXPECT_EQ(cell->layer().shadowPath(), std::optional<Rect>(Rect(12, 5, 320 - 26, 72)));
    EXPECT_EQ(cell->layer().shadowOpacity(), 0.9);
    // Laying out again takes the shadow away.
    cell->drawNoShadowInfoCell("Title", "", "", false);
    EXPECT_FALSE(cell->layer().shadowPath().has_value());

    // The dashed style is set by the first call, and the second, plain drawing must not reset it.
    // The bitmap is made after both, so it shows that the line is really still painted.
    cell->drawDashSeparatorNoShadowInfoCell("Title", "", "", false, 44);
    cell->drawNoShadowInfoCell("Again", "", "", false);
    EXPECT_EQ(cell->separatorType(), VerticalLayoutItemInfoCell::kDashedSeparator);
    platform::graphics::ImageContext image(Size{320, 44});
    platform::graphics::GraphicsContext::pushCurrent(&image.context());
    cell->drawRect(cell->bounds());
    platform::graphics::GraphicsContext::popCurrent();
    auto drawn = image.makeImage();
    // The dash at y 42.5 covers row 42: one point drawn, two skipped, in 158/161/168, with a
    // white shadow one row lower.
    auto dash = drawn->pixel(0, 42);
    EXPECT_EQ(dash.r, 158);
    EXPECT_EQ(dash.b, 168);
    // Pixels 0, 1 and 3 together show the pattern of one drawn and two skipped: 0 and 3 carry the
    // dash colour and 1 does not.
    EXPECT_NE(drawn->pixel(1, 42).r, 158);
    EXPECT_EQ(drawn->pixel(3, 42).r, 158);
}

// shadowPath only records a rectangle, so rounded corners cannot be read from it. The test renders
// the row and compares how dark the shadow is at several places under its lower edge.
TEST_F(AppBaseCellsTest, VerticalInfoRowShadowHasCornersRoundedByTen) {
    // A row with its drop shadow on a white list: under the row's bottom edge the shadow is
    // as dark near the corners as in the middle only when its corners are square.
    auto list = UIView::create(Rect(0, 0, 320, 120));
    list->setBackgroundColor(UIColor::whiteColor());
    auto cell = BaseTextBoardCell::make<VerticalLayoutItemInfoCell>();
    cell->setFrame(Rect(0, 0, 320, 80));
    list->addSubview(cell);
    cell->drawShadowInfoCell("Title", "", "", 80, false);
    EXPECT_EQ(cell->layer().shadowPath(), std::optional<Rect>(Rect(12, 5, 320 - 26, 72)));
    // At scale 1.0 one pixel is one point, so the coordinates used below are the layout's own.
    auto drawn = platform::ui::UIViewRenderer::renderToImage(*list, 1.0);
    ASSERT_TRUE(drawn);
    // The row covers pixel rows 0 to 79, so row 80 is the first one beneath it, where only the
    // shadow darkens the white list. Darkness is how far red falls short of 255.
    auto darkness = [&](int x) { return 255 - drawn->pixel(x, 80).r; };
    EXPECT_GT(darkness(160), 40);
    // The shadow's rectangle spans 12 to 306, so 15 and 305 lie within the ten-point corners,
    // where a rounded shape draws back and leaves little shadow. The point 40 used below is 28 in
    // from the end, clear of the curve.
    EXPECT_LT(darkness(15), darkness(160) / 3);
    EXPECT_LT(darkness(320 - 15), darkness(160) / 3);
    // Along the straight part of the edge the shadow is even.
    EXPECT_NEAR(darkness(40), darkness(160), 2);
}

// Follows one row through a first load, a cache hit, reuse while a load is still running, an empty
// request and the closing of its screen. The steps build on each other: the cache hit needs the
// first load, and the final pending list is exact only because the earlier loads have finished.
TEST_F(AppBaseCellsTest, RowLoadsItsPictureThroughTheImageCacheAndPoppingCancels) {
    ASSERT_TRUE(server.isRunning());
    auto screen = pushScreen();
    const std::string a = server.url("/a.png"), b = server.url("/b.png"), c = server.url("/c.png"),
                      d = server.url("/d.png");
    server.route("GET", "/a.png",
                 Reply::text(colourPng(Color::fromRGB8(255, 0, 0)), 200, "image/png"));
    server.route("GET", "/c.png",
                 Reply::text(colourPng(Color::fromRGB8(0, 0, 255)), 200, "image/png"));
    // This reply stops after its headers and so can be finished later at a chosen moment, while
    // /d.png never gets even that far and stays a pending load.
    server.route(
        "GET", "/b.png",
        Reply::stalled(Reply::Kind::StallAfterHeaders, colourPng(Color::fromRGB8(0, 255, 0))));
    server.route("GET", "/d.png", Reply::stalled(Reply::Kind::StallBeforeHeaders));

    auto cell = std::make_shared<PictureCell>(UITableViewCellStyle::Default, "pic", screen, moc);
    cell->fetchImage({a}, false);
    // The load is entered with the screen as soon as it is asked for; that is how the screen knows
    // what to cancel when it is popped.
    EXPECT_EQ(screen->imageUrlDic.count(a), 1u);
    // Fatal on failure, because the next lines read a pixel through shown.
    ASSERT_TRUE(loop().runUntil([&] { return cell->shown != nullptr; }));
    EXPECT_EQ(cell->shownUrl, a);
    EXPECT_EQ(cell->shown->pixel(1, 1).r, 255);
    EXPECT_EQ(cell->fromCache, 0);

    // Another row asking for the same picture gets it from the cache at once.
    auto second = std::make_shared<PictureCell>(UITableViewCellStyle::Default, "pic", screen, moc);
    second->fetchImage({a}, false);
    // The loop has not been run since the request, so the cached picture must have been delivered
    // inside fetchImage itself.
    EXPECT_EQ(second->fromCache, 1);
    EXPECT_EQ(second->shownUrl, a);

    // Reused before its picture came: the late one is not shown.
    cell->fetchImage({b}, false);
    cell->fetchImage({c}, false);
    // The newer picture must be on show before the older one is released; otherwise the test would
    // not prove that a late answer fails to replace it.
    ASSERT_TRUE(loop().runUntil([&] { return cell->shownUrl == c; }));
    // The late reply is let go only once the server holds it: released earlier, it would be
    // held for ever.
    ASSERT_TRUE(loop().runUntil([&] { return server.stalledCount() == 1; }));
    server.releaseStalled();
    // Waiting for the refusal shows that the late picture did reach the cell and was turned away,
    // rather than simply not having come yet.
    ASSERT_TRUE(loop().runUntil([&] { return cell->ignored == 1; }));
    EXPECT_EQ(cell->shownUrl, c);
    EXPECT_TRUE(cell->currentUrlMatchCell(c));
    EXPECT_FALSE(cell->currentUrlMatchCell(b));

    // An empty URL never matches; an empty list empties the cell's list and asks nothing.
    cell->imageUrls = {""};
    EXPECT_FALSE(cell->currentUrlMatchCell(""));
    // This count serves twice: the empty request must leave it unchanged, and the wait for /d.png
    // further down is over once it has grown.
    auto asked = server.requests().size();
    cell->fetchImage({}, false);
    EXPECT_TRUE(cell->imageUrls.empty());
    EXPECT_EQ(server.requests().size(), asked);

    // A pending load goes with the screen.
    cell->fetchImage({d}, false);
    auto cache = tpvlib::TpvImageManager::instance().imageCache();
    // The server must have seen the request before the screen is popped, so that a load really
    // under way is cancelled and not one that had yet to start.
    ASSERT_TRUE(loop().runUntil([&] { return server.requests().size() > asked; }));
    EXPECT_EQ(cache->pendingUrls(), std::vector<std::string>{d});
    nav->popViewControllerAnimated(false);
    // The list is checked without running the loop again, so the cancelling has to happen during
    // the pop.
    EXPECT_TRUE(cache->pendingUrls().empty());
}

// Here the cell, not the screen, receives the answer, while the connection is still recorded with
// the screen. A good reply and an HTTP 500 cover the two callbacks of PictureCell.
TEST_F(AppBaseCellsTest, RowRunsItsOwnRequestThroughItsScreen) {
    ASSERT_TRUE(server.isRunning());
    auto screen = pushScreen();
    const std::string ok = server.url("/ok"), bad = server.url("/bad");
    server.route("GET", "/ok", Reply::text("fine"));
    server.route("GET", "/bad", Reply::text("no", 500));
    auto cell =
        std::make_shared<PictureCell>(UITableViewCellStyle::Default, "req", screen, screen, moc);
    // requestConnection hands the connector back through its base type. The cast down is valid
    // because both calls pass in a connector made by TpvAsyncConnectorFacade::create.
    auto get = [](tpvlib::TpvConnector& c, const std::string& url) {
        static_cast<tpvlib::TpvAsyncConnectorFacade&>(c).fetchGets(url);
    };
    // An older error is noted for the same URL first, so that the check on errorMsgDic shows a
    // successful request leaves no stale text behind.
    cell->traceParserXMLErrorMessage("old text", ok);
    cell->requestConnection(ok, tpvlib::TpvAsyncConnectorFacade::create(cell, 7), get);
    EXPECT_EQ(screen->connDic.count(ok), 1u);
    ASSERT_TRUE(loop().runUntil([&] { return cell->body == "fine"; }));
    EXPECT_EQ(cell->errorMsgDic.count(ok), 0u);

    cell->requestConnection(bad, tpvlib::TpvAsyncConnectorFacade::create(cell, 7), get);
    // The server does answer, but status 500 has to arrive through connectFailed and not
    // connectDone.
    ASSERT_TRUE(loop().runUntil([&] { return cell->failures == 1; }));
    auto label = tpvlib::TpvUIUtils::messageLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "The operation failed. Please try again.");
}

TEST_F(AppBaseCellsTest, BoardStyleAndShadowHooks) {
    auto cell = std::make_shared<BaseUITableViewCell>();
    cell->setCellStyle(60);
    EXPECT_EQ(cell->backgroundView()->backgroundColor(), UIColor::fromRGB8(239, 239, 239));
    EXPECT_EQ(cell->selectedBackgroundView()->frame(), Rect(0, 0, 320, 60));
    EXPECT_EQ(cell->selectedBackgroundView()->backgroundColor(), UIColor::fromRGB8(102, 102, 102));
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);
    auto lines = cell->contentView()->subviews();
    // Fatal on a wrong count, since the two lines are then read by index. The lower one starts at
    // 60 - 0.8 = 59.2, so it ends exactly at the row height given to setCellStyle.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->frame(), Rect(0, 0, 320, 0.8));
    EXPECT_EQ(lines[1]->frame(), Rect(0, 59.2, 320, 0.8));
    EXPECT_EQ(lines[1]->backgroundColor(), UIColor::fromRGB8(232, 233, 232));
    EXPECT_EQ(cell->contentView()->layer().shadowPath(),
              std::optional<Rect>(cell->contentView()->bounds()));

    UILabel label;
    BaseUITableViewCell::addLabelShadowForHighlight(label);
    EXPECT_EQ(label.shadowOffset(), (Size{0, 1}));
    EXPECT_EQ(label.shadowColor(), UIColor::whiteColor());
    // Removing the shadow sets a clear colour and a zero offset; the colour is not left unset, so
    // code that tests for a missing shadow colour would not see the difference.
    BaseUITableViewCell::removeLabelShadowForHighlight(label);
    EXPECT_EQ(label.shadowOffset(), (Size{0, 0}));
    EXPECT_EQ(label.shadowColor(), UIColor::clear());
}

// Unlike the rows based on BaseUITableViewCell, whose list an empty fetch clears, this cell
// ignores an empty fetch and goes on waiting for the URL it had.
TEST_F(AppBaseCellsTest, ImageConsumerCellKeepsItsUrlsOnAnEmptyFetch) {
    auto screen = pushScreen();
    const std::string a = server.url("/a.png");
    // The reply is held back so that the load is still pending at each check; a finished load
    // would leave nothing to count or cancel.
    server.route("GET", "/a.png", Reply::stalled(Reply::Kind::StallAfterHeaders, ""));
    auto cell = BaseTextBoardCell::make<ECImageConsumerCell>(UITableViewCellStyle::Default, "e",
                                                             screen, moc);
    cell->fetchImage({a}, false);
    EXPECT_EQ(screen->imageUrlDic.count(a), 1u);
    cell->fetchImage({}, false);
    EXPECT_EQ(cell->getImageUrls(), std::vector<std::string>{a});
    EXPECT_TRUE(cell->currentUrlMatchCell(a));
    auto cache = tpvlib::TpvImageManager::instance().imageCache();
    // Exactly one load remains: the empty fetch has neither cancelled the first nor started
    // another.
    EXPECT_EQ(cache->pendingUrls().size(), 1u);
    // The stalled load is cancelled, as a screen going away does, rather than left running.
    tpvlib::TpvImageManager::instance().cancelPendingImageLoadProcess(std::vector<std::string>{a});
    EXPECT_TRUE(cache->pendingUrls().empty());
}

TEST_F(AppBaseCellsTest, EmptyListViewCentresItsPictureAndText) {
    auto view = EmptyMessageView::create(Rect(0, 0, 320, 416));
    EXPECT_EQ(view->backgroundColor(), UIColor::fromRGB8(225, 229, 231));
    auto image = view->imageView()->image();
    // Fatal if the picture is missing, because the expected frames are worked out from its size.
    ASSERT_TRUE(image);
    Size size = image->size();
    Rect imageFrame = view->imageView()->frame();
    // The picture is centred across, but only a third of the spare height lies above it, which
    // leaves room for the text below.
    EXPECT_EQ(imageFrame.origin.x, (320 - size.width) / 2);
    EXPECT_DOUBLE_EQ(imageFrame.origin.y, (416 - size.height) / 3);
    EXPECT_EQ(imageFrame.size, size);
    auto label = view->messageLabel();
    EXPECT_EQ(label->text(), "Nothing here yet.");
    // Bold 25: 17 characters of 12.5 (213 whole points), one 32-point line.
    Rect f = label->frame();
    // 17 x 12.5 is 212.5 and 25 x 1.25 is 31.25; both are rounded up to whole points, giving 213 x
    // 32.
    EXPECT_EQ(f.size, (Size{213, 32}));
    EXPECT_EQ(f.origin.x, (320 - 213) / 2.0);
    EXPECT_DOUBLE_EQ(f.origin.y, imageFrame.origin.y + size.height + 20);
    EXPECT_TRUE(label->isNoShadow());
    EXPECT_EQ(label->textColor(), UIColor::fromRGB8(98, 87, 87));
}

TEST_F(AppBaseCellsTest, MoreRowAddsADotEachTime) {
    auto cell = MoreCell::create(UITableViewCellStyle::Default, "more");
    EXPECT_EQ(cell->frame(), Rect(10, 0, 300, 44));
    EXPECT_EQ(cell->backgroundColor(), UIColor::whiteColor());
    // A dot is recognised by its exact frame and by having an image, so other image views in the
    // row are not counted.
    auto dots = [&] {
        int n = 0;
        for (const auto& v : cell->subviews()) {
            auto dot = std::dynamic_pointer_cast<UIImageView>(v);
            if (dot && dot->frame() == Rect(118, 0, 20, 20) && dot->image()) ++n;
        }
        return n;
    };
    // Dots pile up at the same place: each call with true adds one more view, and a call with
    // false removes none.
    cell->showRedDot(true);
    cell->showRedDot(true);
    EXPECT_EQ(dots(), 2);
    cell->showRedDot(false);
    EXPECT_EQ(dots(), 2);
}

// The rows of a small list screen, with the header pulled open and loading.
class ShowcaseList : public UITableViewDataSource, public UITableViewDelegate {
  public:
    int tableViewNumberOfRowsInSection(UITableView&, int) override { return 4; }
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&,
                                                           const NSIndexPath& p) override {
        // These heights must agree with the ones passed to the drawing calls below, 30 for the
        // header and 70 for the others, because the cells lay themselves out from the number they
        // are given.
        return p.row == 0 ? 30.0 : 70.0;
    }
    // Each call builds a new cell instead of asking the table for a reusable one, so no look
    // carries over from one row to another.
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&,
                                                                    const NSIndexPath& p) override {
        switch (p.row) {
            case 0: {
                auto cell = BaseTextBoardCell::make<ConfigurableTextCell>();
                cell->drawHeaderCellWithTitle("Latest news", "", "", 30);
                return cell;
            }
            case 1: {
                auto cell = BaseTextBoardCell::make<ConfigurableTextCell>();
                cell->drawCommonCellWithTitle("Quarterly results", "12",
                                              "The figures for the third quarter are out.", 0, 70,
                                              true);
                return cell;
            }
            case 2: {
                auto cell = BaseTextBoardCell::make<WithTitleImageCell>();
                cell->drawWithTitleImageCellWithTitle(
                    "New members", "", "Three people joined the group today.",
                    platform::ui::imageNamed("checkbox1_checked.png"), 0, 70, true);
                return cell;
            }
            // Row 3, the last of the four, and the one with the dashed line along its bottom edge.
            default: {
                auto cell = BaseTextBoardCell::make<VerticalLayoutItemInfoCell>();
                cell->drawDashSeparatorNoShadowInfoCell(
                    "Training", "new", "A course on sales starts Monday.", false, 70);
                return cell;
            }
        }
    }
};

TEST_F(AppBaseCellsTest, ListScreenWithCellsAndOpenHeaderDrawsToAPicture) {
    platform::graphics::TextMeasurer::setCurrent(nullptr);  // real fonts for the picture
    auto list = std::make_shared<ShowcaseList>();
    // The window is made taller so that the table, from 20 to 320, and the empty-list view, from
    // 320 to 568, fit one above the other without overlapping.
    window()->setFrame(Rect(0, 0, 320, 568));
    auto table = std::make_shared<UITableView>(Rect(0, 20, 320, 300));
    table->setDataSource(list);
    table->setDelegate(list);
    window()->addSubview(table);
    // Placed directly above the first row, the header is out of sight at offset 0 and appears only
    // when the table's offset is negative.
    auto header = tpvlib::TpvPullRefreshTableHeaderView::create(Rect(0, -300, 320, 300));
    table->addSubview(header);
    header->setCurrentDate();
    table->reloadData();
    tpvlib::TpvUIUtils::animationForScrollViewDidEndDraggingHeader(nullptr, *table, *header);
    // An offset of -60 uncovers the lowest 60 points of the header. With the rows' 30 + 3 x 70 =
    // 240 that fills the table's 300 exactly, so the header and the four rows all get into the
    // picture.
    table->setContentOffset({0, -60});
    auto empty = EmptyMessageView::create(Rect(0, 320, 320, 248));
    window()->addSubview(empty);
    // The screen is given time to come to rest before its texts are looked up and the picture is
    // taken.
    ui.settle(1.0);
    EXPECT_TRUE(ui.isTextVisible("Loading..."));
    EXPECT_TRUE(ui.isTextVisible("Quarterly results"));
    EXPECT_TRUE(ui.isTextVisible("Nothing here yet."));

    testing_support::TemporaryFolder folder;
    std::string path = (std::filesystem::path(folder.path()) / "list.png").string();
    std::string error;
    ASSERT_TRUE(testing::ScreenShots::writeScreen(path, &error)) << error;
    // The file is read back and decoded, which shows that a usable PNG was written and not merely
    // that the call reported success.
    auto picture = ImageIO::decodeFile(path);
    ASSERT_TRUE(picture);
    testing::ScreenShots::captureIfRequested("AppBaseCells_ListWithOpenHeader");
}

}  // namespace
