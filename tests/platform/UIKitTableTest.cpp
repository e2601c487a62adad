#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/FixedTextMeasurer.h"
#include "testing/UiDriver.h"

using namespace platform;
using namespace platform::ui;

namespace {

// A list screen written the way the app's list screens are: a full-size table fed by the
// screen, a pull-to-refresh trigger at 65 points, a detail screen pushed on selection.
class NewsListScreen : public UIViewController,
                       public UITableViewDataSource,
                       public UITableViewDelegate {
  public:
    std::vector<std::string> items;
    std::shared_ptr<UITableView> table;
    std::vector<NSIndexPath> asked;  // rows the table asked cells for
    int created = 0;
    int reused = 0;
    bool reloading = false;
    int loads = 0;
    // Each row under an identifier of its own ("news_<row>"), so no row is ever reused.
    bool identifierPerRow = false;
    std::vector<std::string> scrollEvents;
    std::vector<NSIndexPath> selected;

    class Cell : public UITableViewCell {
      public:
        using UITableViewCell::UITableViewCell;
        int reuses = 0;
        void prepareForReuse() override { ++reuses; }
    };

    void viewDidLoad() override {
        setTitle("资讯");
        table = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Plain);
        table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleHeight);
        table->setDataSource(weakAs<UITableViewDataSource>());
        table->setDelegate(weakAs<UITableViewDelegate>());
        view()->addSubview(table);
    }

    int tableViewNumberOfRowsInSection(UITableView&, int) override {
        return static_cast<int>(items.size());
    }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView& tv, const NSIndexPath& ip) override {
        asked.push_back(ip);
        const std::string id =
            identifierPerRow ? "news_" + std::to_string(ip.row) : std::string("news");
        auto cell = std::dynamic_pointer_cast<Cell>(tv.dequeueReusableCellWithIdentifier(id));
        if (cell) {
            ++reused;
        } else {
            cell = std::make_shared<Cell>(UITableViewCellStyle::Subtitle, id);
            ++created;
        }
        cell->textLabel()->setText(items[std::size_t(ip.row)]);
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&,
                                                           const NSIndexPath&) override {
        return 50.0;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView& tv, const NSIndexPath& ip) override {
        selected.push_back(ip);
        tv.deselectRowAtIndexPath(ip, true);
        auto detail = std::make_shared<UIViewController>();
        detail->setTitle(items[std::size_t(ip.row)]);
        navigationController()->pushViewController(detail, true);
    }
    void scrollViewWillBeginDragging(UIScrollView&) override { scrollEvents.push_back("begin"); }
    void scrollViewDidEndDragging(UIScrollView& sv, bool decelerate) override {
        scrollEvents.push_back(decelerate ? "end+decelerate" : "end");
        if (sv.contentOffset().y <= -65 && !reloading) {
            reloading = true;
            ++loads;
            // The header stays open while loading.
            sv.setContentInset(EdgeInsets{60, 0, 0, 0});
        }
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override { scrollEvents.push_back("rest"); }
};

class UIKitTableTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        screen = std::make_shared<NewsListScreen>();
        for (int i = 0; i < 100; ++i) screen->items.push_back("新闻 " + std::to_string(i));
        nav = UINavigationController::create(screen);
        window = UIWindow::create(Rect(0, 0, 320, 480));
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        driver.layout();
    }
    void TearDown() override {
        window.reset();
        UIKitTest::TearDown();
    }
    std::shared_ptr<NewsListScreen> screen;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

