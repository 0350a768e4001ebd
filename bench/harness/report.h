#pragma once

#include <harness/targets.h>

#include <benchmark/benchmark.h>

#include <sstream>

namespace dsp::bench {

struct Timing {
    std::string name;
    double seconds;  ///< Of CPU time: for one call, or for one second of a stream.
    bool isStream;
};

/// Prints a row for each benchmark as it ends, and keeps the timings to judge the targets by.
/// Of several repetitions the fastest counts.
class Report : public benchmark::BenchmarkReporter {
public:
    Report();

    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override;

    /// The benchmarks that have not run, although a target compares them with one that has.
    std::vector<std::string> MissingRivals() const;

    /// Whether any benchmark that the target covers has run.
    bool Covers(const Target& target) const;

    void PrintTargets() const;

private:
    const Timing* Find(const std::string& name) const;

    std::vector<Timing> timings_;
    std::ostringstream unmatchedFilters_;
};

}  // namespace dsp::bench
