// Lists' pull-to-refresh header and load-older footer, driven as a user would: a table in the
// app window whose scroll callbacks ask TpvUIUtils as the list screens do, pulled with the UI
// driver past the arming distance and just short of it; the header's states, texts, arrow and
// date; the footer's distance rule by device model; the drawing helpers and text heights on
// real bitmaps and real fonts.

#include "TpvUITestEnvironment.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/UiDriver.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/UIElements/TpvPullRefreshTableFooterView.h"
#include "tpvlib/UIElements/TpvPullRefreshTableHeaderView.h"

using namespace platform::ui;
using platform::Value;
using tpvlib::TpvPullRefreshTableFooterView;
using tpvlib::TpvPullRefreshTableHeaderView;
using tpvlib::TpvRefreshHeader;
using tpvlib::TpvUIUtils;

namespace {

// The scroll handling of the list screens: remember an armed header, start a load when the
// user lets go far enough, ask the footer on every move.
class PullList : public UITableViewDelegate, public UITableViewDataSource {
  public:
    void scrollViewDidScroll(UIScrollView& scrollView) override {
        if (header && TpvUIUtils::shouldLoadNewItems(scrollView, *header, reloading)) ++armings;
        if (footer && TpvUIUtils::shouldLoadOlderItems(scrollView, scrollView.contentSize().height,
                                                       *footer, reloading)) {
            reloading = true;
            ++olderLoads;
        }
    }
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool) override {
        if (header && scrollView.contentOffset().y <= -65 && !reloading) {
            reloading = true;
            ++newLoads;
            TpvUIUtils::animationForScrollViewDidEndDraggingHeader(&scrollView, *table, *header);
        }
    }
    void finishNewLoad() {
        reloading = false;
        TpvUIUtils::dataSourceDidFinishLoadingNewData(*table, *header);
    }

    int tableViewNumberOfRowsInSection(UITableView&, int) override { return rows; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&,
                                                                    const NSIndexPath& p) override {
        auto cell = UITableViewCell::create(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(p.row));
        return cell;
    }

    std::shared_ptr<UITableView> table;
    std::shared_ptr<TpvPullRefreshTableHeaderView> header;
    std::shared_ptr<TpvPullRefreshTableFooterView> footer;
    bool reloading = false;
    int rows = 30;
    int armings = 0, newLoads = 0, olderLoads = 0;
};

class TpvPullRefreshTest : public TpvUITest {
  protected:
    void SetUp() override {
        TpvUITest::SetUp();
        list = std::make_shared<PullList>();
        list->table = std::make_shared<UITableView>(Rect(0, 0, 320, 480));
        list->table->setDelegate(list);
        list->table->setDataSource(list);
        window()->addSubview(list->table);
        list->table->reloadData();
    }
    void addHeader() {
        const Rect tableFrame = list->table->frame();
        list->header = TpvPullRefreshTableHeaderView::create(
            Rect(0, -tableFrame.size.height, tableFrame.size.width, tableFrame.size.height));
        list->header->setBackgroundColor(UIColor::clear());
        list->table->addSubview(list->header);
        list->header->setCurrentDate();
    }

    // How many pixels of the spinner's place on the screen differ between now and 0.37 s on.
    int spinnerPixelsChange(UIView& spinner) {
        Rect place = spinner.convertRectToView(spinner.bounds(), nullptr);
        auto before = UIViewRenderer::renderScreen(1);
        loop().advance(0.37);
        auto after = UIViewRenderer::renderScreen(1);
        int n = 0;
        for (int y = int(place.minY()); y < int(place.maxY()); ++y)
            for (int x = int(place.minX()); x < int(place.maxX()); ++x)
                if (before->pixel(x, y) != after->pixel(x, y)) ++n;
        return n;
    }

    std::shared_ptr<PullList> list;
    testing::UiDriver ui;
};

