// The screens' base against the loopback stand-in server: a feature screen pushed on the app's
// navigation controller shows the loading bar while its request runs and closes it after,
// reports in order, shows one error banner with the right text per failure (no network, time
// out on the manual clock, a bad reply), is cancelled by popping (and only by popping), keeps
// a view's connector until it cancels them all, fills its table from fetched results; the bar
// buttons, the title dots and the rotation rule.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "TpvUITestEnvironment.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/net/Reachability.h"
#include "platform/services/LocationProvider.h"
#include "platform/services/UsageAnalytics.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/HttpStandInServer.h"
#include "testing/UiDriver.h"
#include "tpvlib/Controllers/DirectionMPMoviePlayerViewController.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"
#include "tpvlib/Controllers/TpvConnectionTriggerHolderDelegate.h"
#include "tpvlib/Controllers/TpvConnectorConsumerView.h"
#include "tpvlib/Controllers/TpvImageDisplayerDelegate.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/Location/TpvLocationManager.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Network/TpvSyncConnectorFacade.h"
#include "tpvlib/Utilities/Image/TpvImageCache.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using platform::Bytes;
using platform::URLError;
using tpvlib::TpvNavigationController;
using tpvlib::TpvRootViewController;
using tpvlib::TpvUIUtils;
using Server = testing::HttpStandInServer;
using Reply = Server::Reply;

namespace {

// The tag load() gives its connector and connectDone() checks before it reads a body as news.
// Requests made with another tag, such as the 1, 2 and 3 used further down, would be logged but
// would add no rows.
constexpr std::int32_t kNewsType = 12;
// One name ties three steps together: SetUp registers the class under it, connectDone() inserts
// under it and configureMOCFetchConditions() fetches by it. The fetch cache's name is expected to
// be this name with "Cache" added, so a change here must reach all of them.
constexpr const char* kEntity = "RootScreenNews";

// Needs no members: title and rank are set and read by key. The type exists so that registerEntity
// has a class to bind to the entity name.
class RootScreenNews : public platform::ManagedObject {};

// A list screen written the way the app's feature screens are: the bar on start, its own
// parsing on done, the generic text on a failure nobody explained, the base last.
class NewsScreen : public TpvRootViewController, public platform::ui::UITableViewDataSource {
  public:
    explicit NewsScreen(Context moc) : TpvRootViewController(std::move(moc)) {}

    // The setup call puts the connector into connDic under the URL before fetchGets() sends it, so
    // a report finds it registered. connectStarted() arrives during this call: the tests look at
    // the bar and the "started" entry without running the loop first.
    void load(const std::string& url) {
        currentType = kNewsType;
        setupAsyncConnectorForUrl(url, kNewsType)->fetchGets(url);
    }

    void viewDidLoad() override {
        TpvRootViewController::viewDidLoad();
        // The base call comes first and the table is made before initTableView(), which has no
        // table to set up otherwise. The data source may be asked for rows long before a reply
        // arrives; the row count below answers that with 0.
        tableView = std::make_shared<platform::ui::UITableView>(view()->bounds());
        tableView->setDataSource(sharedAs<NewsScreen>());
        view()->addSubview(tableView);
        initTableView();
    }

    void connectStarted(const std::string& url, std::int32_t type) override {
        reports.push_back("started " + url);
        // The true asks for a blocking bar: the screen's view takes no touches until the request
        // has ended.
        showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
        TpvRootViewController::connectStarted(url, type);
    }
    void connectDone(const Bytes& data, const std::string& url, std::int32_t type) override {
        // Logged before any parsing, with the whole body, so a test can compare the exact bytes
        // that arrived whatever the type was.
        reports.push_back("done " + std::string(data.begin(), data.end()));
        if (type == kNewsType) {
            // One news title per line.
            std::string body(data.begin(), data.end());
            // Splits on newlines, using the line's byte offset as its rank. For
            // "first\nsecond\nthird" the ends are 5, 12 and 18, giving ranks 0, 6 and 13. The
            // ranks have gaps but always rise, which is enough for sorting. An empty body adds
            // nothing, a newline at the very end adds no extra row, and a blank line in the middle
            // becomes a row with an empty title.
            std::size_t start = 0;
            while (start < body.size()) {
                std::size_t end = body.find('\n', start);
                // The last line has no newline after it, so the body's end closes it. The step to
                // end + 1 then goes past size() and stops the loop.
                if (end == std::string::npos) end = body.size();
                auto item = MOC->insert(kEntity);
                item->setValue("title", body.substr(start, end - start));
                item->setValue("rank", static_cast<int>(start));
                start = end + 1;
            }
            // The order matters: the new rows are saved, then fetched into fetchedRC, and only
            // then is the table reloaded, because the data source methods read nothing but
            // fetchedRC. Reloading earlier would show the previous fetch.
            MOC->save();
            fetchContentFromMOC();
            tableView->reloadData();
        }
        TpvRootViewController::connectDone(data, url, type);
    }
    void connectFailed(const std::optional<URLError>& error, const std::string& url,
                       std::int32_t type) override {
        // A failure can come without an error object, as for a reply with status 500; it is logged
        // as "failed nil" so that it differs from a failure with a code such as "failed -1001".
        reports.push_back("failed " + (error ? std::to_string(error->code) : std::string("nil")));
        // The generic text fills in only when nothing better is known; an error that brings its
        // own message keeps it. It has to be set before the base call, since this class shows no
        // banner itself and leaves that to the base.
        if (connectionMessageIsEmpty(error)) {
            connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
        }
        TpvRootViewController::connectFailed(error, url, type);
    }
    void connectCancelled(const std::string& url, std::int32_t type) override {
        // The URL here is the one the connector reports, not the key it has in connDic. For a
        // connector that was set up but never sent it is empty, and the entry reads "cancelled "
        // with nothing after the space.
        reports.push_back("cancelled " + url);
        TpvRootViewController::connectCancelled(url, type);
    }
    void locationResult(std::int32_t result) override {
        // Goes into the same log as the request reports, so a test that compares the whole list
        // also proves that no second location report came.
        reports.push_back("location " + std::to_string(result));
    }

