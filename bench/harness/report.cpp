/*
 * Turns benchmark runs into timings, prints each as it ends and finally judges the targets by
 * them. ReportRuns fills the list of timings that the other methods read, so the benchmarks have
 * to run first. MissingRivals then names what a second run must add before PrintTargets can
 * compare everything. Streams are kept as CPU time for one second of audio and other benchmarks as
 * time for one call, and the two kinds are never compared.
 */
#include <harness/report.h>

#include <algorithm>
#include <cstdio>

namespace dsp::bench {
namespace {

// The heading and the rows share this format, which keeps their columns aligned. All seven
// arguments must be strings.
constexpr char kTargetRow[] = "%-44s %11s  %-32s %11s  %11s  %-8s  %s\n";

/// About three significant digits, and never an exponent.
std::string Figure(double value) {
    std::ostringstream text;
    // Prints 2.345 with two decimals, 45.67 as 45.7 and 1234.5 without decimals.
    text.precision(value < 10 ? 2 : value < 100 ? 1 : 0);
    text << std::fixed << value;
    return text.str();
}

std::string Speed(const Timing& timing) {
    // A stream that needs 0.005 s for each second of audio runs at 200 x.
    if (timing.isStream) return Figure(1 / timing.seconds) + " x";
    return timing.seconds < 1e-6 ? Figure(timing.seconds * 1e9) + " ns"
                                 : Figure(timing.seconds * 1e6) + " us";
}

Timing TimingOf(const benchmark::BenchmarkReporter::Run& run) {
    const auto audio = run.counters.find(kAudioSecondsCounter);
    // Only streams carry the counter of audio seconds, so its presence tells the two kinds apart.
    const bool isStream = audio != run.counters.end();
    const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
    const std::string& arguments = run.run_name.args;
    // The name is rebuilt without the suffixes that the library adds for the kind of clock, so
    // that it equals the names in the targets. For a stream, 0.02 s an iteration over 10 s of
    // audio gives 0.002.
    return {run.run_name.function_name + (arguments.empty() ? "" : "/" + arguments),
            isStream ? seconds / audio->second : seconds, isStream};
}

struct Verdict {
    std::string ratio;
    std::string limit;
    const char* result;
};

// A limit on time takes precedence if both are set. Without a limit the ratio is still worked out
// as a speed, but the result stays blank.
Verdict Judge(const Target& target, const Timing& ours, const Timing* rival) {
    const bool byTime = target.timeAtMost > 0;
    const std::string limit = byTime                    ? "<= " + Figure(target.timeAtMost)
                              : target.speedAtLeast > 0 ? ">= " + Figure(target.speedAtLeast)
                                                        : "";
    if (rival == nullptr) return {"", limit, "no peer"};
    if (rival->isStream != ours.isStream) return {"", limit, "not comparable"};

    // Time is ours over theirs and speed the inverse: with 0.01 s against 0.03 s, the speed is 3
    // and the time 0.33.
    const double ratio = byTime ? ours.seconds / rival->seconds : rival->seconds / ours.seconds;
    const bool met = byTime ? ratio <= target.timeAtMost : ratio >= target.speedAtLeast;
    return {(byTime ? "time " : "speed ") + Figure(ratio), limit,
            limit.empty() ? ""
            : met         ? "met"
                          : "missed"};
}

}  // namespace

Report::Report() {
    // Looking for a peer that was not built is no error.
    SetErrorStream(&unmatchedFilters_);
}

void Report::ReportRuns(const std::vector<Run>& runs) {
    // Aggregates such as the mean are left out, or they would be kept as timings under the name of
    // the benchmark.
    if (runs.empty() || runs.front().run_type == Run::RT_Aggregate) return;
    // No timings yet means this is the first row, so a second run for the rivals does not repeat
    // the heading.
    if (timings_.empty()) std::printf("%-56s %s\n", "Benchmark", "x real time, or time a call (CPU time)");

    // The runs passed in together are repetitions of one benchmark, of which the one with the
    // least CPU time is kept.
    const Run& best =
        *std::ranges::min_element(runs, {}, [](const Run& run) { return TimingOf(run).seconds; });
    const Timing& timing = timings_.emplace_back(TimingOf(best));
    std::printf("%-56s %11s", timing.name.c_str(), Speed(timing).c_str());
    if (const auto slowest = best.counters.find(kSlowestBlockCounter); slowest != best.counters.end())
        std::printf("   slowest block: %s %% of its duration", Figure(100 * slowest->second).c_str());
    std::printf("\n");
    // Shows the row at once even when the output goes to a file or a pipe.
    std::fflush(stdout);
}

// An empty rival stands for real time and needs no run. A name can occur more than once if several
// targets share it.
std::vector<std::string> Report::MissingRivals() const {
    std::vector<std::string> missing;
    for (const Target& target : AllTargets())
        for (const Timing& timing : timings_)
            if (const auto rival = target.RivalOf(timing.name); rival && !rival->empty() && !Find(*rival))
                missing.push_back(*rival);
    return missing;
}

bool Report::Covers(const Target& target) const {
    return std::ranges::any_of(timings_, [&](const Timing& t) { return target.RivalOf(t.name).has_value(); });
}

void Report::PrintTargets() const {
    // Without this, a run that no target covers would end in a bare heading.
    if (std::ranges::none_of(AllTargets(), [&](const Target& target) { return Covers(target); })) return;
    // Real time takes one second for each second of audio, so the speed ratio against it equals
    // the printed speed of the stream.
    const Timing realTime{"real time", 1, true};
    std::printf("\n");
    std::printf(kTargetRow, "Ours", "", "Against", "", "Ratio", "Target", "Result");
    for (const Target& target : AllTargets()) {
        for (const Timing& ours : timings_) {
            const auto rivalName = target.RivalOf(ours.name);
            if (!rivalName) continue;
            // This is null if the rival has not run, and the row then shows just its name and "no
            // peer".
            const Timing* rival = rivalName->empty() ? &realTime : Find(*rivalName);
            const Verdict verdict = Judge(target, ours, rival);
            std::printf(kTargetRow, ours.name.c_str(), Speed(ours).c_str(),
                        (rival ? rival->name : *rivalName).c_str(), rival ? Speed(*rival).c_str() : "",
                        verdict.ratio.c_str(), verdict.limit.c_str(), verdict.result);
        }
    }
}

// The pointer goes stale when ReportRuns adds another timing.
const Timing* Report::Find(const std::string& name) const {
    const auto found = std::ranges::find(timings_, name, &Timing::name);
    return found == timings_.end() ? nullptr : &*found;
}

}  // namespace dsp::bench
