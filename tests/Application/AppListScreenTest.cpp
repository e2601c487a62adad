// The list screens' base against the stand-in server: a list of posts written the way feature
// lists are (page 0 for newer items, the next page for older ones, a short page is the last)
// pulled, scrolled and loaded as a user would: the table hidden until the first load ends,
// the placeholder of an empty list, the pull distance, one user load at a time, the footer's
// states through to the last page, failures with and without cached rows, a screen without
// placeholder, popping mid-load; emptiness by sections, the footer row, badges and row heights.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/List/ConfigurableTextCell.h"
#include "Application/Block/FrameworkElements/List/EmptyMessageView.h"
#include "Application/Block/FrameworkElements/List/VerticalLayoutItemInfoCell.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvPullRefreshTableFooterView.h"
#include "tpvlib/UIElements/TpvPullRefreshTableHeaderView.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using application::BaseListViewController;
using application::ConfigurableTextCell;
using Footer = tpvlib::TpvPullRefreshTableFooterView;
using Reply = testing::HttpStandInServer::Reply;

namespace {

// Drives a BaseListViewController subclass through whole load cycles against a local HTTP server
// and checks the requests, fields and views that result. PostList turns a load into a GET of one
// page, and its connectDone writes the reply's lines into the managed object context that the
// table's rows are fetched from. The fixture's route builds those replies from `total`. The
// loading tests start with a gesture or loadListData and then run the loop until connDic is empty,
// because rows, footer state and flags change in callbacks. Tests that need a held or failing
// reply replace the /posts route before they load. The last two tests load nothing and call the
// screen's helpers directly.
constexpr std::int32_t kPostsType = 31;
// Shared by the server route and PostList::connectDone: the reply is cut to this size and a
// smaller count is read as the end, so the two must agree.
constexpr int kPageSize = 10;
constexpr const char* kEntity = "ListScreenPost";

// Has no members of its own: rank and title are set and read by key. SetUp registers it under
// kEntity, the name that insert and the fetch use.
class ListScreenPost : public platform::ManagedObject {};

// One post per line of the reply: "<rank> <title>".
class PostList : public BaseListViewController {
  public:
    PostList(Context moc, std::string base)
        : BaseListViewController(std::move(moc), true, true), base_(std::move(base)) {}
    // The tag selects the base constructor for a screen without placeholder; loading and parsing
    // stay the same.
    PostList(NoEmptyMessage tag, Context moc, std::string base)
        : BaseListViewController(tag, std::move(moc), true, true, 0), base_(std::move(base)) {}

    // The base runs first, then this override picks the page. A load of older items advances
    // currentStartIndex before the request goes out, so after page 0 the first one asks for page
    // 1. A load of newer items asks for page 0 and leaves the index alone, so a pull does not lose
    // the place reached by scrolling.
    void loadListData(std::int32_t trigger, bool forNew) override {
        BaseListViewController::loadListData(trigger, forNew);
        currentType = kPostsType;
        if (!forNew) ++currentStartIndex;
        const std::string url =
            base_ + "/posts?page=" + std::to_string(forNew ? 0 : currentStartIndex);
        setupAsyncConnectorForUrl(url, kPostsType)->fetchGets(url);
    }