    void configureMOCFetchConditions() override {
        entityName = kEntity;
        // Sorts by rule rather than by insertion: rank ascending is the order of the lines in the
        // reply, because rank is the line's offset in it.
        descriptors = {{"rank", true}};
    }

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override {
        // fetchedRC is empty until the first fetch, and a table can be drawn before that, so the
        // answer is then 0 rows. The same answer is given for a section the fetch does not have.
        if (!fetchedRC || section >= static_cast<int>(fetchedRC->sections().size())) return 0;
        return static_cast<int>(fetchedRC->sections()[section].numberOfObjects());
    }
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& path) override {
        // Builds a new cell for each call and reuses none. fetchedRC is used without a check
        // because a row is asked for only after the row count above was more than 0, which needs a
        // fetch. A path with no object behind it gives an empty label.
        auto cell = std::make_shared<platform::ui::UITableViewCell>();
        auto item = fetchedRC->objectAtIndexPath(
            {static_cast<std::size_t>(path.section), static_cast<std::size_t>(path.row)});
        cell->textLabel()->setText(item ? item->value("title").stringValue() : "");
        return cell;
    }

    // rfind with position 0 can match only at the start, so this is a prefix test: "done alpha"
    // ends the wait, "started ..." and "location 1" do not. Old entries count too, so a test that
    // loads again on the same screen must clear reports first, or the wait is over at once.
    bool ended() const {
        for (const auto& r : reports)
            if (r.rfind("done", 0) == 0 || r.rfind("failed", 0) == 0 ||
                r.rfind("cancelled", 0) == 0)
                return true;
        return false;
    }

    // The screen's reports in the order they came. Tests compare the whole list, which catches a
    // missing, doubled or misplaced report in one check.
    std::vector<std::string> reports;
};

// Another feature screen: page views are named by the screen's own class.
class OffersScreen : public NewsScreen {
  public:
    using NewsScreen::NewsScreen;
};

// A view that runs its own request inside a screen.
class WallView : public tpvlib::TpvConnectorConsumerView {
  public:
    using TpvConnectorConsumerView::TpvConnectorConsumerView;
    void connectCancelled(const std::string& url, std::int32_t type) override {
        reports.push_back("cancelled " + url);
        TpvConnectorConsumerView::connectCancelled(url, type);
    }
    void connectFailed(const std::optional<URLError>& error, const std::string& url,
                       std::int32_t type) override {
        // Logs no code, unlike the screen's version: the tests on the view need to know only that
        // the failure came here, and check the reason through the banner's text.
        reports.push_back("failed");
        if (connectionMessageIsEmpty(error))
            connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
        TpvConnectorConsumerView::connectFailed(error, url, type);
    }
    // Kept apart from the screen's own log, so a test can show that a request started by the view
    // reports to the view and leaves the screen's list empty.
    std::vector<std::string> reports;
};

// A loopback port nobody listens on: bound once, then closed.
int refusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces zero the structure, and the port is left at 0, which makes bind choose a free
    // one. getsockname then writes the chosen port back into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Read and written by getsockname: on the way in it must hold the room available, so it has to
    // be set before the call.
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    // The port is stored in network byte order. Port 8080 is the bytes 1F 90; read without the
    // conversion on a little-endian machine it would come out as 36895.
    return ntohs(address.sin_port);
}

class TpvRootScreenTest : public TpvUITest {
  protected:
    void SetUp() override {
        TpvUITest::SetUp();
        // A fatal failure here ends SetUp and the test body is not run, so no test works against a
        // server that did not start. TearDown still runs.
        ASSERT_TRUE(server.isRunning());
        // These services keep their state in statics that outlive a test, so they are cleared
        // before the screens are made; a manager or page event left from an earlier test would
        // upset the counts below.
        platform::LocationProvider::reset();
        platform::UsageAnalytics::reset();
        platform::ManagedObjectContext::registerEntity<RootScreenNews>(kEntity);
        // The fetch cache is named after the entity, which is the same in all these tests, while
        // the context is new each time. Without this, sections cached for an earlier test's rows
        // could be taken for this one's.
        platform::FetchedResultsController::deleteCache(std::nullopt);
        // The dot counter is shared by all screens and would otherwise go on from where an earlier
        // test left it.
        TpvRootViewController::resetTitleLoadingCounterForTesting();
        home = std::make_shared<NewsScreen>(moc);
        nav = TpvNavigationController::initWithRootViewController(home);
        window()->setRootViewController(nav);
        screen = std::make_shared<NewsScreen>(moc);
        // Pushed without animation, so screen is on top as soon as SetUp returns and no transition
        // is still running when a test starts.
        nav->pushViewController(screen, false);
    }
    void TearDown() override {
        // Lets go of replies still held by a test that ended early, before the base takes the
        // environment down.
        server.releaseStalled();
        platform::LocationProvider::reset();
        platform::UsageAnalytics::reset();
        TpvUITest::TearDown();
    }