TEST_F(TpvPullRefreshTest, PullingPastTheDistanceRefreshesAndTheHeaderStaysOpenUntilDone) {
    addHeader();
    auto& header = *list->header;
    EXPECT_EQ(header.state(), TpvRefreshHeader::kNormal);
    EXPECT_EQ(header.statusLabel()->text(), "Pull down to refresh...");
    EXPECT_EQ(header.lastUpdatedLabel()->text(), "Last updated: 2013-12-08 09:41");

    ui.pullDown(list->table, 70);
    EXPECT_EQ(list->armings, 1);
    EXPECT_EQ(list->newLoads, 1);
    EXPECT_EQ(header.state(), TpvRefreshHeader::kLoading);
    EXPECT_EQ(header.statusLabel()->text(), "Loading...");
    EXPECT_TRUE(header.activityView()->isAnimating());
    EXPECT_TRUE(header.arrowView()->isHidden());
    ui.settle(1.0);
    // The header stays in view above the rows while the load runs.
    EXPECT_EQ(list->table->contentInset().top, 60);
    EXPECT_EQ(list->table->contentOffset().y, -60);
    EXPECT_TRUE(ui.isTextVisible("Loading..."));
    // Its spinner turns: drawn a moment later it shows another step.
    auto spinner = header.activityView();
    EXPECT_GT(spinnerPixelsChange(*spinner), 10);

    // Another pull while loading starts nothing.
    ui.pullDown(list->table, 80);
    EXPECT_EQ(list->newLoads, 1);
    EXPECT_EQ(header.state(), TpvRefreshHeader::kLoading);

    platform::Clock::setManual(kStart + 125);
    list->finishNewLoad();
    ui.settle(1.0);
    EXPECT_EQ(header.state(), TpvRefreshHeader::kNormal);
    EXPECT_EQ(header.statusLabel()->text(), "Pull down to refresh...");
    EXPECT_FALSE(header.activityView()->isAnimating());
    EXPECT_FALSE(header.arrowView()->isHidden());
    EXPECT_EQ(header.lastUpdatedLabel()->text(), "Last updated: 2013-12-08 09:43");
    EXPECT_EQ(list->table->contentInset().top, 0);
    EXPECT_EQ(list->table->contentOffset().y, 0);
    spinner->setHidden(false);  // stopped, shown: it stands still
    list->table->setContentOffset(Point{0, -60});
    EXPECT_EQ(spinnerPixelsChange(*spinner), 0);
}

TEST_F(TpvPullRefreshTest, PullingJustShortOfTheDistanceDoesNothing) {
    addHeader();
    ui.pullDown(list->table, 64);
    ui.settle(1.0);
    EXPECT_EQ(list->armings, 0);
    EXPECT_EQ(list->newLoads, 0);
    EXPECT_EQ(list->header->state(), TpvRefreshHeader::kNormal);
    EXPECT_EQ(list->table->contentOffset().y, 0);
}

TEST_F(TpvPullRefreshTest, HeaderArmsOnceAndDisarmsWhenPushedBack) {
    addHeader();
    auto& table = *list->table;
    auto& header = *list->header;
    // Not dragging: nothing, wherever the content is.
    table.setContentOffset({0, -70});
    EXPECT_FALSE(TpvUIUtils::shouldLoadNewItems(table, header, false));
    table.setContentOffset({0, 0});

    table.beginDragging();
    table.dragBy({0, 70});  // offset -70
    EXPECT_EQ(header.state(), TpvRefreshHeader::kArmed);
    EXPECT_EQ(header.statusLabel()->text(), "Release to refresh...");
    EXPECT_EQ(list->armings, 1);
    EXPECT_NEAR(header.arrowView()->transform().b, 0, 1e-9);
    EXPECT_NEAR(header.arrowView()->transform().a, -1, 1e-9);  // turned over
    // Already armed: asking again answers no.
    EXPECT_FALSE(TpvUIUtils::shouldLoadNewItems(table, header, false));

    table.dragBy({0, -30});  // offset -40: back to normal
    EXPECT_EQ(header.state(), TpvRefreshHeader::kNormal);
    EXPECT_EQ(header.statusLabel()->text(), "Pull down to refresh...");
    EXPECT_NEAR(header.arrowView()->transform().a, 1, 1e-9);

    // A load already running keeps the header as it is.
    list->reloading = true;
    table.dragBy({0, 40});  // offset -80
    EXPECT_EQ(header.state(), TpvRefreshHeader::kNormal);
    EXPECT_EQ(list->armings, 1);
    table.endDragging();
    EXPECT_EQ(list->newLoads, 0);
}