TEST_F(UIKitTableTest, AsksOnlyForVisibleRowsAndReusesCellsThatScrollAway) {
    auto& table = screen->table;
    // 416 points of table (480 - 20 status bar - 44 bar) show rows 0..8 at 50 points each.
    EXPECT_EQ(table->frame(), Rect(0, 0, 320, 416));
    ASSERT_EQ(screen->asked.size(), 9u);
    EXPECT_EQ(screen->asked.back(), (NSIndexPath{0, 8}));
    EXPECT_EQ(screen->created, 9);
    EXPECT_EQ(table->contentSize().height, 5000);
    EXPECT_TRUE(driver.isTextVisible("新闻 8"));
    EXPECT_FALSE(driver.isTextVisible("新闻 9"));
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath{0, 20}), nullptr);

    screen->asked.clear();
    table->setContentOffset(Point{0, 100});  // rows 2..10
    EXPECT_EQ(screen->asked, (std::vector<NSIndexPath>{{0, 9}, {0, 10}}));
    EXPECT_EQ(screen->reused, 2);  // rows 0 and 1 went to the pool and came back
    EXPECT_EQ(screen->created, 9);
    auto visible = table->indexPathsForVisibleRows();
    ASSERT_EQ(visible.size(), 9u);
    EXPECT_EQ(visible.front(), (NSIndexPath{0, 2}));
    auto cell = std::dynamic_pointer_cast<NewsListScreen::Cell>(
        table->cellForRowAtIndexPath(NSIndexPath{0, 10}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuses, 1);
    EXPECT_EQ(cell->textLabel()->text(), "新闻 10");
    EXPECT_EQ(cell->frame(), Rect(0, 500, 320, 50));

    // A reload asks again only for what is visible, from the pool.
    screen->asked.clear();
    table->reloadData();
    EXPECT_EQ(screen->asked.size(), 9u);
    EXPECT_EQ(screen->created, 9);
}

// A list that grows at its end while it shows its newest row, each row under an identifier of
// its own: the table keeps the cells of the rows shown and its small pool, however many rows
// went past; a row that comes back is made again, and a reload still takes the rows shown from
// the pool.
TEST_F(UIKitTableTest, RowsThatLeftTheScreenUnderIdentifiersOfTheirOwnAreNotKept) {
    auto& table = screen->table;
    screen->identifierPerRow = true;
    screen->items.clear();
    table->reloadData();
    const std::size_t cellsBefore = UITableViewCell::liveCount();
    for (int i = 0; i < 1000; ++i) {
        screen->items.push_back("消息 " + std::to_string(i));
        table->reloadData();
        table->scrollToRowAtIndexPath(NSIndexPath{0, i}, UITableViewScrollPosition::Bottom, false);
        driver.layout();
    }
    EXPECT_TRUE(driver.isTextVisible("消息 999"));
    const std::size_t visible = table->visibleCells().size();
    EXPECT_LE(visible, 10u);
    EXPECT_LE(table->reusableCellCount(), table->reusableCellLimit());
    EXPECT_LE(table->reusableCellLimit(), 10u + UITableView::kSpareReusableCells);
    EXPECT_LE(UITableViewCell::liveCount(), cellsBefore + visible + table->reusableCellLimit());

    // A reload makes no row: the rows shown come back from the pool.
    const int created = screen->created;
    table->reloadData();
    EXPECT_EQ(screen->created, created);
    EXPECT_TRUE(driver.isTextVisible("消息 999"));

    // The first row, long gone, is made again when scrolled to.
    table->scrollToRowAtIndexPath(NSIndexPath{0, 0}, UITableViewScrollPosition::Top, false);
    driver.layout();
    EXPECT_TRUE(driver.isTextVisible("消息 0"));
    EXPECT_GT(screen->created, created);
    EXPECT_LE(table->reusableCellCount(), table->reusableCellLimit());
}

TEST_F(UIKitTableTest, ChangesMarkedForReloadAreReadOnceAtTheLayoutPassOrWhenAskedBefore) {
    auto& table = screen->table;
    // Three changes in a row: the table reads its rows once, at the next layout.
    screen->asked.clear();
    for (int i = 0; i < 3; ++i) {
        screen->items.insert(screen->items.begin(), "快讯 " + std::to_string(i));
        table->setNeedsReload();
    }
    EXPECT_TRUE(screen->asked.empty());
    driver.layout();
    EXPECT_EQ(screen->asked.size(), 9u);
    EXPECT_EQ(table->contentSize().height, 5150);
    EXPECT_TRUE(driver.isTextVisible("快讯 2"));
    EXPECT_FALSE(driver.isTextVisible("新闻 6"));
    // Asked about its rows before the layout, the table answers from the new data.
    screen->items.push_back("新闻 100");
    table->setNeedsReload();
    EXPECT_EQ(table->numberOfRowsInSection(0), 104);
    auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), "快讯 2");
    // Nothing left to do at the layout, nor for reloadDataIfNeeded().
    screen->asked.clear();
    driver.layout();
    table->reloadDataIfNeeded();
    EXPECT_TRUE(screen->asked.empty());
}

