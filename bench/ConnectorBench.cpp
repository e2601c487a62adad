// The connector on loopback: an asynchronous GET of a list reply and an asynchronous multipart
// POST of a picture, each reported to the delegate on the main run loop, against libcurl's own
// easy calls to the same stand-in server with the same reply and the same body. The easy handle
// is kept from call to call, so its connection stays open as the connector's does (a new handle
// per call would mostly time connection set-up and the stand-in's thread per connection).
// Also what a log writer makes of a failed request's address of a megabyte: its secrets masked
// over the whole line, and the line as written (cut to the bound, then masked).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <random>
#include <string>
#include <utility>

#include "BenchTable.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/foundation/RunLoop.h"
#include "testing/HttpStandInServer.h"
#include "testing/TempAppHome.h"
#include "tpvlib/Network/TpvConnector.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

using tpvlib::TpvConnector;

namespace {

struct Fixture {
    testing::TempAppHome home;
    testing::HttpStandInServer server;
    std::string listReply;
    platform::Bytes upload;
    std::string getUrl = server.url("/Service/InformationService/GetInformationList");
    std::string postUrl = server.url("/UploadImage.aspx");

    Fixture() {
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        listReply = R"({"code":"200","description":"ok","content":{"list1":[)";
        for (int i = 0; i < 100; ++i) {
            if (i) listReply += ",";
            listReply += R"({"param1":")" + std::to_string(i) +
                         R"(","param11":"协会年会将于十二月在上海举行","param5":"http://127.0.0.1/p/)" +
                         std::to_string(i) + R"(.jpg"})";
        }
        listReply += "]}}";
        server.route("GET", "/Service/InformationService/GetInformationList",
                     testing::HttpStandInServer::Reply::json(listReply));
        server.route("POST", "/UploadImage.aspx",
                     testing::HttpStandInServer::Reply::json(
                         R"({"code":"200","content":{"thumbnailImage":"t.jpg"}})"));
        // A 60 KB picture in a form with the module fields, as an upload screen sends it.
        std::string b = TpvConnector::kFormBoundary;
        std::string head = "--" + b +
                           "\r\nContent-Disposition: form-data; name=\"appId\"\r\n\r\n7\r\n--" + b +
                           "\r\nContent-Disposition: form-data; name=\"file\"; "
                           "filename=\"photo.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n";
        upload.assign(head.begin(), head.end());
        std::mt19937 rng(5);
        for (int i = 0; i < 60 * 1024; ++i) upload.push_back(static_cast<std::uint8_t>(rng()));
        std::string tail = "\r\n--" + b + "--\r\n";
        upload.insert(upload.end(), tail.begin(), tail.end());
        curl_global_init(CURL_GLOBAL_DEFAULT);
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

class Delegate : public tpvlib::TpvConnectorDelegate {
  public:
    void connectStarted(const std::string&, std::int32_t) override {}
    void connectDone(const platform::Bytes& data, const std::string&, std::int32_t) override {
        bytes = data.size();
        ended = true;
    }
    void connectCancelled(const std::string&, std::int32_t) override { ended = true; }
    void connectFailed(const std::optional<platform::URLError>&, const std::string&,
                       std::int32_t) override {
        ended = true;
    }
    bool ended = false;
    std::size_t bytes = 0;
};

void BM_Get_Ours(benchmark::State& state) {
    auto& f = fixture();
    f.server.clearRequests();
    for (auto _ : state) {
        auto delegate = std::make_shared<Delegate>();
        TpvConnector::create(delegate, 13)->asyncGet(f.getUrl, false);
        platform::RunLoop::main().runUntil([&] { return delegate->ended; });
        if (delegate->bytes != f.listReply.size()) state.SkipWithError("reply not received");
    }
    if (std::cmp_not_equal(f.server.requestCount(), state.iterations())) {
        state.SkipWithError("requests missing");
    }
}
BENCHMARK(BM_Get_Ours)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_MultipartPost_Ours(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto delegate = std::make_shared<Delegate>();
        TpvConnector::create(delegate, 72)->postImageWithUrl(f.postUrl, f.upload);
        platform::RunLoop::main().runUntil([&] { return delegate->ended; });
        if (!delegate->bytes) state.SkipWithError("reply not received");
    }
}
BENCHMARK(BM_MultipartPost_Ours)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_Get_Curl(benchmark::State& state) {
    auto& f = fixture();
    CURL* curl = curl_easy_init();
    for (auto _ : state) {
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, f.getUrl.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        if (body.size() != f.listReply.size()) state.SkipWithError("reply not received");
    }
    curl_easy_cleanup(curl);
}
BENCHMARK(BM_Get_Curl)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_MultipartPost_Curl(benchmark::State& state) {
    auto& f = fixture();
    std::string type = std::string("Content-Type: multipart/form-data; boundary=") +
                       TpvConnector::kFormBoundary;
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, type.c_str());
    for (auto _ : state) {
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, f.postUrl.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(f.upload.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, f.upload.data());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        if (body.empty()) state.SkipWithError("reply not received");
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
}
BENCHMARK(BM_MultipartPost_Curl)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

// Both sides compare the whole process's CPU time (the stand-in server's threads included, the
// same work on either side): an exchange on loopback takes some 20-50 µs, and on a busy machine
// one late wake-up of a thread is as long as the difference being measured, which made the
// real-time ratio of the same code range from 1.04x to 1.36x from one run to the next.
namespace {

std::string megabyteAddress() {
    std::string address = "http://h/chatgroupService/GetChatGroup?sessionId=9f2c1e&ReqContent=";
    while (address.size() < (1u << 20)) address += "%E4%BC%9A%E5%91%98password%3D";
    return address;
}

void BM_MaskMegabyteLogLine(benchmark::State& state) {
    const std::string address = megabyteAddress();
    for (auto _ : state) benchmark::DoNotOptimize(platform::redactSecrets(address));
}
BENCHMARK(BM_MaskMegabyteLogLine)->Unit(benchmark::kMillisecond);

void BM_WriteMegabyteLogLine(benchmark::State& state) {
    const std::string address = megabyteAddress();
    for (auto _ : state) benchmark::DoNotOptimize(platform::logSafeText(address));
}
BENCHMARK(BM_WriteMegabyteLogLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {
        {"Connector", "GET of a 100-entry list reply", "BM_Get_Ours", "BM_Get_Curl", 1.3, true},
        {"Connector", "multipart POST of a 60 KB picture", "BM_MultipartPost_Ours",
         "BM_MultipartPost_Curl", 1.3, true},
    },
    {
        {"Connector", "secrets masked over a 1 MB address", "BM_MaskMegabyteLogLine", "", 1e3,
         "ms", 100.0, std::nullopt},
        {"Connector", "a 1 MB address as a log writes it (cut, masked)", "BM_WriteMegabyteLogLine",
         "", 1e6, "µs", 1000.0, std::nullopt},
    }});
