// A chapter package of 50 MB fetched from the FTP stand-in (pyftpdlib on loopback) as a member
// fetches it: the chapter download manager's transfer, from start to its Finished report on
// the main run loop, the file whole in its place; against curl fetching the same file from the
// same server into the same kind of place (the program, spawned, as a user would run it).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Application/Project/Controller/Training/FTPDownloaderManager.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "BenchTable.h"
#include "platform/foundation/RunLoop.h"
#include "testing/FtpStandInServer.h"
#include "testing/TempAppHome.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace training;

namespace {

constexpr std::uintmax_t kPackageBytes = 50ull * 1000 * 1000;

struct Fixture {
    testing::TempAppHome home;
    testing_support::TemporaryFolder served;
    std::unique_ptr<testing::FtpStandInServer> server;
    Fixture() {
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        fs::create_directories(served / "training");
        // Bytes that do not compress, as a zip package's are.
        std::ofstream out(served / "training/chapter.zip", std::ios::binary);
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        std::string block(1 << 16, '\0');
        for (std::uintmax_t written = 0; written < kPackageBytes; written += block.size()) {
            for (char& c : block) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                c = static_cast<char>(x);
            }
            out.write(block.data(),
                      static_cast<std::streamsize>(std::min<std::uintmax_t>(
                          block.size(), kPackageBytes - written)));
        }
        out.close();
        server = std::make_unique<testing::FtpStandInServer>(served.path());
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

class Finished : public TzFTPTransferDelegate {
  public:
    void tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem& item,
                       const std::optional<TzFTPError>& error) override {
        if (item.transferState() == TzFTPTransferStateFinished) done = true;
        if (error) failed = true;
    }
    void tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem&) override {}
    bool done = false;
    bool failed = false;
};

void BM_ChapterDownload_Ours(benchmark::State& state) {
    auto& f = fixture();
    if (!f.server->isRunning()) {
        state.SkipWithError("no FTP stand-in");
        return;
    }
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TemporaryFolder local;
        auto info = std::make_shared<DownloadInfo>();
        info->downloadPath = f.server->anonymousURL("/training/chapter.zip");
        // A key of its own each run: the manager keeps one transfer per key for the run.
        info->localPath = local / ("chapter-" + std::to_string(run++) + ".zip");
        info->uniqueKey = info->localPath;
        info->userName = "anonymous";
        info->password = "";
        auto listener = std::make_shared<Finished>();
        auto manager = FTPDownloaderManager::instance();
        manager->registerListener(listener);
        auto transfer = manager->getTransferByDownloadInfo(info);
        state.ResumeTiming();
        if (!transfer || !transfer->start()) {
            state.SkipWithError("the transfer did not start");
            break;
        }
        platform::RunLoop::main().runUntil([&] { return listener->done || listener->failed; },
                                           120);
        state.PauseTiming();
        std::error_code ec;
        manager->unRegisterListener(listener.get());
        if (!listener->done || fs::file_size(info->localPath, ec) != kPackageBytes) {
            state.SkipWithError("the package did not arrive whole");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_ChapterDownload_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChapterDownload_Curl(benchmark::State& state) {
    auto& f = fixture();
    if (!f.server->isRunning()) {
        state.SkipWithError("no FTP stand-in");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TemporaryFolder local;
        std::string target = local / "chapter.zip";
        std::string url = f.server->anonymousURL("/training/chapter.zip");
        const char* argv[] = {"curl", "--silent", "--show-error", "--output", target.c_str(),
                              url.c_str(), nullptr};
        state.ResumeTiming();
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status)) {
            state.SkipWithError("curl failed");
            break;
        }
        state.PauseTiming();
        std::error_code ec;
        if (fs::file_size(target, ec) != kPackageBytes) {
            state.SkipWithError("curl's file is short");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_ChapterDownload_Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {
        {"Download", "50 MB chapter package from the FTP stand-in", "BM_ChapterDownload_Ours",
         "BM_ChapterDownload_Curl", 1.2},
    },
    {}});