    // Empty when either the label or the banner is missing, so comparing with "" means that no
    // banner is up.
    std::string bannerText() const {
        auto label = TpvUIUtils::messageLabel();
        return label && TpvUIUtils::bannerView() ? label->text() : "";
    }
    bool runUntilEnded(const NewsScreen& s) {
        return loop().runUntil([&] { return s.ended(); });
    }

    // Members are destroyed in reverse order, so the screens, the controller and the context are
    // gone before the server is. Keep the server first.
    Server server;
    // One context for both screens: rows inserted by one reply stay there for the later fetches of
    // the same test.
    std::shared_ptr<platform::ManagedObjectContext> moc = platform::ManagedObjectContext::create();
    std::shared_ptr<NewsScreen> home;
    std::shared_ptr<TpvNavigationController> nav;
    std::shared_ptr<NewsScreen> screen;
    testing::UiDriver ui;
};

TEST_F(TpvRootScreenTest, RequestShowsTheBlockingBarThenFillsTheTableAndClosesTheBar) {
    server.route("GET", "/news", Reply::text("first\nsecond\nthird"));
    const std::string url = server.url("/news");
    screen->load(url);

    // The bar slides up into the bottom 40 points of the window and blocks the screen.
    auto bar = screen->asyncLoadingBackgroundView();
    ASSERT_NE(bar, nullptr);
    // The bar hangs on the window and not on the screen's view, so removing the screen does not
    // remove it; it has to be closed.
    EXPECT_EQ(bar->superview(), window());
    EXPECT_EQ(bar->frame(), platform::ui::Rect(0, 440, 320, 40));
    EXPECT_EQ(screen->asyncLoadingLabel()->text(), "Loading...");
    const auto label = screen->asyncLoadingLabel()->frame();
    // The label ends 10 points before the right edge (320 - 10 = 310) and is centred in the bar's
    // height (40 / 2 = 20), whatever width the text has.
    EXPECT_NEAR(label.origin.x + label.size.width, 310, 0.001);
    EXPECT_NEAR(label.origin.y + label.size.height / 2, 20, 0.001);
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    EXPECT_EQ(screen->connDic.count(url), 1u);

    ASSERT_TRUE(runUntilEnded(*screen));
    EXPECT_EQ(screen->reports,
              (std::vector<std::string>{"started " + url, "done first\nsecond\nthird"}));
    EXPECT_TRUE(screen->connDic.empty());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    // Closing has begun: the flag is up and the frame already holds its final place, 480, while
    // the slide is still to be played. The bar itself is let go only when the 0.2 s are over.
    EXPECT_TRUE(screen->stopAsyncLoading());
    // The bar slides out in 0.2 s and is then removed.
    EXPECT_EQ(bar->frame().origin.y, 480);
    loop().advance(0.2);
    EXPECT_EQ(screen->asyncLoadingBackgroundView(), nullptr);
    EXPECT_EQ(bar->superview(), nullptr);

    // The table shows the fetched rows, in rank order.
    EXPECT_EQ(screen->fetchedRC->cacheName(), std::string(kEntity) + "Cache");
    ASSERT_EQ(screen->tableView->numberOfRowsInSection(0), 3);
    EXPECT_TRUE(ui.isTextVisible("first"));
    EXPECT_TRUE(ui.isTextVisible("third"));
    EXPECT_EQ(bannerText(), "");

    // What every screen sets up when its view loads.
    EXPECT_EQ(screen->view()->backgroundColor(),
              std::optional(platform::ui::UIColor::fromRGB8(225, 229, 231)));
    const auto& title = platform::ui::UINavigationBar::appearanceTitleTextAttributes();
    ASSERT_TRUE(title.font && title.textColor);
    EXPECT_EQ(title.font->name(), "MicrosoftYaHei");
    EXPECT_EQ(title.font->pointSize(), 18);
    EXPECT_EQ(*title.textColor, platform::ui::UIColor::fromRGB8(254, 254, 254));
}