// A long list whose rows are costly to measure: 1000 rows of 40 or 80 points.
class LongList : public UITableViewDataSource, public UITableViewDelegate {
  public:
    std::vector<int> asked;  // rows whose height was asked
    int tableViewNumberOfRowsInSection(UITableView&, int) override { return 1000; }
    static double heightOf(int row) { return row % 3 ? 40 : 80; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView&, const NSIndexPath& ip) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "");
        cell->textLabel()->setText("行 " + std::to_string(ip.row));
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&,
                                                           const NSIndexPath& ip) override {
        asked.push_back(ip.row);
        return heightOf(ip.row);
    }
};

TEST_F(UIKitTableTest, WithAnEstimatedHeightOnlyRowsComingIntoViewAreMeasured) {
    auto list = std::make_shared<LongList>();
    auto table = UITableView::create(Rect(0, 0, 320, 400));
    table->setEstimatedRowHeight(40);
    table->setDataSource(list);
    table->setDelegate(list);
    window->addSubview(table);
    table->reloadData();
    // The rows in the first screen, at their own heights.
    EXPECT_LE(list->asked.size(), 12u);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, r}),
                  Rect(0, r == 0 ? 0 : 80 + 40 * (r - 1), 320, LongList::heightOf(r)));
    // The last row, scrolled to the bottom: it and the rows above it on screen are measured,
    // and it ends at the bottom edge.
    list->asked.clear();
    table->scrollToRowAtIndexPath(NSIndexPath{0, 999}, UITableViewScrollPosition::Bottom, false);
    EXPECT_LE(list->asked.size(), 12u);
    const Rect last = table->rectForRowAtIndexPath(NSIndexPath{0, 999});
    EXPECT_EQ(last.size.height, LongList::heightOf(999));
    EXPECT_EQ(last.maxY(), table->bounds().maxY());
    EXPECT_EQ(table->contentSize().height, last.maxY());
    auto bottomCell = table->cellForRowAtIndexPath(NSIndexPath{0, 999});
    ASSERT_TRUE(bottomCell);
    EXPECT_EQ(bottomCell->textLabel()->text(), "行 999");
    // Scrolling up measures the rows coming into view; what was shown stays where it was.
    for (int step = 0; step < 20; ++step) {
        const auto visible = table->indexPathsForVisibleRows();
        ASSERT_FALSE(visible.empty());
        const NSIndexPath anchor = visible.back();
        const double before = table->convertRectToView(table->rectForRowAtIndexPath(anchor),
                                                       nullptr).origin.y;
        Point offset = table->contentOffset();
        offset.y -= 150;
        table->setContentOffset(offset);
        const double after = table->convertRectToView(table->rectForRowAtIndexPath(anchor),
                                                      nullptr).origin.y;
        EXPECT_EQ(after, before + 150) << "step " << step;
        for (const auto& ip : table->indexPathsForVisibleRows())
            EXPECT_EQ(table->rectForRowAtIndexPath(ip).size.height, LongList::heightOf(ip.row));
    }
    // Never more than the rows shown and their neighbours were measured.
    std::sort(list->asked.begin(), list->asked.end());
    list->asked.erase(std::unique(list->asked.begin(), list->asked.end()), list->asked.end());
    EXPECT_LT(list->asked.size(), 150u);
    table->removeFromSuperview();
}

// Rows of mixed heights, each of its own colour and text, whose heights may change between
// reloads.
class MixedList : public UITableViewDataSource, public UITableViewDelegate {
  public:
    std::vector<double> heights;
    MixedList() {
        const double pattern[] = {40, 80, 60, 100, 40, 120, 70};
        for (int r = 0; r < 80; ++r) heights.push_back(pattern[r % 7]);
    }
    int tableViewNumberOfRowsInSection(UITableView&, int) override {
        return static_cast<int>(heights.size());
    }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView& table, const NSIndexPath& ip) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = UITableViewCell::create(UITableViewCellStyle::Default, "row");
            // A row made shorter than its text shows no text on the next row.
            cell->setClipsToBounds(true);
        }
        const double shade = 0.55 + 0.1 * (ip.row % 4);
        cell->setBackgroundColor(UIColor(shade, 1 - shade / 2, 0.4 + 0.05 * (ip.row % 5)));
        cell->textLabel()->setText("行 " + std::to_string(ip.row));
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&,
                                                           const NSIndexPath& ip) override {
        return heights[std::size_t(ip.row)];
    }
};

