// A large list reply taken in as a screen takes it: parsed, its entries found again or inserted
// in the object context by key and filled, the context saved, then the entries written to the
// offline cache in one transaction; against the bare JSON parse of the same bytes by the JSON
// library underneath. Our JSON layer alone (into Value) is measured too, to show where the
// time goes.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "BenchTable.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Value.h"
#include "testing/TempAppHome.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

using namespace datastore;

namespace {

constexpr int kEntries = 1000;

// The news list reply: an envelope around list1 entries of positional fields, the title in
// param11 and the rest of the record in the other params, as the application server sends it.
platform::Bytes newsReply() {
    std::string s = R"({"code":"200","description":"ok","timestamp":1386466867123,)"
                    R"("content":{"total":)" +
                    std::to_string(kEntries) + R"(,"list1":[)";
    for (int i = 0; i < kEntries; ++i) {
        if (i) s += ",";
        s += R"({"param1":")" + std::to_string(i + 1) + "\"";
        for (int p = 2; p <= 24; ++p) {
            s += ",\"param" + std::to_string(p) + "\":\"";
            if (p == 11)
                s += "第" + std::to_string(i) + "期：协会年会将于十二月在上海举行 annual meeting";
            else if (p == 5)
                s += "http://127.0.0.1:8080/upload/news/" + std::to_string(i) + "_thumb.jpg";
            else if (p == 6)
                s += "2013-12-0" + std::to_string(1 + i % 9) + " 09:41:07";
            else
                s += std::to_string(p * 7 + i);
            s += "\"";
        }
        s += "}";
    }
    s += "]}}";
    return platform::Bytes(s.begin(), s.end());
}

struct Fixture {
    testing::TempAppHome home;
    platform::Bytes reply = newsReply();
    Fixture() {
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        EntityModel::registerEntities();
        tpvlib::TpvDBConnection::prepareBizDB();
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_NewsReplyParseAndStore_Ours(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto context = platform::ManagedObjectContext::create();
        std::int32_t status = JSONParser::parserResponseJsonData(
            f.reply, LOAD_INFORMATION_TY, context, nullptr, "http://127.0.0.1/news");
        auto objects = tpvlib::TpvCoreDataUtils::fetchObjectsFromMOC(
            context, InformationList::kEntityName, std::nullopt);
        PelmarDBManager::List<InformationList> items;
        items.reserve(objects.size());
        for (auto& o : objects) items.push_back(std::static_pointer_cast<InformationList>(o));
        tpvlib::TpvDBConnection::beginTransaction();
        PelmarDBManager::instance().upinsertInfomationInfo(items, 1386466867.123);
        tpvlib::TpvDBConnection::commitTransaction();
        if (status != 200 || items.size() != kEntries) state.SkipWithError("reply not taken in");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.reply.size()));
}
BENCHMARK(BM_NewsReplyParseAndStore_Ours)->Unit(benchmark::kMillisecond);

// Parsed into the context only, no cache write.
void BM_NewsReplyParse_Ours(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto context = platform::ManagedObjectContext::create();
        benchmark::DoNotOptimize(JSONParser::parserResponseJsonData(
            f.reply, LOAD_INFORMATION_TY, context, nullptr, "http://127.0.0.1/news"));
    }
}
BENCHMARK(BM_NewsReplyParse_Ours)->Unit(benchmark::kMillisecond);

void BM_NewsReplyToValue_Ours(benchmark::State& state) {
    auto& f = fixture();
    std::string text(f.reply.begin(), f.reply.end());
    for (auto _ : state) benchmark::DoNotOptimize(platform::Value::fromJSON(text));
}
BENCHMARK(BM_NewsReplyToValue_Ours)->Unit(benchmark::kMillisecond);

void BM_NewsReplyParse_Json(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto json = nlohmann::json::parse(f.reply.begin(), f.reply.end());
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.reply.size()));
}
BENCHMARK(BM_NewsReplyParse_Json)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {
        {"Reply", "1000-entry news reply parsed, into the context and the cache",
         "BM_NewsReplyParseAndStore_Ours", "BM_NewsReplyParse_Json", 2.0},
        {"Reply", "  of which: into the context only", "BM_NewsReplyParse_Ours",
         "BM_NewsReplyParse_Json", 2.0},
        {"Reply", "  of which: JSON into Value", "BM_NewsReplyToValue_Ours",
         "BM_NewsReplyParse_Json", 2.0},
    },
    {}});