    // Stores the posts and refreshes the table before handing over to the base, so the base ends
    // the load with the new rows already in place. Each line must begin with a number, as
    // std::stoi throws otherwise. An empty body skips the loop and gives a count of 0. No search
    // is made for a stored post of the same rank.
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t type) override {
        int count = 0;
        std::string body(data.begin(), data.end());
        std::size_t start = 0;
        while (start < body.size()) {
            std::size_t end = body.find('\n', start);
            // The last line has no newline after it; its end becomes the body's size, and start
            // then moves past it, which ends the loop.
            if (end == std::string::npos) end = body.size();
            std::string line = body.substr(start, end - start);
            std::size_t space = line.find(' ');
            auto post = MOC->insert(kEntity);
            post->setValue("rank", std::stoi(line.substr(0, space)));
            post->setValue("title", line.substr(space + 1));
            ++count;
            start = end + 1;
        }
        MOC->save();
        refreshTable();
        // Read before the base call, so that whatever the base does to its load state cannot
        // change which kind of load this was.
        const bool older = !loadForNewItem;
        BaseListViewController::connectDone(data, url, type);
        // Set after the base has finished, so this is the last footer state written here. Short
        // replies count as the end for older items only: page 0 with 3 posts says nothing about
        // the pages after it. If the total were 20, page 1 would be full, and it would take an
        // empty page 2 to reach this state.
        if (older && count < kPageSize) setFooterRefreshViewStatus(Footer::kNoMoreResults);
    }
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t type) override {
        // Supplies a general text when the error brings none, before the base handles the failure.
        // FailedLoadShowsTheBannerAndThePlaceholderOnlyWithoutRows expects that text in the
        // banner.
        if (connectionMessageIsEmpty(error))
            connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
        BaseListViewController::connectFailed(error, url, type);
    }

    void configureMOCFetchConditions() override {
        entityName = kEntity;
        // Rank is stored as an integer, so post 10 sorts after post 9, which it would not do as
        // text.
        descriptors = {{"rank", true}};
    }
    // One row more than the posts, for the footer: 10 posts give 11 rows, with the footer at row
    // 10. Without a fetch result or sections the footer is the single row, and the early return
    // also keeps sections()[section] from being read out of range.
    int tableViewNumberOfRowsInSection(UITableView&, int section) override {
        if (!fetchedRC || fetchedRC->sections().empty()) return 1;
        return static_cast<int>(fetchedRC->sections()[section].numberOfObjects()) + 1;
    }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView&, const NSIndexPath& path) override {
        // Must come before the lookup: the footer's row lies one past the last post, so fetchedRC
        // has no object for it.
        if (currentCellIsFooter(path)) return drawFooterCell();
        auto post = fetchedRC->objectAtIndexPath(
            {static_cast<std::size_t>(path.section), static_cast<std::size_t>(path.row)});
        return configureCommonGroupedCell("post", post->value("title").stringValue(), 0, "", path,
                                          true, false, 0);
    }

  private:
    std::string base_;
};

// Builds a body in the form connectDone parses, with newlines between lines but none at the end.
// page(0, 2) gives "0 Post 0", a newline and "1 Post 1"; a count of 0 gives an empty string.
std::string page(int first, int count) {
    std::string body;
    for (int i = first; i < first + count; ++i) {
        if (!body.empty()) body += "\n";
        body += std::to_string(i) + " Post " + std::to_string(i);
    }
    return body;
}

class AppListScreenTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        platform::ManagedObjectContext::registerEntity<ListScreenPost>(kEntity);
        // Page n holds posts n*10 .. n*10+9 up to `total`.
        server.route("GET", "/posts", [this](const testing::HttpStandInServer::Request& r) {
            const int n = std::stoi(r.queryValue("page").value_or("0"));
            const int first = n * kPageSize;
            const int count = std::max(0, std::min(kPageSize, total - first));
            return Reply::text(page(first, count));
        });
    }
    // Builds the screen on the current `moc`, so a test that wants another context must replace it
    // first. The new screen also replaces `list`, which the helpers below read.
    std::shared_ptr<PostList> pushList(bool placeholder = true) {
        list = placeholder ? std::make_shared<PostList>(moc, server.baseURL())
                           : std::make_shared<PostList>(BaseListViewController::NoEmptyMessage{},
                                                        moc, server.baseURL());
        push(list);
        return list;
    }
    // Page numbers in the order the server lists its requests; a request without the parameter
    // shows as an empty string.
    std::vector<std::string> pagesAsked() const {
        std::vector<std::string> pages;
        for (const auto& r : server.requests()) pages.push_back(r.queryValue("page").value_or(""));
        return pages;
    }
    // `n` is the server's running total, not the number of requests of one load, so later loads
    // pass the earlier count plus one. The empty connDic adds that the screen has no connection
    // left open, not merely that the server was asked. Callers assert the result, since false
    // means the wait ended without both.
    bool runUntilRequests(std::size_t n) {
        return loop().runUntil([&] { return server.requestCount() >= n && list->connDic.empty(); });
    }
    // The pointer is tested first because the screen drops the view once it has faded out.
    bool placeholderShown() const {
        return list->emptyMessageView && ui.isOnScreen(*list->emptyMessageView);
    }

    int total = 0;
    // Keeps the screen alive after it is popped, so its state can still be examined.
    std::shared_ptr<PostList> list;
};

