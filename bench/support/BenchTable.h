#pragma once
// BenchTable: the one table every benchmark program ends with. A program names the lines it
// stands for: a ratio of our path to the plain library doing the same work in the same run
// (measured back to back, so the figure holds on a busy machine), or a figure of its own (a
// time, a multiple of real time, a rate, a size). The medians of repeated runs are used when
// --benchmark_repetitions is given, the single run otherwise.
//
// The lines go to standard output after Google Benchmark's own report; with PELMAR_BENCH_TABLE
// naming a file they are also appended there as Markdown rows, which scripts/bench gathers into
// one table.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Our benchmark's time over the baseline's; met when at most target. Real time, or the CPU
// time of the benchmark's thread where the disk's waits (a sync while the machine's other work
// writes too) would decide the real time more than the work does.
struct Ratio {
    Ratio(std::string area, std::string what, std::string ours, std::string baseline,
          double target, bool cpuTime = false, std::string oursCounter = {},
          std::string baselineCounter = {})
        : area(std::move(area)),
          what(std::move(what)),
          ours(std::move(ours)),
          baseline(std::move(baseline)),
          target(target),
          cpuTime(cpuTime),
          oursCounter(std::move(oursCounter)),
          baselineCounter(std::move(baselineCounter)) {}
    std::string area;
    std::string what;
    std::string ours;      // benchmark function names
    std::string baseline;
    double target;
    bool cpuTime = false;
    // When set, the two times are these counters of the benchmarks (seconds), for a benchmark
    // that times both sides itself by turns.
    std::string oursCounter;
    std::string baselineCounter;
};

// A figure read from one benchmark: its real time per iteration (counter empty) or one of its
// counters, multiplied by scale and shown with unit.
struct Figure {
    std::string area;
    std::string what;
    std::string benchmark;
    std::string counter;
    double scale = 1;
    std::string unit;
    std::optional<double> atMost;
    std::optional<double> atLeast;
};

struct Table {
    std::vector<Ratio> ratios;
    std::vector<Figure> figures;
};

// Initialize, run every registered benchmark, then print the table. Returns main's exit code.
int runAndReport(int argc, char** argv, const Table& table);

}  // namespace bench

// main() for a program: BENCH_TABLE_MAIN(table expression)
#define BENCH_TABLE_MAIN(...) \
    int main(int argc, char** argv) { return ::bench::runAndReport(argc, argv, __VA_ARGS__); }