// The screen lines (pixel rows) of `after` that differ from the line `shift` above them in
// `before`, among the lines [from, to) of `before`.
std::vector<int> movedLines(const graphics::Image& before, const graphics::Image& after, int from,
                            int to, int shift = 0) {
    std::vector<int> out;
    const int width = before.pixelWidth();
    for (int y = std::max(from, 0); y < to && y < before.pixelHeight(); ++y) {
        const int at = y + shift;
        if (at < 0 || at >= after.pixelHeight()) continue;
        if (!std::equal(before.pixels() + std::ptrdiff_t(y) * width,
                        before.pixels() + std::ptrdiff_t(y + 1) * width,
                        after.pixels() + std::ptrdiff_t(at) * width))
            out.push_back(at);
    }
    return out;
}

TEST_F(UIKitTableTest, AReloadLeavesTheRowsShownInPlaceAndMovesOnlyWhatIsBelowAChangedRow) {
    struct Case {
        const char* what;
        int row;  // counted from the first row shown (cut by the top edge)
        double change;
    };
    const Case cases[] = {
        {"no height changes", 0, 0},
        {"a row above those shown grows", -4, 30},
        {"the row cut by the top edge grows", 0, 30},
        {"a row shown grows", 2, 30},
        {"a row shown shrinks", 3, -50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = std::make_shared<MixedList>();
        auto table = UITableView::create(Rect(0, 0, 320, 400));
        table->setEstimatedRowHeight(40);
        table->setDataSource(list);
        table->setDelegate(list);
        window->addSubview(table);
        driver.layout();
        // Scrolled by a finger to the middle: every row passed on the way has been measured.
        driver.scrollTo(table, Point{0, 1500});
        driver.settle(UIScrollView::kDecelerationDuration);
        const auto shown = table->indexPathsForVisibleRows();
        ASSERT_GE(shown.size(), 5u);
        const int first = shown.front().row;
        ASSERT_GT(first, 10);
        ASSERT_LT(table->rectForRowAtIndexPath(shown.front()).minY(), table->contentOffset().y);
        auto before = UIViewRenderer::renderToImage(*table, 1);
        ASSERT_TRUE(before);

        const int row = first + c.row;
        const Rect changed = table->convertRectToView(
            table->rectForRowAtIndexPath(NSIndexPath{0, row}), table->superview().get());
        list->heights[std::size_t(row)] += c.change;
        table->reloadData();
        auto after = UIViewRenderer::renderToImage(*table, 1);
        ASSERT_TRUE(after);

        const int height = before->pixelHeight();
        if (c.change == 0 || changed.maxY() <= 0) {
            EXPECT_EQ(movedLines(*before, *after, 0, height), std::vector<int>{});
        } else if (changed.minY() < 0) {
            // Cut by the top edge: it grows upwards, what lies below it stays.
            EXPECT_EQ(movedLines(*before, *after, static_cast<int>(changed.maxY()), height),
                      std::vector<int>{});
            EXPECT_NE(movedLines(*before, *after, 0, static_cast<int>(changed.maxY())),
                      std::vector<int>{});
        } else {
            // Above the changed row nothing moved; below it, everything moved by the change.
            const int top = static_cast<int>(changed.minY());
            const int bottom = static_cast<int>(changed.maxY());
            ASSERT_GT(top, 0);
            ASSERT_LT(bottom, height);
            EXPECT_EQ(movedLines(*before, *after, 0, top), std::vector<int>{});
            EXPECT_EQ(movedLines(*before, *after, bottom, height, static_cast<int>(c.change)),
                      std::vector<int>{});
            EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, row}).size.height,
                      list->heights[std::size_t(row)]);
        }
        // Scrolled back to the top, every row has come into view and stands at its own height.
        driver.scrollTo(table, Point{0, 0});
        driver.settle(UIScrollView::kDecelerationDuration);
        double y = 0;
        for (int r = 0; r <= first; ++r) {
            EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, r}),
                      Rect(0, y, 320, list->heights[std::size_t(r)]))
                << "row " << r;
            y += list->heights[std::size_t(r)];
        }
        table->removeFromSuperview();
    }
}

