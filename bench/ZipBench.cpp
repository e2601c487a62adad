// Unpacking a course package of many files through the archive layer (every name vetted first,
// links never followed, CRCs checked) against `unzip` of the same file, its whole process
// timed: spawned, run and waited for, as a caller without the layer would have to.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchTable.h"
#include "platform/archive/ZipArchive.h"
#include "testing/TemporaryFolder.h"

extern char** environ;

namespace {

constexpr int kFiles = 400;

// Pages, scripts and pictures of a chapter package: text that deflates well and noise that
// does not, in nested folders.
struct Package {
    testing_support::TemporaryFolder folder;
    std::string archive = folder / "package.zip";
    std::string target = folder / "out";
    Package() {
        std::mt19937 rng(7);
        std::vector<platform::ZipArchive::Entry> entries;
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "chapter" + std::to_string(i % 20) + "/";
            platform::Bytes data;
            if (i % 4 == 3) {
                name += "img/photo" + std::to_string(i) + ".jpg";
                data.resize(24 * 1024);
                for (auto& b : data) b = static_cast<std::uint8_t>(rng());
            } else {
                name += "page" + std::to_string(i) + ".html";
                std::string page = "<html><head><title>第" + std::to_string(i) + "节</title></head><body>";
                for (int p = 0; p < 60; ++p)
                    page += "<p>Selling to key accounts: listen first, then propose. 先倾听，再提案。</p>\n";
                page += "</body></html>";
                data.assign(page.begin(), page.end());
            }
            entries.push_back(platform::ZipArchive::Entry::fromBytes(name, std::move(data)));
        }
        platform::ZipArchive::create(archive, entries);
    }
};

Package& package() {
    static Package* p = new Package;
    return *p;
}

void freshTarget(const Package& p) {
    std::filesystem::remove_all(p.target);
    std::filesystem::create_directory(p.target);
}

void BM_UnpackPackage_Ours(benchmark::State& state) {
    auto& p = package();
    for (auto _ : state) {
        state.PauseTiming();
        freshTarget(p);
        state.ResumeTiming();
        if (!platform::ZipArchive::unpack(p.archive, p.target)) state.SkipWithError("unpack failed");
    }
}
BENCHMARK(BM_UnpackPackage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnpackPackage_Unzip(benchmark::State& state) {
    auto& p = package();
    for (auto _ : state) {
        state.PauseTiming();
        freshTarget(p);
        state.ResumeTiming();
        const char* argv[] = {"unzip", "-q", "-o", p.archive.c_str(), "-d", p.target.c_str(),
                              nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "unzip", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("unzip failed");
    }
}
BENCHMARK(BM_UnpackPackage_Unzip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {{"Zip", "unpack a 400-file package", "BM_UnpackPackage_Ours", "BM_UnpackPackage_Unzip",
      1.2}},
    {}});
