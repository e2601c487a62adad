// Text measurement runs for every table row and label; photo effects and JPEG encoding run on
// full-size camera pictures. Run by hand: build/bench/GraphicsBench
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/graphics/ImageOps.h"
#include "platform/graphics/TextMeasurer.h"

using namespace platform::graphics;

namespace {

const char* kTexts[] = {
    "Quarterly sales meeting moved to Friday afternoon",
    "激活码将发送到您指定邮箱，请使用激活码登录。",
    "New supply post: 500 tonnes of steel coils, delivery within two weeks, contact our office",
    "OK",
};

ImagePtr photo() {
    static ImagePtr image = [] {
        int w = 3264, h = 2448;
        std::vector<std::uint32_t> pixels(std::size_t(w) * h);
        std::mt19937 rng(3);
        for (auto& p : pixels) p = 0xff000000u | (rng() & 0xffffff);
        return Image::create(w, h, std::move(pixels), 1.0, ImageOrientation::Up, true);
    }();
    return image;
}

}  // namespace

static void BM_MeasureWrapped(benchmark::State& state) {
    auto measurer = TextMeasurer::current();
    Font font("HelveticaNeue", 15);
    std::size_t i = 0;
    for (auto _ : state) {
        Size s = measurer->measure(kTexts[i++ % 4], font, Size{300, kUnlimited},
                                   LineBreakMode::WordWrap);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_MeasureWrapped);

static void BM_MeasureOneLine(benchmark::State& state) {
    auto measurer = TextMeasurer::current();
    Font font = Font::boldSystemFont(13);
    std::size_t i = 0;
    for (auto _ : state) {
        Size s = measurer->measureLine(kTexts[i++ % 4], font);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_MeasureOneLine);

static void BM_GrayscalePhoto(benchmark::State& state) {
    ImagePtr image = photo();
    for (auto _ : state) benchmark::DoNotOptimize(ImageOps::grayscale(*image));
}
BENCHMARK(BM_GrayscalePhoto)->Unit(benchmark::kMillisecond);

static void BM_SepiaPhoto(benchmark::State& state) {
    ImagePtr image = photo();
    for (auto _ : state) benchmark::DoNotOptimize(ImageOps::sepia(*image));
}
BENCHMARK(BM_SepiaPhoto)->Unit(benchmark::kMillisecond);

static void BM_FitPhotoForUpload(benchmark::State& state) {
    ImagePtr image = photo();
    for (auto _ : state) benchmark::DoNotOptimize(ImageOps::fitted(*image, Size{680, 680}));
}
BENCHMARK(BM_FitPhotoForUpload)->Unit(benchmark::kMillisecond);

static void BM_EncodeJpegPhoto(benchmark::State& state) {
    ImagePtr image = photo();
    for (auto _ : state) benchmark::DoNotOptimize(ImageIO::encodeJPEG(*image, 0.8));
}
BENCHMARK(BM_EncodeJpegPhoto)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
