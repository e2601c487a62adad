// Formatting cost with a kept formatter against building one per call, the difference that
// makes the system keep its formatters for the life of the process.
#include <benchmark/benchmark.h>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Strings.h"

namespace {

void BM_FormatReused(benchmark::State& state) {
    platform::DateFormatter f("yyyy-MM-dd HH:mm:ss.SSS", "Asia/Shanghai");
    double t = 1386466867.123;
    for (auto _ : state) benchmark::DoNotOptimize(f.format(platform::Date{t += 1}));
}
BENCHMARK(BM_FormatReused);

void BM_FormatFresh(benchmark::State& state) {
    double t = 1386466867.123;
    for (auto _ : state) {
        platform::DateFormatter f("yyyy-MM-dd HH:mm:ss.SSS", "Asia/Shanghai");
        benchmark::DoNotOptimize(f.format(platform::Date{t += 1}));
    }
}
BENCHMARK(BM_FormatFresh);

void BM_ParseReused(benchmark::State& state) {
    platform::DateFormatter f("yyyy-MM-dd HH:mm:ss", "Asia/Shanghai");
    for (auto _ : state) benchmark::DoNotOptimize(f.parse("2013-12-08 09:41:07"));
}
BENCHMARK(BM_ParseReused);

void BM_PercentEscapeURL(benchmark::State& state) {
    const std::string url =
        "http://example.com/phone_controller?action=list&name=张三 李四&page=1&session=abc";
    for (auto _ : state) benchmark::DoNotOptimize(platform::strings::percentEscape(url));
}
BENCHMARK(BM_PercentEscapeURL);

}  // namespace

BENCHMARK_MAIN();
