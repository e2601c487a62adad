/*
 * Runs the registered benchmarks once, then turns their results into Markdown rows. A reporter
 * passed to the run stores one measurement per benchmark function name. After the run, the wanted
 * ratios and then the figures are looked up by those names, so a misspelt name gives no row. Rows
 * go to standard output and, when a file could be opened, to that file too.
 */
#include "BenchTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace bench {

namespace {

struct Measured {
    double seconds = 0;     // real time per iteration
    double cpuSeconds = 0;  // CPU time per iteration
    std::map<std::string, double> counters;
};

// Passes every run on to the console and keeps one measurement per benchmark: the median when
// there are repetitions, else the single run.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A failed run leaves no measurement, so rows that depend on it are dropped later.
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Other aggregates, such as mean and standard deviation, would otherwise overwrite the
            // plain figure.
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            // Plain repetitions may be stored first and are then replaced by the median; once a
            // median is in, no plain run replaces it.
            if (!median && medians_.count(name)) continue;
            Measured m;
            // The adjusted time is in the benchmark's own unit, so dividing by units per second
            // gives seconds: 2.5 in milliseconds becomes 2.5 / 1000 = 0.0025.
            m.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            m.cpuSeconds =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [key, counter] : run.counters) m.counters[key] = counter.value;
            if (median) medians_.insert(name);
            measured_[name] = m;
        }
    }
    // The pointer leads into the map, so it is good only while the reporter lives.
    const Measured* find(const std::string& name) const {
        auto it = measured_.find(name);
        return it == measured_.end() ? nullptr : &it->second;
    }

  private:
    std::map<std::string, Measured> measured_;
    std::set<std::string> medians_;
};

// Keeps about three significant digits: 123.4 gives "123", 12.34 gives "12.3" and 1.234 gives
// "1.23".
std::string number(double v) {
    char text[64];
    if (v >= 100)
        std::snprintf(text, sizeof text, "%.0f", v);
    else if (v >= 10)
        std::snprintf(text, sizeof text, "%.1f", v);
    else
        std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Picks the largest unit that leaves at least 1, else nanoseconds: 0.0025 gives "2.50 ms".
std::string duration(double seconds) {
    if (seconds >= 1) return number(seconds) + " s";
    if (seconds >= 1e-3) return number(seconds * 1e3) + " ms";
    if (seconds >= 1e-6) return number(seconds * 1e6) + " µs";
    return number(seconds * 1e9) + " ns";
}

void emit(std::FILE* table, const std::string& row) {
    std::printf("%s\n", row.c_str());
    if (table) std::fprintf(table, "%s\n", row.c_str());
}

}  // namespace

int runAndReport(int argc, char** argv, const Table& wanted) {
    // Takes the library's own flags out of argv, so whatever is left counts as unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::FILE* table = nullptr;
    // Append mode lets several programs add to one file. If the variable is unset or opening
    // fails, table stays null and rows are only printed.
    if (const char* path = std::getenv("PELMAR_BENCH_TABLE")) table = std::fopen(path, "a");
    std::printf("\n");
    for (const Ratio& r : wanted.ratios) {
        const Measured* ours = reporter.find(r.ours);
        const Measured* base = reporter.find(r.baseline);
        if (!ours || !base) continue;
        auto timeOf = [&](const Measured& m, const std::string& counter) {
            if (!counter.empty()) {
                auto it = m.counters.find(counter);
                // An absent counter reads as 0, which the checks below turn into a skipped row.
                return it == m.counters.end() ? 0.0 : it->second;
            }
            return r.cpuTime ? m.cpuSeconds : m.seconds;
        };
        const double oursTime = timeOf(*ours, r.oursCounter);
        const double baseTime = timeOf(*base, r.baselineCounter);
        if (oursTime <= 0) continue;
        if (baseTime <= 0) continue;
        double ratio = oursTime / baseTime;
        // The verdict uses the unrounded ratio: 1.204 against a target of 1.2 prints as 1.20x yet
        // is missed.
        emit(table, "| " + r.area + " | " + r.what + (r.cpuTime ? " (CPU time)" : "") + " | " +
                        duration(oursTime) + " | " + duration(baseTime) + " | " +
                        number(ratio) + "x | ≤ " +
                        number(r.target) + "x | " + (ratio <= r.target ? "met" : "**missed**") +
                        " |");
    }
    for (const Figure& f : wanted.figures) {
        const Measured* m = reporter.find(f.benchmark);
        if (!m) continue;
        double value;
        if (f.counter.empty()) {
            value = m->seconds * f.scale;
        } else {
            auto it = m->counters.find(f.counter);
            if (it == m->counters.end()) continue;
            value = it->second * f.scale;
        }
        std::string target = "—", verdict = "—";
        // If both limits are set, only atMost is judged; with neither, both cells keep their dash.
        if (f.atMost) {
            target = "≤ " + number(*f.atMost) + " " + f.unit;
            verdict = value <= *f.atMost ? "met" : "**missed**";
        } else if (f.atLeast) {
            target = "≥ " + number(*f.atLeast) + " " + f.unit;
            verdict = value >= *f.atLeast ? "met" : "**missed**";
        }
        // The two dashes fill the baseline and ratio columns, keeping seven cells as in the ratio
        // rows.
        emit(table, "| " + f.area + " | " + f.what + " | " + number(value) + " " + f.unit +
                        " | — | — | " + target + " | " + verdict + " |");
    }
    if (table) std::fclose(table);
    // A missed target shows only in its row; the exit code stays 0.
    return 0;
}

}  // namespace bench