// Runs four failures through one screen. The first and last use the same refused URL and differ
// only in the simulated reachability, which turns -1004 (cannot connect) into -1009 (not
// connected). The status 500 has no error object, hence "nil" and the generic text.
TEST_F(TpvRootScreenTest, EachFailureShowsOneBannerWithItsText) {
    server.route("GET", "/broken", Reply::text("oops", 500));
    server.route("GET", "/stall", Reply::stalled(Reply::Kind::StallBeforeHeaders, "late"));
    struct Case {
        const char* name;
        std::string url;
        bool offline;
        bool stall;
        std::string report;
        std::string banner;
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/news";
    const std::vector<Case> cases = {
        {"no network", refused, true, false, "failed -1009",
         "The network is unstable. Please check your connection."},
        {"timed out", server.url("/stall"), false, true, "failed -1001",
         "The request timed out. Please try again."},
        {"bad reply", server.url("/broken"), false, false, "failed nil",
         "The operation failed. Please try again."},
        {"refused with network", refused, false, false, "failed -1004", "未能连接到服务器。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpvUIUtils::resetForTesting();
        // Needed for the wait below: the last case's "failed" entry would make ended() true before
        // this request had run.
        screen->reports.clear();
        platform::Reachability::simulateStatus(c.offline
                                                   ? platform::Reachability::Status::NotReachable
                                                   : platform::Reachability::Status::ViaWiFi);
        // Put in before the request to show two things: a failure does not remove it, and it is
        // not what the banner shows.
        screen->traceParserXMLErrorMessage("server said no", c.url);
        screen->load(c.url);
        if (c.stall) {
            // The clock may move only once the server holds the request, so that the time-out is
            // measured on a request that is really waiting. After 29 s nothing has ended; the 30th
            // second brings the time-out.
            ASSERT_TRUE(loop().runUntil([&] { return server.stalledCount() >= 1; }));
            loop().advance(29);
            EXPECT_FALSE(screen->ended());
            loop().advance(1);
        }
        ASSERT_TRUE(runUntilEnded(*screen));
        EXPECT_EQ(screen->reports, (std::vector<std::string>{"started " + c.url, c.report}));
        EXPECT_EQ(bannerText(), c.banner);
        EXPECT_TRUE(screen->connDic.empty());
        // The parser's text of a failed URL stays for the screen to read.
        EXPECT_EQ(screen->errorMsgDic[c.url], "server said no");
        EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
        // Longer than the bar's 0.2 s slide, so the bar of this case is gone before the next case
        // asks for its own.
        loop().advance(3);
        EXPECT_EQ(screen->asyncLoadingBackgroundView(), nullptr);
        server.releaseStalled();
    }
}

TEST_F(TpvRootScreenTest, ConnectionFailureBannerReadsInTheDevicesLanguage) {
    // The platform's own sentence follows the device's first preferred language: what the
    // banner draws is what a label of the expected sentence draws, and not the other language's.
    struct Case {
        const char* language;
        std::string shown;
        std::string other;
    } cases[] = {
        {"zh-Hans", "未能连接到服务器。", "Could not connect to the server."},
        {"zh-Hans-CN", "未能连接到服务器。", "Could not connect to the server."},
        {"en", "Could not connect to the server.", "未能连接到服务器。"},
        {"en-GB", "Could not connect to the server.", "未能连接到服务器。"},
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/news";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        TpvUIUtils::resetForTesting();
        screen->reports.clear();
        // The case's language stands first and Chinese second, so the "en" rows also show that a
        // later entry in the list does not win over the first.
        useDevice(platform::Value::dictionary(
            {{"preferredLanguages", platform::Value::array({c.language, "zh-Hans"})}}));
        platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
        screen->load(refused);
        ASSERT_TRUE(runUntilEnded(*screen));
        loop().advance(0.3);
        auto label = TpvUIUtils::messageLabel();
        ASSERT_TRUE(label && TpvUIUtils::bannerView());
        auto drawn = platform::ui::UIViewRenderer::renderToImage(*label, 1.0);
        // Copies onto a plain label of the same size the properties that shape the drawing,
        // leaving the text as the one difference. If the banner's label is given another visible
        // property, it must be copied here too, or the images differ for the wrong reason.
        auto drawnAs = [&](const std::string& text) {
            auto reference =
                std::make_shared<platform::ui::UILabel>(platform::ui::Rect(label->bounds()));
            reference->setFont(label->font());
            reference->setTextColor(label->textColor());
            reference->setBackgroundColor(label->backgroundColor());
            reference->setTextAlignment(label->textAlignment());
            reference->setNumberOfLines(label->numberOfLines());
            reference->setLineBreakMode(label->lineBreakMode());
            reference->setShadowColor(label->shadowColor());
            reference->setShadowOffset(label->shadowOffset());
            reference->setText(text);
            return platform::ui::UIViewRenderer::renderToImage(*reference, 1.0);
        };
        auto shown = drawnAs(c.shown);
        auto other = drawnAs(c.other);
        ASSERT_TRUE(drawn && shown && other);
        // The sizes are checked first because the comparison below reads count pixels from both
        // images and knows no other limit.
        ASSERT_EQ(drawn->pixelWidth(), shown->pixelWidth());
        ASSERT_EQ(drawn->pixelHeight(), shown->pixelHeight());
        const std::size_t count = static_cast<std::size_t>(drawn->pixelWidth()) *
                                  static_cast<std::size_t>(drawn->pixelHeight());
        auto same = [&](const platform::graphics::Image& a, const platform::graphics::Image& b) {
            return std::equal(a.pixels(), a.pixels() + count, b.pixels());
        };
        EXPECT_TRUE(same(*drawn, *shown));
        // Keeps the check above from passing for nothing: if both sentences were drawn alike, for
        // instance as blanks, equality with the expected one would prove no language.
        EXPECT_FALSE(same(*drawn, *other));
        loop().advance(3);
    }
}

TEST_F(TpvRootScreenTest, DoneForgetsTheParserTextOfItsUrl) {
    server.route("GET", "/news", Reply::text("one"));
    const std::string url = server.url("/news");
    screen->traceParserXMLErrorMessage("stale", url);
    // A text with an empty URL is not stored, so the count stays at 1.
    screen->traceParserXMLErrorMessage("ignored", "");
    EXPECT_EQ(screen->errorMsgDic.size(), 1u);
    screen->load(url);
    ASSERT_TRUE(runUntilEnded(*screen));
    // A finished request removes its URL's text; a failed one leaves it for the screen.
    EXPECT_TRUE(screen->errorMsgDic.empty());
}

TEST_F(TpvRootScreenTest, PoppingCancelsTheRunningRequestBeforeThePopReturns) {
    server.route("GET", "/held", Reply::stalled(Reply::Kind::StallAfterHeaders, "late"));
    const std::string url = server.url("/held");
    screen->load(url);
    // Waits until the request has reached the server, so that the pop has a live request to
    // cancel.
    ASSERT_TRUE(loop().runUntil([&] { return server.stalledCount() == 1; }));
    std::weak_ptr<NewsScreen> watch = screen;
    auto bar = screen->asyncLoadingBackgroundView();

    auto popped = nav->popViewControllerAnimated(false);
    EXPECT_EQ(popped, screen);
    // The loop has not run since the pop, so the cancel report must have been made inside the pop
    // call itself.
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"started " + url, "cancelled " + url}));
    EXPECT_TRUE(screen->connDic.empty());
    EXPECT_TRUE(screen->stopAsyncLoading());

    // The server saw the request; its late reply reaches nobody.
    server.releaseStalled();
    ASSERT_EQ(server.requestCount(), 1u);
    // Goes past the 30 s time-out as well, so neither the late reply nor a timer of the cancelled
    // request can add a third report unnoticed.
    loop().advance(40);
    EXPECT_EQ(screen->reports.size(), 2u);
    EXPECT_EQ(bannerText(), "");
    EXPECT_EQ(bar->superview(), nullptr);
    // Nothing keeps the popped screen once its owner lets go.
    popped.reset();
    // Two pointers in the test own the screen, popped and the fixture's, and both must go before
    // the weak one can tell whether anything else holds it. From here on the test can use only
    // home.
    screen.reset();
    loop().runUntilIdle();
    EXPECT_TRUE(watch.expired());

    // A pop with nothing above the root cancels nothing.
    server.route("GET", "/root", Reply::stalled(Reply::Kind::StallAfterHeaders, "x"));
    home->load(server.url("/root"));
    // The root cannot be popped, so the call returns null and home's request goes on; it is
    // cancelled by hand at the end.
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);
    EXPECT_EQ(home->connDic.size(), 1u);
    EXPECT_FALSE(home->ended());
    home->cancelConnection();
}