TEST_F(AppListScreenTest, FirstLoadShowsThePlaceholderThenAPullFillsTheTable) {
    pushList();
    EXPECT_EQ(list->tableView->alpha(), 0);
    EXPECT_EQ(list->tableView->frame(), list->view()->bounds());
    // The header sits just above the first row.
    const Rect header = list->headerRefreshView->frame();
    EXPECT_EQ(header.origin.y + header.size.height, 0);

    // The automatic first load finds nothing: the placeholder, the table still hidden.
    list->loadListData(1, true);
    ASSERT_TRUE(runUntilRequests(1));
    ui.settle(0.5);
    EXPECT_TRUE(list->autoLoaded);
    EXPECT_TRUE(placeholderShown());
    EXPECT_TRUE(ui.isTextVisible("Nothing here yet."));
    EXPECT_EQ(list->tableView->alpha(), 0);
    EXPECT_EQ(list->headerRefreshView->state(), tpvlib::TpvRefreshHeader::kNormal);

    // Posts arrive; the user pulls the list down and lets go past the distance.
    total = 3;
    ui.pullDown(list->tableView, 70);
    EXPECT_TRUE(list->reloading);
    EXPECT_EQ(list->headerRefreshView->state(), tpvlib::TpvRefreshHeader::kLoading);
    ASSERT_TRUE(runUntilRequests(2));
    EXPECT_FALSE(list->reloading);
    EXPECT_EQ(list->currentLoadTriggerType, 0);
    // The placeholder fades out in 0.1 s, then goes.
    EXPECT_EQ(list->tableView->alpha(), 1);
    ui.settle(0.5);
    EXPECT_EQ(list->emptyMessageView, nullptr);
    EXPECT_EQ(list->headerRefreshView->state(), tpvlib::TpvRefreshHeader::kNormal);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "0"}));
    // Three posts are fewer than a page, yet the footer still offers more, because a pull loads
    // newer items and connectDone does not judge the end from those.
    for (const char* title : {"Post 0", "Post 1", "Post 2", "Load more"})
        EXPECT_TRUE(ui.isTextVisible(title)) << title;
}

TEST_F(AppListScreenTest, ReleasingAtTheDistanceLoadsAndASecondPullWaits) {
    server.route("GET", "/posts", Reply::stalled(Reply::Kind::StallBeforeHeaders, page(0, 2)));
    pushList();
    // No load has ended here to reveal the table, so the test makes it visible itself before
    // dragging.
    list->tableView->setAlpha(1);
    struct Case {
        double pull;
        bool loads;
    } cases[] = {{64.9, false}, {65, true}};
    // The order matters: 64.9 must leave the screen idle, while 65 starts a load that the server
    // holds, so reloading stays true from then on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pull);
        auto& table = *list->tableView;
        table.beginDragging();
        table.dragBy({0, c.pull});
        EXPECT_DOUBLE_EQ(table.contentOffset().y, -c.pull);
        table.endDragging();
        ui.settle(0.5);
        EXPECT_EQ(list->reloading, c.loads);
    }
    // Waits until the first request is really held by the server; only then does the next pull
    // overlap a running load.
    ASSERT_TRUE(loop().runUntil([&] { return server.stalledCount() >= 1; }));
    // A second pull while the first load runs asks for nothing.
    ui.pullDown(list->tableView, 80);
    server.releaseStalled();
    ASSERT_TRUE(loop().runUntil([&] { return list->connDic.empty(); }));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_FALSE(list->reloading);
    // Two posts and the footer row.
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 3);
}

TEST_F(AppListScreenTest, OlderPagesLoadFromTheFooterUntilTheLastOne) {
    // Gives two full pages and one of 2 posts. The row counts with the footer are therefore 11,
    // then 21, then 23.
    total = 22;
    pushList();
    list->loadListData(1, true);
    ASSERT_TRUE(runUntilRequests(1));
    ui.settle(0.5);
    ASSERT_EQ(list->tableView->numberOfRowsInSection(0), 11);
    EXPECT_EQ(list->getFooterRefreshViewStatus(), Footer::kNormal);

    const std::vector<std::pair<int, int>> steps = {{1, 21}, {2, 23}};
    for (auto [pageNo, rows] : steps) {
        SCOPED_TRACE(pageNo);
        const std::size_t before = server.requestCount();
        // The largest offset that still fills the view. It is worked out again at each step
        // because the content grows with each page.
        const double bottom =
            list->tableView->contentSize().height - list->tableView->bounds().size.height;
        ui.scrollTo(list->tableView, {0, bottom});
        EXPECT_TRUE(list->reloading);
        ASSERT_TRUE(runUntilRequests(before + 1));
        EXPECT_FALSE(list->reloading);
        EXPECT_EQ(pagesAsked().back(), std::to_string(pageNo));
        EXPECT_EQ(list->tableView->numberOfRowsInSection(0), rows);
    }
    // The short page was the last: the footer says so and further scrolling asks nothing.
    EXPECT_EQ(list->getFooterRefreshViewStatus(), Footer::kNoMoreResults);
    EXPECT_EQ(list->footerRefreshView->statusLabel()->text(), "No more results");
    ui.scrollTo(list->tableView, {0, list->tableView->contentSize().height - 200});
    ui.settle(0.5);
    EXPECT_EQ(server.requestCount(), 3u);
    // loadListData raises the index before it sends anything, so an index still at 2 shows that
    // the last scroll did not even start a load.
    EXPECT_EQ(list->currentStartIndex, 2);
}

