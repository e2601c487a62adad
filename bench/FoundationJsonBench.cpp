// Reading and writing JSON replies and keyed archives of typical and large sizes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Value.h"

namespace {

// A list reply like the application server's: an envelope around rows of mixed fields.
std::string listReply(int rows) {
    std::string s =
        R"({"code":"200","description":"ok","timestamp":1700000000123,"content":{"list":[)";
    for (int i = 0; i < rows; ++i) {
        if (i) s += ",";
        s += R"({"id":)" + std::to_string(i) + R"(,"title":"资讯标题 )" + std::to_string(i) +
             R"(","price":12.5,"hot":true,"img":"http://127.0.0.1:8080/p/)" + std::to_string(i) +
             R"(.jpg","tags":["a","b"],"note":null})";
    }
    return s + "]}}";
}

std::string wideObject(int keys) {
    std::string s = "{";
    for (int i = 0; i < keys; ++i) {
        if (i) s += ",";
        s += "\"key" + std::to_string(i) + "\":" + std::to_string(i);
    }
    return s + "}";
}

void BM_ParseListReply(benchmark::State& state) {
    std::string text = listReply(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(platform::Value::fromJSON(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseListReply)->Arg(20)->Arg(1000);

void BM_ParseWideObject(benchmark::State& state) {
    std::string text = wideObject(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(platform::Value::fromJSON(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseWideObject)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

void BM_WriteListReply(benchmark::State& state) {
    auto v = platform::Value::fromJSON(listReply(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(v->toJSON());
}
BENCHMARK(BM_WriteListReply)->Arg(20)->Arg(1000);

void BM_ArchiveRoundTrip(benchmark::State& state) {
    auto v = platform::Value::fromJSON(listReply(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto bytes = platform::KeyedArchiver::archive(*v);
        benchmark::DoNotOptimize(platform::KeyedArchiver::unarchive(bytes));
    }
}
BENCHMARK(BM_ArchiveRoundTrip)->Arg(20)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
