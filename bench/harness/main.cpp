// Runs the benchmarks that --benchmark_filter selects, then whatever their targets compare them with,
// and prints the verdicts. With --once it only proves that every benchmark runs and that every target
// names one. With --threads=N it times N independent instances on N threads against one instead.

#include <harness/report.h>
#include <harness/scaling.h>
#include <harness/targets.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace dsp::bench {
namespace {

constexpr double kBriefSeconds = 0.25;

/// The usual workload, and those on which a target times this processor, as ours or as the rival.
std::map<std::string, Workload> WorkloadsOf(const test::Processor& processor) {
    std::map<std::string, Workload> workloads = {{"", Workload{}}};
    for (const Target& target : AllTargets()) {
        const std::string suffix = target.workload.Suffix();
        const auto isComparedWith = [&](const test::Processor& ours) {
            return target.RivalOf(ours.name + suffix) == processor.name + suffix;
        };
        if (target.RivalOf(processor.name + suffix) || std::ranges::any_of(test::Catalogue(), isComparedWith))
            workloads.emplace(suffix, target.workload);
    }
    return workloads;
}

void RegisterCatalogue(bool briefly) {
    for (const test::Processor& processor : test::Catalogue()) {
        for (auto [suffix, workload] : WorkloadsOf(processor)) {
            if (briefly) workload.seconds = kBriefSeconds;
            RegisterStream(processor, workload);
        }
    }
}

std::string FilterFor(const std::vector<std::string>& names) {
    constexpr std::string_view kSpecial = R"(\^$.|?*+()[{)";
    std::string alternatives;
    for (const std::string& name : names) {
        if (!alternatives.empty()) alternatives += '|';
        for (const char c : name) {
            if (kSpecial.find(c) != kSpecial.npos) alternatives += '\\';
            alternatives += c;
        }
    }
    return "^(" + alternatives + ")(/process_time|/real_time)*$";
}

bool EveryTargetIsCovered(const Report& report) {
    bool covered = true;
    for (const Target& target : AllTargets()) {
        if (report.Covers(target)) continue;
        std::fprintf(stderr, "No benchmark is called %s\n", target.ours.c_str());
        covered = false;
    }
    return covered;
}

int Run(bool once) {
    RegisterCatalogue(once);
    Report report;
    if (benchmark::RunSpecifiedBenchmarks(&report) == 0) std::fprintf(stderr, "No benchmark matches\n");
    if (once) return EveryTargetIsCovered(report) ? 0 : 1;

    if (const auto rivals = report.MissingRivals(); !rivals.empty())
        benchmark::RunSpecifiedBenchmarks(&report, FilterFor(rivals));
    report.PrintTargets();
    return 0;
}

}  // namespace
}  // namespace dsp::bench

int main(int argc, char** argv) {
    constexpr std::string_view kThreads = "--threads=";
    constexpr std::string_view kFilter = "--benchmark_filter=";
    int threads = 0;
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(kThreads)) threads = std::atoi(argv[i] + kThreads.size());
        if (argument.starts_with(kFilter)) filter = argument.substr(kFilter.size());
    }
    if (threads > 0) {
        if (dsp::bench::PrintThreadScaling(threads, filter) > 0) return 0;
        std::fprintf(stderr, "No benchmark matches\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    const bool once = argc == 2 && std::string_view(argv[1]) == "--once";
    if (!once && benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    return dsp::bench::Run(once);
}