TEST_F(AppListScreenTest, FailedLoadShowsTheBannerAndThePlaceholderOnlyWithoutRows) {
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached rows" : "no rows");
        tpvlib::TpvUIUtils::resetForTesting();
        // A fresh context for each pass, made before pushList hands it to the screen; otherwise
        // rows could carry over from one case to the other.
        moc = platform::ManagedObjectContext::create();
        if (cached) {
            auto post = moc->insert(kEntity);
            post->setValue("rank", 1);
            post->setValue("title", "Kept post");
            moc->save();
        }
        server.route("GET", "/posts", Reply::text("down", 500));
        pushList();
        // Fetches the saved post into the table before the load starts, so the failure meets a
        // list that already has its row.
        list->refreshTable();
        list->loadListData(1, true);
        ASSERT_TRUE(loop().runUntil([&] { return list->connDic.empty(); }));
        EXPECT_EQ(bannerText(), "The operation failed. Please try again.");
        // A failed automatic load still counts as done.
        EXPECT_TRUE(list->autoLoaded);
        ui.settle(3);
        EXPECT_EQ(placeholderShown(), !cached);
        EXPECT_EQ(list->tableView->alpha(), cached ? 1 : 0);
        EXPECT_EQ(ui.isTextVisible("Kept post"), cached);
        nav->popViewControllerAnimated(false);
    }
}

TEST_F(AppListScreenTest, ScreenWithoutPlaceholderShowsItsTableAtOnce) {
    pushList(false);
    EXPECT_TRUE(list->noNeedDisplayEmptyMsg);
    EXPECT_EQ(list->tableView->alpha(), 1);
    list->loadListData(2, true);
    // `total` is 0 here, so the reply is empty and the footer is the one row left to show.
    ASSERT_TRUE(runUntilRequests(1));
    ui.settle(0.5);
    EXPECT_EQ(list->emptyMessageView, nullptr);
    EXPECT_EQ(list->tableView->alpha(), 1);
    EXPECT_TRUE(ui.isTextVisible("Load more"));
}

TEST_F(AppListScreenTest, PoppingMidLoadResetsNeitherHeaderNorReloading) {
    server.route("GET", "/posts", Reply::stalled(Reply::Kind::StallBeforeHeaders, page(0, 1)));
    pushList();
    list->tableView->setAlpha(1);
    ui.pullDown(list->tableView, 70);
    ASSERT_TRUE(list->reloading);
    ASSERT_TRUE(loop().runUntil([&] { return server.stalledCount() >= 1; }));
    nav->popViewControllerAnimated(false);
    // Popping drops the connection, so the load ends without the callbacks that would clear
    // reloading and close the header. Both therefore keep their loading state, which is still
    // readable because the fixture holds the screen.
    EXPECT_TRUE(list->connDic.empty());
    EXPECT_TRUE(list->reloading);
    EXPECT_EQ(list->headerRefreshView->state(), tpvlib::TpvRefreshHeader::kLoading);
}