TEST_F(TpvPullRefreshTest, FooterFiresNearTheEndByTheDeviceModel) {
    list->footer = TpvPullRefreshTableFooterView::create(Rect(0, 0, 320, 40));
    auto& table = *list->table;
    table.setContentSize({320, 1000});
    struct Case {
        const char* machine;
        double offset;
        bool fires;
    } cases[] = {
        {"iPhone4,1", 600, false},  // 400 left > 390
        {"iPhone4,1", 620, true},   // 380 left
        {"iPhone5,2", 500, false},  // 500 left > 490
        {"iPhone5,2", 520, true},   // 480 left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " " + std::to_string(c.offset));
        useDevice(Value::dictionary({{"machine", c.machine}}));
        list->footer->setState(TpvPullRefreshTableFooterView::kNormal);
        list->reloading = false;
        list->olderLoads = 0;
        table.setContentOffset({0, 0});
        table.beginDragging();
        table.dragBy({0, -c.offset});
        EXPECT_EQ(list->olderLoads, c.fires ? 1 : 0);
        EXPECT_EQ(list->footer->state(), c.fires ? TpvPullRefreshTableFooterView::kLoading
                                                 : TpvPullRefreshTableFooterView::kNormal);
        table.endDragging();
        ui.settle(1.0);
    }
}

TEST_F(TpvPullRefreshTest, LoadingFooterNeverFiresAgainUntilSetBack) {
    useDevice(Value::dictionary({{"machine", "iPhone4,1"}}));
    auto footer = TpvPullRefreshTableFooterView::create(Rect(0, 0, 320, 40));
    auto& table = *list->table;
    table.setContentSize({320, 1000});
    table.beginDragging();
    table.setContentOffset({0, 700});
    for (int state :
         {TpvPullRefreshTableFooterView::kLoading, TpvPullRefreshTableFooterView::kNoMoreResults}) {
        footer->setState(state);
        EXPECT_FALSE(TpvUIUtils::shouldLoadOlderItems(table, 1000, *footer, false));
        EXPECT_EQ(footer->state(), state);
    }
    footer->setState(TpvPullRefreshTableFooterView::kNormal);
    // A running load of another kind holds it too.
    EXPECT_FALSE(TpvUIUtils::shouldLoadOlderItems(table, 1000, *footer, true));
    // At the very top nothing is older.
    table.setContentOffset({0, 0});
    EXPECT_FALSE(TpvUIUtils::shouldLoadOlderItems(table, 300, *footer, false));
    table.setContentOffset({0, 700});
    EXPECT_TRUE(TpvUIUtils::shouldLoadOlderItems(table, 1000, *footer, false));
    EXPECT_EQ(footer->statusLabel()->text(), "Loading...");

    TpvUIUtils::animationForScrollViewDidEndDraggingFooter(nullptr, table, *footer);
    EXPECT_EQ(table.contentInset(), (EdgeInsets{60, 0, 0, 0}));
    TpvUIUtils::dataSourceDidFinishLoadingOldData(table, *footer);
    EXPECT_EQ(footer->state(), TpvPullRefreshTableFooterView::kNormal);
    EXPECT_EQ(footer->statusLabel()->text(), "Load more");
    EXPECT_EQ(table.contentInset(), (EdgeInsets{0, 0, 0, 0}));
}

// Which pixel rows of a 20-point-wide bitmap the drawing touched, at x = 10.
std::vector<int> inkedRows(const platform::graphics::ImagePtr& image, int height) {
    std::vector<int> rows;
    for (int y = 0; y < height; ++y)
        if (image->pixel(10, y).a > 0) rows.push_back(y);
    return rows;
}

