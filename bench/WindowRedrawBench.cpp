// The desktop window's redraw of a busy list screen: the whole screen rendered again, compared
// with the picture shown, and painted into the window, each time the list moves by a row. Runs
// on the display named by DISPLAY, or on a private virtual X server when there is none.
// Also: how many pictures of the app's 0.3 s fade the display shows while the main loop works
// in turns of 20 ms (the tests judge each picture against its time, not their number).
// Run by hand: build/bench/WindowRedrawBench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "BenchTable.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/services/Device.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/window/DesktopWindow.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/VirtualDisplay.h"
#include "tests/window/DisplayWatch.h"

using namespace platform;
using namespace platform::ui;

namespace {

// A chat-list-like table: avatar, name, last message and time in every row.
class BusyRows : public UITableViewDataSource, public UITableViewDelegate {
  public:
    int tableViewNumberOfRowsInSection(UITableView&, int) override { return 500; }
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&,
                                                           const NSIndexPath&) override {
        return 64;
    }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView& table, const NSIndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("chat");
        if (!cell) {
            cell = UITableViewCell::create(UITableViewCellStyle::Subtitle, "chat");
            auto avatar = std::make_shared<UIImageView>(Rect(8, 8, 48, 48));
            avatar->setTag(1);
            cell->contentView()->addSubview(avatar);
            auto time = UILabel::create(Rect(250, 8, 62, 16));
            time->setTag(2);
            cell->contentView()->addSubview(time);
        }
        int row = path.row;
        cell->textLabel()->setText("会员 Member " + std::to_string(row));
        if (auto detail = cell->detailTextLabel())
            detail->setText("Quarterly sales meeting moved to Friday afternoon, room " +
                            std::to_string(row % 17));
        auto avatar = std::dynamic_pointer_cast<UIImageView>(cell->contentView()->viewWithTag(1));
        avatar->setImage(graphics::Image::filled(
            graphics::Color((row % 7) / 7.0, (row % 5) / 5.0, (row % 3) / 3.0, 1), 96, 96, 2));
        std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(2))
            ->setText(std::to_string(8 + row % 12) + ":" + std::to_string(10 + row % 50));
        return cell;
    }
};

struct Scene {
    std::unique_ptr<testing::VirtualDisplay> display;
    window::DesktopWindow* window = nullptr;
    std::shared_ptr<UIWindow> screen;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<BusyRows> rows = std::make_shared<BusyRows>();
};

Scene* scene() {
    static Scene* s = [] {
        auto* sc = new Scene;
        const char* shown = std::getenv("DISPLAY");
        if (!shown || !*shown) {
            sc->display = std::make_unique<testing::VirtualDisplay>();
            if (!sc->display->start()) return sc;
        }
        ::setenv("NO_AT_BRIDGE", "1", 1);
        Device::setProfile(Value::dictionary({{"screenWidth", 320}, {"screenHeight", 568}}));
        sc->window = window::DesktopWindow::open();
        if (!sc->window) return sc;
        sc->screen = UIWindow::create(UIScreen::mainScreen().bounds());
        auto controller = UIViewController::create();
        sc->screen->setRootViewController(controller);
        sc->table = UITableView::create(Rect(0, 20, 320, 548));
        sc->table->setDataSource(sc->rows);
        sc->table->setDelegate(sc->rows);
        controller->view()->addSubview(sc->table);
        sc->screen->makeKeyAndVisible();
        sc->table->reloadData();
        RunLoop::main().runUntil([&] { return sc->window->isShowing(); }, 20);
        return sc;
    }();
    return s;
}

}  // namespace