TEST_F(AppListScreenTest, AnAutomaticLoadDuringAPullLeavesThePullItsOwnEnd) {
    // Each page's reply waits until the test opens its gate (or 10 s pass).
    struct Gates {
        std::mutex mutex;
        std::condition_variable changed;
        std::set<std::string> open;
        int waiting = 0;
    };
    auto gates = std::make_shared<Gates>();
    server.route("GET", "/posts", [gates](const testing::HttpStandInServer::Request& r) {
        const std::string n = r.queryValue("page").value_or("0");
        std::unique_lock<std::mutex> hold(gates->mutex);
        ++gates->waiting;
        gates->changed.notify_all();
        // The wait releases the mutex while it sleeps, so a second request can enter and the test
        // can open a gate. The time limit keeps a failed test from holding the handler for good.
        gates->changed.wait_for(hold, std::chrono::seconds(10),
                                [&] { return gates->open.count(n) > 0; });
        --gates->waiting;
        return Reply::text(page(std::stoi(n) * kPageSize, 2));
    });
    auto waiting = [gates] {
        std::lock_guard<std::mutex> hold(gates->mutex);
        return gates->waiting;
    };
    auto openGate = [gates](const std::string& n) {
        std::lock_guard<std::mutex> hold(gates->mutex);
        gates->open.insert(n);
        gates->changed.notify_all();
    };
    // Both orders of the two replies: the pull's first, then the automatic load's first.
    for (bool pullAnswersFirst : {true, false}) {
        SCOPED_TRACE(pullAnswersFirst);
        {
            std::lock_guard<std::mutex> hold(gates->mutex);
            // Gates stay open once opened, so the second pass has to close those of the first.
            gates->open.clear();
        }
        pushList();
        list->tableView->setAlpha(1);
        ui.pullDown(list->tableView, 70);
        ASSERT_TRUE(list->reloading);
        // The pull must be held before the automatic load starts; the count of 2 below then means
        // that both are running together.
        ASSERT_TRUE(loop().runUntil([&] { return waiting() == 1; }));
        // An automatic load of older items (page 1) starts while the pull (page 0) still runs.
        list->loadListData(2, false);
        ASSERT_TRUE(loop().runUntil([&] { return waiting() == 2; }));
        EXPECT_TRUE(list->reloading);

        openGate(pullAnswersFirst ? "0" : "1");
        // Stops between the two replies, where the flags differ by order. If the pull answered
        // first, reloading is already false and autoLoaded not yet true; if the automatic load
        // did, it is the other way round.
        ASSERT_TRUE(loop().runUntil([&] { return list->connDic.size() == 1; }));
        EXPECT_EQ(list->reloading, !pullAnswersFirst);
        EXPECT_EQ(list->autoLoaded, !pullAnswersFirst);
        openGate(pullAnswersFirst ? "1" : "0");
        ASSERT_TRUE(loop().runUntil([&] { return list->connDic.empty(); }));
        ui.settle(0.5);
        // The pull's header closed, the automatic load marked, and the list pulls again.
        EXPECT_FALSE(list->reloading);
        EXPECT_TRUE(list->autoLoaded);
        EXPECT_EQ(list->headerRefreshView->state(), tpvlib::TpvRefreshHeader::kNormal);
        const std::size_t before = server.requestCount();
        // Both gates are open by now, so this pull is answered without a hold. It shows that
        // neither order leaves the screen stuck in a state that refuses a new load.
        ui.pullDown(list->tableView, 70);
        EXPECT_TRUE(list->reloading);
        ASSERT_TRUE(loop().runUntil(
            [&] { return server.requestCount() > before && list->connDic.empty(); }));
        EXPECT_FALSE(list->reloading);
        nav->popViewControllerAnimated(false);
    }
}

