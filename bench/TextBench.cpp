// Long texts headless: a megabyte pasted into an editing text field and into an editing text
// view (the desktop's Ctrl+V or the menu's paste), each to the screen drawn at the phone's scale
// of 2, and the next key typed into the text view; a hundred kilobytes in a chat bubble's width,
// as a label sized to fit it and as a text view; and a key typed into a plain and a password
// field that hold five megabytes. Every run pastes a text of its own, so nothing
// is found laid out from the run before. The targets: a paste shown well within a second, the
// next key within a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "BenchTable.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"

using namespace platform::ui;

namespace {

// About `bytes` bytes of numbered lines of Chinese and Latin words, each line ending in a line
// break, every line naming the run, so that no run finds a line laid out by the one before.
std::string document(std::size_t bytes, long run) {
    std::string out;
    const std::string of = "/" + std::to_string(run);
    for (int i = 0; out.size() < bytes; ++i)
        out += "第" + std::to_string(i) + of + "行：会员群的通知，the meeting notes of the week\n";
    return out;
}

// The kilobytes of text the fonts laid out per run, as a counter of the benchmark.
class LaidOut {
  public:
    explicit LaidOut(benchmark::State& state)
        : state_(state), before_(platform::graphics::TextMeasurer::layoutWork().bytes) {}
    ~LaidOut() {
        const auto bytes = platform::graphics::TextMeasurer::layoutWork().bytes - before_;
        state_.counters["laidOutKB"] = benchmark::Counter(
            static_cast<double>(bytes) / 1024.0 /
            static_cast<double>(std::max<benchmark::IterationCount>(1, state_.iterations())));
    }