TEST_F(TpvRootScreenTest, PopToRootCancelsNothingButBackToRootCancelsItsOwn) {
    server.route("GET", "/held", Reply::stalled(Reply::Kind::StallAfterHeaders, "late"));
    const std::string url = server.url("/held");
    screen->load(url);
    auto third = std::make_shared<NewsScreen>(moc);
    nav->pushViewController(third, false);
    // The query makes a different URL, so its cancel report can be told apart from that of the
    // screen in between.
    third->load(url + "?third");

    third->backToRootViewController();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(third->reports.back(), "cancelled " + url + "?third");
    EXPECT_TRUE(third->connDic.empty());
    // The screen in between was not cancelled.
    EXPECT_EQ(screen->connDic.size(), 1u);
    // The middle screen has left the stack but its request still runs, because only the screen
    // that asked to go back cancelled its own. The test then ends it by hand.
    EXPECT_FALSE(screen->ended());
    screen->cancelConnection();
    EXPECT_EQ(screen->reports.back(), "cancelled " + url);
}

TEST_F(TpvRootScreenTest, LeavingForTheRootOrHomeStopsTheLocationRequestAndLetsTheScreenGo) {
    enum class Way { BackToRoot, BackToHomepage };
    for (Way way : {Way::BackToRoot, Way::BackToHomepage}) {
        SCOPED_TRACE(way == Way::BackToRoot ? "back to root" : "back to homepage");
        auto leaving = std::make_shared<NewsScreen>(moc);
        nav->pushViewController(leaving, false);
        leaving->triggerGetLocation();
        ASSERT_TRUE(leaving->locationManager);
        // A weak pointer, so that watching the location request does not keep it alive.
        std::weak_ptr<tpvlib::TpvLocationManager> request = leaving->locationManager;
        EXPECT_EQ(platform::LocationProvider::updatingManagerCount(), 1u);

        if (way == Way::BackToRoot) {
            leaving->backToRootViewController();
        } else {
            // The action is stored in the screen, and the controller owns the screen while it is
            // on the stack. A strong pointer here would make the two own each other.
            std::weak_ptr<TpvNavigationController> weakNav = nav;
            leaving->holder = home;
            leaving->backToHomeAction = [weakNav] {
                if (auto n = weakNav.lock()) n->popToRootViewControllerAnimated(true);
            };
            leaving->backToHomepage();
        }
        // The position is no longer asked for, and the cancel was the request's last word.
        EXPECT_EQ(platform::LocationProvider::updatingManagerCount(), 0u);
        EXPECT_FALSE(leaving->locationManager);
        // Exactly one report, made before the loop runs: the cancel itself. The comparison is
        // repeated for neither way separately, since both must give the same list.
        EXPECT_EQ(leaving->reports, std::vector<std::string>{"location 1"});
        EXPECT_EQ(nav->viewControllers().size(), 1u);

        // Nothing holds the departed screen once the pop is over; the request's time-out
        // reports to nobody.
        std::weak_ptr<NewsScreen> departed = leaving;
        leaving.reset();
        // The pop is animated and holds the screen until it has finished, so time must pass before
        // the weak pointer can expire.
        loop().advance(1);
        EXPECT_TRUE(departed.expired());
        loop().advance(tpvlib::TpvLocationManager::kTimeout);
        EXPECT_TRUE(request.expired());
        // Going back to the root removed screen too, not only the leaving one. Pushing it again
        // gives the second way the same stack as the first.
        nav->pushViewController(screen, false);
    }
}