// The list moves by one row; the screen is rendered, differs, and the window paints it.
static void BM_RedrawBusyListAfterScrolling(benchmark::State& state) {
    Scene* s = scene();
    if (!s->window) {
        state.SkipWithError("no display");
        return;
    }
    // Each run goes on from where the last one left the list, so every step really moves it.
    double y = s->table->contentOffset().y;
    for (auto _ : state) {
        y = y > 20000 ? 0 : y + 64;
        s->table->setContentOffset(Point{0, y}, false);
        auto paints = s->window->paintCount();
        s->window->refresh();
        RunLoop::main().runUntil([&] { return s->window->paintCount() > paints; }, 5);
    }
}
BENCHMARK(BM_RedrawBusyListAfterScrolling)->Unit(benchmark::kMillisecond);

// Nothing moved: the screen is rendered and compared, and nothing is painted.
static void BM_CheckUnchangedBusyList(benchmark::State& state) {
    Scene* s = scene();
    if (!s->window) {
        state.SkipWithError("no display");
        return;
    }
    s->window->refresh();
    for (auto _ : state) benchmark::DoNotOptimize(s->window->refresh());
}
BENCHMARK(BM_CheckUnchangedBusyList)->Unit(benchmark::kMillisecond);

namespace {

// How bright a picture is: the mean of its colour channels, 0 black to 1 white.
double brightness(const windowtest::Picture& p) {
    double sum = 0;
    for (std::uint32_t pixel : p.pixels)
        sum += ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff);
    return p.pixels.empty() ? 0 : sum / (3.0 * 255 * static_cast<double>(p.pixels.size()));
}

}  // namespace

// A screen fades from white to black in the app's 0.3 s while the main loop works in turns of
// 20 ms; a watcher of its own reads the display. Counted: the pictures seen between white and
// black, per fade.
static void BM_FadeWhileTheMainLoopWorksInTurns(benchmark::State& state) {
    Scene* s = scene();
    if (!s->window) {
        state.SkipWithError("no display");
        return;
    }
    auto screen = UIWindow::create(UIScreen::mainScreen().bounds());
    auto controller = UIViewController::create();
    screen->setRootViewController(controller);
    screen->makeKeyAndVisible();
    const windowtest::Area band{0, static_cast<int>(240 * s->window->scale()), 0, 4};
    double between = 0;
    for (auto _ : state) {
        state.PauseTiming();
        controller->view()->setBackgroundColor(UIColor::whiteColor());
        auto painted = s->window->paintCount();
        RunLoop::main().runUntil(
            [&] { return s->window->paintCount() > painted && !UIViewRenderer::isAnythingMoving(); },
            20);
        windowtest::DisplayWatch watch(s->window->nativeWindowId(), band);
        RunLoop::main().runUntil([&] { return watch.count() > 0; }, 20);
        state.ResumeTiming();

        bool black = false;
        std::function<void()> work = [&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            while (std::chrono::steady_clock::now() < until) {
            }
            if (!black) RunLoop::main().post(work);
        };
        auto fade = std::make_shared<CATransition>();
        fade->setDuration(0.3);
        fade->type = kCATransitionFade;
        screen->layer().addAnimation(fade, "transition");
        controller->view()->setBackgroundColor(UIColor(0, 0, 0, 1));
        RunLoop::main().post(work);
        RunLoop::main().runUntil(
            [&] {
                const auto shown = watch.shown();
                return black = !shown.empty() && brightness(shown.back()) < 0.01;
            },
            20);
        watch.stop();
        // The last turn of work ends before the next fade begins.
        RunLoop::main().runUntilIdle();
        for (const auto& p : watch.shown()) {
            const double b = brightness(p);
            if (b > 0.05 && b < 0.95) ++between;
        }
    }
    state.counters["between"] = benchmark::Counter(between, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FadeWhileTheMainLoopWorksInTurns)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCH_TABLE_MAIN(bench::Table{
    {},
    {
        {"Window", "pictures of a 0.3 s fade shown between its ends, main loop busy in 20 ms turns",
         "BM_FadeWhileTheMainLoopWorksInTurns", "between", 1, "", std::nullopt, 4.0},
    }});