TEST_F(UIKitTableTest, PullPastTheRefreshDistanceLoadsOnceAndJustShortDoesNot) {
    auto& table = screen->table;
    driver.pullDown(table, 64.9);
    EXPECT_EQ(screen->loads, 0);
    EXPECT_EQ(screen->scrollEvents, (std::vector<std::string>{"begin", "end+decelerate"}));
    EXPECT_TRUE(table->isDecelerating());
    driver.settle(UIScrollView::kDecelerationDuration);
    EXPECT_EQ(table->contentOffset().y, 0);  // sprang back
    EXPECT_FALSE(table->isDecelerating());

    screen->scrollEvents.clear();
    driver.pullDown(table, 65);
    EXPECT_EQ(screen->loads, 1);
    driver.settle(UIScrollView::kDecelerationDuration);
    EXPECT_EQ(table->contentOffset().y, -60);  // rests with the header open
    EXPECT_EQ(screen->scrollEvents, (std::vector<std::string>{"begin", "end+decelerate", "rest"}));
    driver.pullDown(table, 70);  // while loading, no second load
    EXPECT_EQ(screen->loads, 1);
}

TEST_F(UIKitTableTest, SelectingARowThroughATapPushesTheDetailScreen) {
    ASSERT_TRUE(driver.selectRow(screen->table, NSIndexPath{0, 30}));  // scrolled into view first
    EXPECT_EQ(screen->selected, (std::vector<NSIndexPath>{{0, 30}}));
    EXPECT_FALSE(screen->table->indexPathForSelectedRow().has_value());  // deselected at once
    driver.settle(1);
    EXPECT_EQ(nav->topViewController()->title(), "新闻 30");
    EXPECT_TRUE(driver.isTextVisible("新闻 30"));  // the bar's title
    EXPECT_TRUE(driver.tapBack());
    driver.settle(1);
    EXPECT_EQ(nav->topViewController(), screen);
}

TEST_F(UIKitTableTest, SectionsHeadersAndRefusedSelections) {
    struct Grouped : UITableViewDataSource, UITableViewDelegate {
        std::vector<std::string> calls;
        int numberOfSectionsInTableView(UITableView&) override { return 2; }
        int tableViewNumberOfRowsInSection(UITableView&, int s) override { return s == 0 ? 2 : 3; }
        std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
            UITableView&, const NSIndexPath& ip) override {
            auto c = UITableViewCell::create(UITableViewCellStyle::Default, "");
            c->textLabel()->setText(std::to_string(ip.section) + "/" + std::to_string(ip.row));
            return c;
        }
        std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, int s) override {
            if (s == 1) return "第二组";
            return std::nullopt;
        }
        std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(
            UITableView&, const NSIndexPath& ip) override {
            calls.push_back("will " + std::to_string(ip.row));
            if (ip.row == 1) return std::nullopt;
            if (ip.row == 2) return NSIndexPath{1, 0};
            return ip;
        }
        void tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath& ip) override {
            calls.push_back("did " + std::to_string(ip.section) + "/" + std::to_string(ip.row));
        }
    };
    auto ds = std::make_shared<Grouped>();
    auto table = UITableView::create(Rect(0, 0, 320, 400), UITableViewStyle::Plain);
    table->setDataSource(ds);
    table->setDelegate(ds);
    window->addSubview(table);
    driver.layout();
    // Plain style: no header where there is no title, 22 points where there is one.
    EXPECT_EQ(table->rectForHeaderInSection(0).size.height, 0);
    EXPECT_EQ(table->rectForHeaderInSection(1), Rect(0, 88, 320, 22));
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{1, 0}), Rect(0, 110, 320, 44));
    ASSERT_TRUE(table->headerViewForSection(1));
    EXPECT_TRUE(driver.findByText("第二组"));
    EXPECT_EQ(table->indexPathForRowAtPoint(Point{10, 120}), (NSIndexPath{1, 0}));

    table->tapRowAtIndexPath(NSIndexPath{1, 1});  // refused
    table->tapRowAtIndexPath(NSIndexPath{1, 2});  // redirected
    EXPECT_EQ(ds->calls, (std::vector<std::string>{"will 1", "will 2", "did 1/0"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{1, 0}));
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath{1, 0})->isSelected());
    table->reloadData();  // a reload clears the selection
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
}

}  // namespace