TEST_F(TpvRootScreenTest, BlockingConnectorIsTheScreensUntilItsReport) {
    server.route("GET", "/news", Reply::text("alpha\nbeta"));
    server.route("GET", "/broken", Reply::text("oops", 500));
    struct Case {
        const char* name;
        std::string url;
        std::vector<std::string> reports;
        std::string banner;
    };
    const std::vector<Case> cases = {
        {"done", server.url("/news"), {"done alpha\nbeta"}, ""},
        {"failed",
         server.url("/broken"),
         {"failed nil"},
         "The operation failed. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpvUIUtils::resetForTesting();
        screen->reports.clear();
        std::shared_ptr<tpvlib::TpvSyncConnectorFacade> connector =
            screen->setupSyncConnectorForUrl(c.url, kNewsType);
        // Registered by the setup call, before anything is sent. The map and the caller hold the
        // same connector.
        ASSERT_EQ(screen->connDic.count(c.url), 1u);
        EXPECT_EQ(screen->connDic[c.url], connector);
        EXPECT_EQ(connector->interactionContentType(), kNewsType);
        EXPECT_EQ(connector->delegate(), std::static_pointer_cast<tpvlib::TpvConnectorDelegate>(
                                             std::shared_ptr<NewsScreen>(screen)));
        // Blocks until the reply has been reported, so the checks below need no run of the loop.
        connector->syncGet(c.url);
        EXPECT_EQ(screen->reports, c.reports);
        EXPECT_EQ(bannerText(), c.banner);
        EXPECT_TRUE(screen->connDic.empty());
    }
    // Two rows, "alpha" and "beta", from the first case; the failed one neither added rows nor
    // took any away.
    EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 2);

    // One never sent goes with the screen's other requests (it has no URL of its own yet).
    screen->setupSyncConnectorForUrl(server.url("/news?later"), kNewsType);
    screen->reports.clear();
    screen->cancelConnection();
    // The connector is listed under the URL given at setup, yet reports an empty one, as it learns
    // its own only when it is sent.
    EXPECT_EQ(screen->reports, std::vector<std::string>{"cancelled "});
    EXPECT_TRUE(screen->connDic.empty());
    // The two cases made one request each; the connector that was never sent did not reach the
    // server.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(TpvRootScreenTest, PageViewsBeginAndEndUnderTheScreensClassName) {
    using Event = platform::UsageAnalytics::PageEvent;
    // Cleared a second time, because the pushes in SetUp have already recorded page events for the
    // news screens.
    platform::UsageAnalytics::reset();
    auto offers = std::make_shared<OffersScreen>(moc);
    nav->pushViewController(offers, false);
    offers->back();
    loop().advance(1);
    // The page that comes in begins before the page that leaves ends, both on the push and on the
    // way back. OffersScreen adds nothing to NewsScreen, so its name can come only from the
    // object's actual class.
    EXPECT_EQ(platform::UsageAnalytics::pageEvents(),
              (std::vector<Event>{{Event::Kind::Begin, "OffersScreen"},
                                  {Event::Kind::End, "NewsScreen"},
                                  {Event::Kind::Begin, "NewsScreen"},
                                  {Event::Kind::End, "OffersScreen"}}));
}

TEST_F(TpvRootScreenTest, SecondConnectorUnderOneUrlReplacesTheFirst) {
    server.route("GET", "/held", Reply::stalled(Reply::Kind::StallAfterHeaders, "late"));
    const std::string url = server.url("/held");
    auto first = screen->setupAsyncConnectorForUrl(url, 1);
    first->fetchGets(url);
    // Takes over the URL's place in connDic. The first connector lives on through the local
    // pointer, still running, and no longer gets the screen's cancel; the test must stop it
    // itself.
    auto second = screen->setupAsyncConnectorForUrl(url, 2);
    EXPECT_EQ(screen->connDic.size(), 1u);
    EXPECT_EQ(screen->connDic[url], second);
    screen->cancelConnection();
    // The first is no longer the screen's to cancel.
    EXPECT_TRUE(first->isUnderway());
    first->cancelConnection();
}

