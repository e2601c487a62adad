// Drawing headless: a busy list screen (a 320 x 480 table of subtitle cells with badges and
// disclosure arrows, Chinese and Latin text) rendered to pixels at the phone's scale of 2, and
// one scroll step of the table (the offset moved by a row, the cells that came into view asked
// for and laid out, the frame drawn again). The target is a frame within 8 ms. The GTK window's
// redraw is measured with the window itself, not here.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <string>

#include "BenchTable.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewRenderer.h"

using namespace platform::ui;

namespace {

class NewsList : public UITableViewDataSource, public UITableViewDelegate {
  public:
    int tableViewNumberOfRowsInSection(UITableView&, int) override { return 500; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView& table, const NSIndexPath& ip) override {
        auto cell = table.dequeueReusableCellWithIdentifier("news");
        if (!cell) {
            cell = UITableViewCell::create(UITableViewCellStyle::Subtitle, "news");
            cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
            auto badge = std::make_shared<UILabel>(Rect(250, 8, 28, 18));
            badge->setTag(7);
            badge->setBackgroundColor(UIColor::fromRGB8(230, 60, 50));
            cell->contentView()->addSubview(badge);
        }
        int row = ip.row;
        cell->textLabel()->setText("第" + std::to_string(row) + "期：协会年会将于十二月在上海举行");
        cell->detailTextLabel()->setText("Annual meeting in Shanghai, sign up before Friday · " +
                                         std::to_string(row * 3) + " comments");
        if (auto badge = std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(7)))
            badge->setText(std::to_string(row % 99));
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&,
                                                           const NSIndexPath&) override {
        return 60;
    }
};

struct Screen {
    std::shared_ptr<NewsList> list = std::make_shared<NewsList>();
    std::shared_ptr<UITableView> table =
        UITableView::create(Rect(0, 0, 320, 480), UITableViewStyle::Plain);
    Screen() {
        table->setDataSource(list);
        table->setDelegate(list);
        table->setBackgroundColor(UIColor::whiteColor());
        table->layoutIfNeeded();
    }
};

void BM_RenderListScreen(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        auto image = UIViewRenderer::renderToImage(*screen.table, 2);
        if (!image) state.SkipWithError("nothing drawn");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RenderListScreen)->Unit(benchmark::kMillisecond);

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// One step of the list moving by a row: the offset set, the cells that came into view asked
// for and laid out, the frame drawn again. The list is warmed up first (every cell made, every
// text measured once), and each run is long enough (at least 2 s) for the figure to settle;
// the figure is the main thread's CPU time per step, which other work on the machine does not
// inflate the way it does the wall-clock time.
void BM_ScrollStep(benchmark::State& state) {
    Screen screen;
    double y = 0;
    auto step = [&] {
        y = y >= 20000 ? 0 : y + 60;
        screen.table->setContentOffset(Point{0, y});
        screen.table->layoutIfNeeded();
        auto image = UIViewRenderer::renderToImage(*screen.table, 2);
        benchmark::DoNotOptimize(image);
    };
    for (int i = 0; i < 400; ++i) step();
    y = 0;
    double cpu = threadCpuSeconds();
    for (auto _ : state) step();
    cpu = threadCpuSeconds() - cpu;
    state.counters["cpuMs"] = cpu * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {},
    {
        {"Drawing", "busy list screen to pixels (640 x 960)", "BM_RenderListScreen", "", 1e3,
         "ms", 8.0, std::nullopt},
        {"Drawing", "one table scroll step, drawn (CPU time)", "BM_ScrollStep", "cpuMs", 1, "ms",
         8.0, std::nullopt},
        {"Drawing", "  the same, wall-clock time", "BM_ScrollStep", "", 1e3, "ms", std::nullopt,
         std::nullopt},
    }});