TEST_F(AppListScreenTest, EmptinessFooterRowBadgesAndRowHeights) {
    pushList();
    // No sections at all: empty, and the only row is the footer.
    EXPECT_TRUE(list->listIsEmpty());
    EXPECT_TRUE(list->currentCellIsFooter({0, 0}));

    // Two sections count as a list even when both are empty of what the user wants.
    for (int rank : {1, 2}) {
        auto post = moc->insert(kEntity);
        post->setValue("rank", rank);
        post->setValue("title", rank == 1 ? "A" : "B");
    }
    moc->save();
    // Grouping by title gives "A" and "B" a section each, with one post apiece. The footer is then
    // row 1 of section 1, just after the last post; row 1 of section 0 is not a footer.
    list->fetchContentFromMOCForFetchedRC(list->fetchedRC, kEntity, "title", {{"rank", true}},
                                          std::nullopt);
    ASSERT_EQ(list->fetchedRC->sections().size(), 2u);
    EXPECT_FALSE(list->listIsEmpty());
    EXPECT_FALSE(list->currentCellIsFooter({0, 1}));
    EXPECT_FALSE(list->currentCellIsFooter({1, 0}));
    EXPECT_TRUE(list->currentCellIsFooter({1, 1}));

    // Zero and negative counts give no text, so a badge appears from 1 upwards.
    EXPECT_EQ(BaseListViewController::badgeText(-1), "");
    EXPECT_EQ(BaseListViewController::badgeText(0), "");
    EXPECT_EQ(BaseListViewController::badgeText(1), "1");
    EXPECT_EQ(BaseListViewController::badgeText(12), "12");

    // Lines are 1.25 x the point size rounded up: a 14-point title line is 18, a 13-point
    // content line 17. A short title alone stays at the 44 minimum; one content line adds its
    // height + 10.
    EXPECT_DOUBLE_EQ(list->calculateCommonCellHeightWithTitle("Hi", "", {0, 0}, true), 44);
    EXPECT_DOUBLE_EQ(list->calculateCommonCellHeightWithTitle("Hi", "x", {0, 0}, true),
                     10 + 18 + 17 + 10 + 10);
    // The width depends on the clickable flag: 40 characters of 7 points are 280, one line in
    // 300 but two in 266.
    const std::string forty(40, 'a');
    EXPECT_DOUBLE_EQ(list->calculateCommonCellHeightWithTitle(forty, "x", {0, 0}, false),
                     10 + 18 + 17 + 10 + 10);
    // The letters alone take 280 points, more than the 266 of a clickable row, and the spaces give
    // places to break. Two lines are 2 x 17.5 = 35; rounding up each line by itself would give 36.
    const std::string words = "aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa";
    EXPECT_DOUBLE_EQ(list->calculateCommonCellHeightWithTitle(words, "x", {0, 0}, true),
                     10 + 35 + 17 + 10 + 10);
    // Header rows: 13-point title, minimum 20, nil title counts 10.
    EXPECT_DOUBLE_EQ(list->calculateHeaderCellHeightWithTitle(std::nullopt, "", {0, 0}), 20);
}

TEST_F(AppListScreenTest, CellBuildersGiveEachRowItsLookAndReuseCells) {
    pushList();
    auto& table = *list->tableView;
    // The count 3 becomes the subtitle's text and the final 6 the layer's corner radius.
    auto grouped = list->configureCommonGroupedCell("g", "Title", 3, "Body", {0, 0}, true, true, 6);
    EXPECT_TRUE(grouped->dropShadow());
    EXPECT_EQ(grouped->layer().cornerRadius(), 6);
    EXPECT_EQ(grouped->subTitleLabel()->text(), "3");
    EXPECT_FALSE(grouped->subTitleLabel()->isHidden());
    EXPECT_EQ(grouped->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);

    // A count of 0 hides the subtitle label, in keeping with badgeText(0) being empty.
    auto plain = list->configurePlainCell("p", "Title", 0, "", {0, 0}, true,
                                          UITableViewCellSelectionStyle::Gray);
    EXPECT_FALSE(plain->dropShadow());
    EXPECT_EQ(plain->layer().cornerRadius(), 0);
    EXPECT_EQ(plain->accessoryType(), UITableViewCellAccessoryType::None);
    EXPECT_EQ(plain->selectionStyle(), UITableViewCellSelectionStyle::Gray);
    EXPECT_EQ(plain->separatorColor(), std::optional(UIColor::clear()));
    EXPECT_TRUE(plain->subTitleLabel()->isHidden());

    auto header = list->configureHeaderCell("h", "Today", 0, "", {0, 0}, false, 0);
    EXPECT_EQ(header->gradientStartColor(), std::optional(UIColor::fromRGB8(246, 244, 241)));
    EXPECT_EQ(header->titleLabel()->textColor(), UIColor::fromRGB8(98, 87, 87));

    auto info = list->drawNoShadowVerticalInfoCell("T", "", "C", "v", false);
    EXPECT_EQ(info->selectionStyle(), UITableViewCellSelectionStyle::None);

    // The footer row carries the footer view and keeps no look of a row.
    auto footer = list->drawFooterCell();
    EXPECT_EQ(list->footerRefreshView->superview(), footer->contentView());
    EXPECT_EQ(footer->selectionStyle(), UITableViewCellSelectionStyle::None);
    EXPECT_EQ(footer->reuseIdentifier(), "footerCell");
    (void)table;
}

}  // namespace