TEST_F(TpvRootScreenTest, ViewConnectorsStayWithTheScreenUntilItCancelsThemAll) {
    // The screen is passed twice, once for each role the view needs: displayer of its images and
    // holder of its connectors.
    auto wall = std::make_shared<WallView>(platform::ui::Rect(0, 0, 320, 100), screen, screen);
    screen->view()->addSubview(wall);
    const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/wall";
    wall->setupAsyncConnectorForUrl(refused, 3)->fetchGets(refused);
    ASSERT_EQ(screen->connDic.count(refused), 1u);
    ASSERT_TRUE(loop().runUntil([&] { return !wall->reports.empty(); }));
    // The view's failure shows its banner, and the screen still holds the connector.
    EXPECT_EQ(wall->reports, (std::vector<std::string>{"failed"}));
    EXPECT_EQ(bannerText(), "未能连接到服务器。");
    // Differs from the screen's own requests, whose connectors leave connDic with their report.
    // One belonging to a view stays, finished or not, until the screen cancels them all.
    EXPECT_EQ(screen->connDic.count(refused), 1u);
    EXPECT_TRUE(screen->reports.empty());

    server.route("GET", "/held", Reply::stalled(Reply::Kind::StallAfterHeaders, "late"));
    const std::string held = server.url("/held");
    wall->setupAsyncConnectorForUrl(held, 3)->fetchGets(held);
    ASSERT_TRUE(loop().runUntil([&] { return server.stalledCount() == 1; }));
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(wall->reports.back(), "cancelled " + held);
    EXPECT_TRUE(screen->connDic.empty());
    // The connector was kept by the screen but reports to the view that set it up, so the screen's
    // list is still empty after the cancel.
    EXPECT_TRUE(screen->reports.empty());

    // Without a holder the view's requests run and nobody keeps them.
    auto loose = std::make_shared<WallView>(
        platform::ui::Rect(), std::weak_ptr<tpvlib::TpvImageDisplayerDelegate>(),
        std::weak_ptr<tpvlib::TpvConnectionTriggerHolderDelegate>());
    auto c = loose->setupAsyncConnectorForUrl(refused, 3);
    c->fetchGets(refused);
    EXPECT_TRUE(c->isUnderway());
    ASSERT_TRUE(loop().runUntil([&] { return !loose->reports.empty(); }));
}

TEST_F(TpvRootScreenTest, ConsumerViewRegistersItsImagesWithTheScreen) {
    auto wall = std::make_shared<WallView>(platform::ui::Rect(0, 0, 320, 100), screen, screen);
    wall->fetchImage({}, false);
    EXPECT_TRUE(wall->imageUrls.empty());
    const std::string a = server.url("/a.png"), b = server.url("/b.png");
    // Held back on purpose, so both images are still pending when the screen is popped and there
    // is something to cancel.
    server.route("GET", "/a.png", Reply::stalled(Reply::Kind::StallAfterHeaders, ""));
    server.route("GET", "/b.png", Reply::stalled(Reply::Kind::StallAfterHeaders, ""));
    wall->fetchImage({a, b}, false);
    EXPECT_EQ(wall->imageUrls, (std::vector<std::string>{a, b}));
    EXPECT_EQ(screen->imageUrlDic.size(), 2u);
    EXPECT_TRUE(wall->currentUrlMatchView(a));
    EXPECT_FALSE(wall->currentUrlMatchView(a + "x"));
    // An empty list is ignored rather than taken as a wish to clear: the two URLs stay.
    wall->fetchImage({}, false);
    EXPECT_EQ(wall->imageUrls.size(), 2u);
    auto cache = tpvlib::TpvImageManager::instance().imageCache();
    EXPECT_EQ(cache->pendingUrls().size(), 2u);
    nav->popViewControllerAnimated(false);
    EXPECT_TRUE(cache->pendingUrls().empty());
    // The image manager is one object for the whole process, so it is emptied here for the tests
    // that follow.
    tpvlib::TpvImageManager::instance().resetForTesting();
}

TEST_F(TpvRootScreenTest, BarButtonsFitTheirTitlesAndTheBackButtonPops) {
    int taps = 0;
    screen->addRightBarButtonWithTitle("", screen, [&] { ++taps; });
    // The bar places its items; their sizes are the buttons' own.
    EXPECT_EQ(screen->rightButton->frame().size, (platform::ui::Size{20, 44}));
    EXPECT_TRUE(screen->rightButton->onRight());
    screen->addRightBarButtonWithTitle("Submit the form", screen, [&] { ++taps; });
    const double expected = tpvlib::TpvCommonUtils::sizeForText(
                                "Submit the form", tpvlib::TpvCommonUtils::boldFontWithSize(13))
                                .width +
                            20;
    EXPECT_NEAR(screen->rightButton->frame().size.width, expected, 0.001);
    // More than twice the fixed 20 points, so the width compared above really depends on the
    // measured text.
    EXPECT_GT(expected, 40);
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem()->customView(), screen->rightButton);
    ui.tap(screen->rightButton);
    // The second button replaced the first and both actions raise the same counter, so 1 also
    // shows that only one of them answered.
    EXPECT_EQ(taps, 1);
    screen->setRightButtonTitle("Send");
    EXPECT_EQ(screen->rightButton->titleForState(0), "Send");

    // The back button is the screen's left item and pops it.
    auto back = std::dynamic_pointer_cast<tpvlib::TpvBarItemButton>(
        screen->navigationItem()->leftBarButtonItem()->customView());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->forBackStyle());
    EXPECT_EQ(back->frame().size, (platform::ui::Size{48, 44}));
    back->sendActionsForControlEvents(platform::ui::UIControlEventTouchUpInside);
    loop().advance(1);
    EXPECT_EQ(nav->topViewController(), home);
}