  private:
    benchmark::State& state_;
    std::uint64_t before_;
};

struct Screen {
    std::shared_ptr<UIWindow> window = UIWindow::create(Rect(0, 0, 320, 480));
    Screen() {
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
    void draw() {
        window->layoutIfNeeded();
        auto image = UIViewRenderer::renderToImage(*window, 2);
        benchmark::DoNotOptimize(image);
    }
};

// A megabyte pasted into an editing input that held nothing, to the drawn screen. Every run
// pastes a text of its own (`run` counts over the benchmark's runs too), so nothing is found
// laid out before.
template <typename Input>
void pasteMegabyte(benchmark::State& state, Screen& screen, const std::shared_ptr<Input>& input,
                   long& run) {
    input->setFont(UIFont::systemFont(15));
    screen.window->addSubview(input);
    input->becomeFirstResponder();
    LaidOut laidOut(state);
    for (auto _ : state) {
        state.PauseTiming();
        input->setText("");
        UIPasteboard::generalPasteboard().setString(document(1 << 20, ++run));
        screen.draw();
        state.ResumeTiming();
        input->paste();
        screen.draw();
    }
}

void BM_PasteMegabyteIntoField(benchmark::State& state) {
    Screen screen;
    auto field = std::make_shared<UITextField>(Rect(20, 200, 280, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    static long run = 0;
    pasteMegabyte(state, screen, field, run);
}
BENCHMARK(BM_PasteMegabyteIntoField)->Unit(benchmark::kMillisecond);

void BM_PasteMegabyteIntoTextView(benchmark::State& state) {
    Screen screen;
    static long run = 0;
    pasteMegabyte(state, screen, std::make_shared<UITextView>(Rect(20, 40, 280, 200)), run);
}
BENCHMARK(BM_PasteMegabyteIntoTextView)->Unit(benchmark::kMillisecond);

void BM_KeyAfterMegabyteInTextView(benchmark::State& state) {
    Screen screen;
    auto view = std::make_shared<UITextView>(Rect(20, 40, 280, 200));
    view->setFont(UIFont::systemFont(15));
    screen.window->addSubview(view);
    view->becomeFirstResponder();
    static long run = 0;  // a text of its own for each of the benchmark's runs
    UIPasteboard::generalPasteboard().setString(document(1 << 20, --run));
    view->paste();
    screen.draw();
    LaidOut laidOut(state);
    for (auto _ : state) {
        view->insertText("好");
        screen.draw();
    }
}
BENCHMARK(BM_KeyAfterMegabyteInTextView)->Unit(benchmark::kMillisecond);

// The next key typed into an editing field holding five megabytes, to the drawn screen: a plain
// field and a password field, which shows a dot for each character and should answer as
// quickly.
void keyAfterFiveMegabytesInField(benchmark::State& state, bool secure, long& run) {
    Screen screen;
    auto field = std::make_shared<UITextField>(Rect(20, 200, 280, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setFont(UIFont::systemFont(15));
    field->setSecureTextEntry(secure);
    screen.window->addSubview(field);
    field->becomeFirstResponder();
    UIPasteboard::generalPasteboard().setString(document(5 << 20, --run));
    field->paste();
    screen.draw();
    LaidOut laidOut(state);
    for (auto _ : state) {
        field->insertText("好");
        screen.draw();
    }
}

void BM_KeyAfterFiveMegabytesInPlainField(benchmark::State& state) {
    static long run = 0;  // a text of its own for each of the benchmark's runs
    keyAfterFiveMegabytesInField(state, false, run);
}
BENCHMARK(BM_KeyAfterFiveMegabytesInPlainField)->Unit(benchmark::kMillisecond);

void BM_KeyAfterFiveMegabytesInPasswordField(benchmark::State& state) {
    static long run = 0;
    keyAfterFiveMegabytesInField(state, true, run);
}
BENCHMARK(BM_KeyAfterFiveMegabytesInPasswordField)->Unit(benchmark::kMillisecond);

void BM_HundredKilobyteBubbleLabel(benchmark::State& state) {
    Screen screen;
    auto label = std::make_shared<UILabel>(Rect(60, 0, 200, 10));
    label->setFont(UIFont::systemFont(16));
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    screen.window->addSubview(label);
    static long run = 0;  // over the benchmark's runs too
    LaidOut laidOut(state);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = document(100 * 1024, ++run);
        state.ResumeTiming();
        label->setText(text);
        const Size fits = label->sizeThatFits(Size{200, 0});
        label->setFrame(Rect(60, 0, 200, fits.height));
        screen.draw();
    }
}
BENCHMARK(BM_HundredKilobyteBubbleLabel)->Unit(benchmark::kMillisecond);

void BM_HundredKilobyteBubbleTextView(benchmark::State& state) {
    Screen screen;
    auto view = std::make_shared<UITextView>(Rect(60, 40, 200, 300));
    view->setFont(UIFont::systemFont(16));
    view->setEditable(false);
    screen.window->addSubview(view);
    static long run = 0;  // over the benchmark's runs too
    LaidOut laidOut(state);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = document(100 * 1024, ++run);
        state.ResumeTiming();
        view->setText(text);
        screen.draw();
    }
}
BENCHMARK(BM_HundredKilobyteBubbleTextView)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {
        {"Text", "a key in a password field holding 5 MB, drawn, over the same in a plain field",
         "BM_KeyAfterFiveMegabytesInPasswordField", "BM_KeyAfterFiveMegabytesInPlainField", 1.5},
    },
    {
        {"Text", "1 MB pasted into an editing text field, to the drawn screen",
         "BM_PasteMegabyteIntoField", "", 1e3, "ms", 100.0, std::nullopt},
        {"Text", "1 MB pasted into an editing text view, to the drawn screen",
         "BM_PasteMegabyteIntoTextView", "", 1e3, "ms", 200.0, std::nullopt},
        {"Text", "  a key typed after it, drawn", "BM_KeyAfterMegabyteInTextView", "", 1e3, "ms",
         16.7, std::nullopt},
        {"Text", "a key typed into a plain field holding 5 MB, drawn",
         "BM_KeyAfterFiveMegabytesInPlainField", "", 1e3, "ms", 33.3, std::nullopt},
        {"Text", "a key typed into a password field holding 5 MB, drawn",
         "BM_KeyAfterFiveMegabytesInPasswordField", "", 1e3, "ms", 33.3, std::nullopt},
        {"Text", "100 KB in a bubble-wide label (200 points), sized to fit and drawn",
         "BM_HundredKilobyteBubbleLabel", "", 1e3, "ms", std::nullopt, std::nullopt},
        {"Text", "100 KB in a bubble-wide text view, drawn", "BM_HundredKilobyteBubbleTextView", "",
         1e3, "ms", std::nullopt, std::nullopt},
    }});