TEST_F(TpvPullRefreshTest, SeparatorLinesFallWhereAsked) {
    struct Case {
        int position;
        std::vector<int> rows;
    } cases[] = {
        {1, {42, 43}},  // 43.5, 1.5 wide: 42.75 to 44.25 within a 44-high bitmap
        {0, {0, 1}},    // 0.5: -0.25 to 1.25
        {7, {0}},       // 0: -0.75 to 0.75
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        platform::graphics::ImageContext image(Size{320, 44});
        platform::graphics::GraphicsContext::pushCurrent(&image.context());
        TpvUIUtils::drawLineAtPosition(c.position, Rect(0, 0, 320, 44), UIColor::black());
        platform::graphics::GraphicsContext::popCurrent();
        auto drawn = image.makeImage();
        EXPECT_EQ(inkedRows(drawn, 44), c.rows);
        EXPECT_EQ(drawn->pixel(10, c.rows.back()).r, 0);
    }
}

TEST_F(TpvPullRefreshTest, OnePixelStrokeCoversWholePixelsAndDashesSkip) {
    platform::graphics::ImageContext image(Size{40, 10});
    auto& gc = image.context();
    TpvUIUtils::draw1PxStroke(&gc, {0, 4}, {39, 4}, UIColor::black(), Size{0, 0}, UIColor::clear());
    const double pattern[2] = {1, 2};
    TpvUIUtils::draw1PxDashLine(&gc, {0, 8.5}, {40, 8.5}, UIColor::black(), Size{0, 0},
                                UIColor::clear(), pattern);
    auto drawn = image.makeImage();
    // The stroke sits on row 4 alone, fully opaque.
    EXPECT_EQ(drawn->pixel(20, 4).a, 255);
    EXPECT_EQ(drawn->pixel(20, 3).a, 0);
    EXPECT_EQ(drawn->pixel(20, 5).a, 0);
    // One point drawn, two skipped.
    EXPECT_GT(drawn->pixel(0, 8).a, 0);
    EXPECT_EQ(drawn->pixel(1, 8).a, 0);
    EXPECT_EQ(drawn->pixel(2, 8).a, 0);
    EXPECT_GT(drawn->pixel(3, 8).a, 0);
    // The context's state is as it was: a fill now uses the default colour, no dash.
    gc.fillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(image.makeImage()->pixel(0, 0).r, 0);
}

TEST_F(TpvPullRefreshTest, GradientRunsTopToBottomInsideItsRect) {
    platform::graphics::ImageContext image(Size{20, 40});
    platform::graphics::GraphicsContext::pushCurrent(&image.context());
    TpvUIUtils::drawGradient(Rect(0, 10, 20, 20), UIColor::black(), UIColor::whiteColor());
    platform::graphics::GraphicsContext::popCurrent();
    auto drawn = image.makeImage();
    EXPECT_EQ(drawn->pixel(10, 5).a, 0);   // clipped above
    EXPECT_EQ(drawn->pixel(10, 35).a, 0);  // and below
    EXPECT_LT(drawn->pixel(10, 10).r, 20);
    EXPECT_GT(drawn->pixel(10, 29).r, 235);
    EXPECT_LT(drawn->pixel(10, 15).r, drawn->pixel(10, 25).r);
}

TEST_F(TpvPullRefreshTest, TextHeightsAreTheMeasuredHeightPlusTen) {
    auto font17 = tpvlib::TpvCommonUtils::fontWithSize(17);
    double line = platform::graphics::TextMeasurer::current()->lineHeight(font17);
    ASSERT_GT(line, 0);
    EXPECT_EQ(TpvUIUtils::reportTitleHeight(std::nullopt), 0);
    EXPECT_EQ(TpvUIUtils::reportTitleHeight(std::string()), 0);
    EXPECT_NEAR(TpvUIUtils::reportTitleHeight(std::string("One line")), line + 10, 1.0);
    // A long text in a narrow width takes several lines.
    double narrow = TpvUIUtils::contentHeight(std::string("many words that wrap around"), 60);
    double wide = TpvUIUtils::contentHeight(std::string("many words that wrap around"), 600);
    EXPECT_GE(narrow - 10, 2 * (wide - 10) - 0.5);
    EXPECT_EQ(TpvUIUtils::contentHeight(std::nullopt, 100), 0);
}

}  // namespace