TEST_F(TpvRootScreenTest, TitleDotsCountOnAcrossScreens) {
    screen->startLoadingTitle();
    std::vector<std::string> titles;
    // Read before each step of the clock, so the first title is the one set at the start. The dots
    // go from 0 to 6 and the eighth title has none again, a cycle of seven.
    for (int i = 0; i < 8; ++i) {
        titles.push_back(screen->navigationItem()->title());
        loop().advance(0.5);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"正在加载", "正在加载.", "正在加载..",
                                                "正在加载...", "正在加载....", "正在加载.....",
                                                "正在加载......", "正在加载"}));
    screen->resetTitle("News");
    EXPECT_EQ(screen->titleTimer(), nullptr);
    loop().advance(2);
    EXPECT_EQ(screen->navigationItem()->title(), "News");
    // The next screen goes on from the shared count.
    home->startLoadingTitle();
    // The eight steps above left the count at one dot, and starting here takes the next, two. The
    // 2 s after the reset added nothing, since the timer was gone; four more steps would have
    // shown otherwise.
    EXPECT_EQ(home->navigationItem()->title(), "正在加载..");
    home->stopLoadingTitle();
}

TEST_F(TpvRootScreenTest, BarShownTwiceKeepsTheFirstAndWaitsForTheCloseToEnd) {
    screen->showAsyncLoadingView("one", false);
    screen->showAsyncLoadingView("two", true);
    EXPECT_EQ(screen->asyncLoadingLabel()->text(), "one");
    // The second call is dropped whole, its blocking flag as well as its text, so the screen still
    // takes touches.
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    screen->closeAsyncLoadingView();
    // The old bar still exists while it slides out, so a request for a new one is dropped in that
    // time, not queued.
    screen->showAsyncLoadingView("three", false);
    EXPECT_EQ(screen->asyncLoadingLabel()->text(), "one");
    // Set while the bar is still closing; the text is picked up when the slide ends, which is when
    // the notice appears.
    screen->connectionResultMessage = "Saved";
    loop().advance(0.2);
    EXPECT_EQ(screen->asyncLoadingBackgroundView(), nullptr);
    // The result text follows as the tiny notice, then leaves.
    ASSERT_NE(screen->tinyNotifyLabel(), nullptr);
    EXPECT_EQ(screen->tinyNotifyLabel()->text(), "Saved");
    EXPECT_EQ(screen->tinyNotifyBackgroundView()->frame().origin.y, 480 - 23);
    EXPECT_EQ(screen->tinyNotifyBackgroundView()->superview(), window());
    // Counted from the notice's appearance: 0.2 s to slide in, in place until 2.2 s, out by 2.4 s.
    // The checks fall at 2.1 s (still in place), 2.3 s (frame already at 480, view still there)
    // and 2.45 s (removed).
    loop().advance(0.2);
    loop().advance(1.9);  // shown in place for 2 s, then 0.2 s sliding out
    EXPECT_EQ(screen->tinyNotifyBackgroundView()->frame().origin.y, 480 - 23);
    loop().advance(0.2);
    EXPECT_EQ(screen->tinyNotifyBackgroundView()->frame().origin.y, 480);
    loop().advance(0.15);
    EXPECT_EQ(screen->tinyNotifyBackgroundView(), nullptr);
    screen->showAsyncLoadingView("four", false);
    EXPECT_EQ(screen->asyncLoadingLabel()->text(), "four");
}

TEST_F(TpvRootScreenTest, OnlyThePlayerOnTopLetsTheDeviceTurn) {
    // A news screen is on top here, and the controller refuses even portrait, the orientation it
    // is already in. Once the player is on top, the answers change without anything being set on
    // the controller.
    EXPECT_FALSE(nav->shouldAutorotate());
    EXPECT_FALSE(nav->shouldAutorotateToInterfaceOrientation(
        platform::ui::UIInterfaceOrientation::Portrait));
    nav->pushViewController(std::make_shared<tpvlib::DirectionMPMoviePlayerViewController>(),
                            false);
    EXPECT_TRUE(nav->shouldAutorotate());
    EXPECT_TRUE(nav->shouldAutorotateToInterfaceOrientation(
        platform::ui::UIInterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(nav->supportedInterfaceOrientations(),
              static_cast<unsigned>(platform::ui::UIInterfaceOrientationMaskLandscape));
}

}  // namespace
