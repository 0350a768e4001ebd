// Streams a long run of programme material through every catalogued processor, and checks that the
// output stays finite, that its level holds steady, and that memory does not grow.
//
//   zerizizerid_soak [--minutes M] [--jobs N] [--limit SECONDS] [--parameters P] [--levels] [filter]
//
//   --minutes M      how much audio each processor streams (default 60; a fraction such as 0.05 works)
//   --jobs N         how many processors stream at once, each in a process of its own (default 6)
//   --limit SECONDS  stops a processor that has streamed for this long, and reports how far it got
//   --parameters P   sets every parameter at P between its bounds (0 to 1; 0.5 is a mid setting) in place of
//                    the settings that the catalogue makes
//   --levels         also prints the level of every interval
//   filter           a regular expression that a processor's name must contain
//
// The level is judged per interval: a minute, or a tenth of a run shorter than ten minutes. Each
// interval's RMS, over all output channels, must lie within kLevelSpreadDb of the median of the
// intervals after the first that begin after the reported latency. In a shorter run the intervals hold
// too few notes for a steady level, so the spread is shown but not judged. Memory must be the same at the end
// as after the second interval: the heap that the processor holds (what operator new gave it, less what it
// returned) and all that malloc has out within kHeapMarginBytes, the resident size within
// kResidentMarginBytes. Analysers make no output; their readings must be finite, and the results that they
// collect may grow by design, which the table shows without failing. The exit status is 1 if any processor
// failed.

#include <support/allocations.h>
#include <support/processor.h>
#include <support/signals.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace dsp::soak {
namespace {

using test::Format;
using test::Kind;
using test::Processor;
using test::Signal;

constexpr double kLevelSpreadDb = 3;
constexpr std::int64_t kHeapMarginBytes = 64 << 10;
constexpr std::int64_t kResidentMarginBytes = 8 << 20;
constexpr double kSilentDb = -300;
constexpr double kShortRunMinutes = 10;
constexpr int kMmapThresholdBytes = 128 << 10;

struct Options {
    double minutes = 60;
    int jobs = 6;
    double limitSeconds = 0;
    bool showLevels = false;
    std::optional<double> parameterPosition;  ///< From 0 (the lower bounds) to 1; by default, as made.
    std::string filter;
};

/// The state of a stream at the end of one interval.
struct Mark {
    double levelDb;
    bool settled;  ///< Begun after the first interval and after the latency: its level counts.
    std::int64_t heapBytes;
    std::int64_t mallocBytes;
    std::int64_t residentBytes;
};

struct Outcome {
    double minutes = 0;
    double seconds = 0;
    double spreadDb = 0;
    Mark second{};  ///< At the end of the second interval.
    Mark end{};
    std::string verdict;
    std::string levels;
};

/// All that malloc has handed out and not had back, whether through operator new or not.
std::int64_t MallocBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

std::int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0;
    std::int64_t resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

double Decibels(double sumOfSquares, double samples) {
    if (samples == 0 || sumOfSquares == 0) return kSilentDb;
    return 10 * std::log10(sumOfSquares / samples);
}

double Median(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// Hands blocks of fresh programme material, one interval at a time, to one instance, and reads its
/// output as the host would: from `out`, or from `in` where the processor works in place.
class Stream {
public:
    Stream(const Processor& processor, Format format, std::optional<double> parameterPosition)
        : processor_(processor),
          format_(format),
          outChannels_(processor.kind == Kind::kAnalyzer ? 0 : processor.output.channels(format)),
          capacity_(Capacity(processor, format.maxFrames)),
          inBuffers_(std::max(format.channels, outChannels_), format.maxFrames),
          outBuffers_(outChannels_, capacity_),
          in_(inBuffers_.Channels()),
          out_(outBuffers_.Channels()) {
        for (int c = 0; c < inBuffers_.Channels(); ++c) in_[c] = inBuffers_[c].data();
        for (int c = 0; c < outBuffers_.Channels(); ++c) out_[c] = outBuffers_[c].data();
        const test::AllocationCounter counter;
        instance_ = processor.create(format);
        if (parameterPosition) {
            const std::vector<test::ParameterRange>& ranges = instance_->Parameters();
            for (std::size_t i = 0; i < ranges.size(); ++i)
                instance_->SetParameter(i, ranges[i].At(*parameterPosition, format));
        }
        heapBytes_ = counter.NetBytes();
    }

    /// Streams `input` and returns the RMS of what came out, or nothing if a sample was not finite.
    std::optional<double> Play(const Signal& input) {
        const test::AllocationCounter counter;
        const bool inPlace = processor_.kind == Kind::kInPlaceEffect || processor_.kind == Kind::kAnalyzer;
        double sumOfSquares = 0;
        double samples = 0;
        bool finite = true;
        for (std::size_t first = 0; first < input.Frames(); first += format_.maxFrames) {
            const int frames =
                static_cast<int>(std::min<std::size_t>(format_.maxFrames, input.Frames() - first));
            for (int c = 0; c < format_.channels; ++c) std::copy_n(input[c].data() + first, frames, in_[c]);
            test::Block block{
                in_.data(), inPlace ? in_.data() : out_.data(), format_.channels, frames, capacity_, frames};
            instance_->Process(block);
            const int produced = processor_.kind == Kind::kRateChanger ? block.produced : frames;
            if (produced < 0 || produced > capacity_)
                throw std::length_error("claims more output than it had room for");
            for (int c = 0; c < outChannels_; ++c) {
                for (const float sample : std::span(block.out[c], static_cast<std::size_t>(produced))) {
                    finite = finite && std::isfinite(sample);
                    sumOfSquares += static_cast<double>(sample) * sample;
                }
            }
            samples += static_cast<double>(produced) * outChannels_;
        }
        heapBytes_ += counter.NetBytes();
        if (!finite) return std::nullopt;
        return Decibels(sumOfSquares, samples);
    }

    bool ReadingsAreFinite() {
        const test::Readings readings = instance_->Read();
        return std::ranges::all_of(readings, [](double x) { return std::isfinite(x); });
    }

    std::int64_t HeapBytes() const { return heapBytes_; }

    std::size_t LatencyInInputFrames() {
        return static_cast<std::size_t>(
            std::ceil(std::max(instance_->Latency(), 0.0) / processor_.output.framesPerInput));
    }

private:
    static int Capacity(const Processor& processor, int frames) {
        if (processor.kind != Kind::kRateChanger) return frames;
        const auto nominal = static_cast<int>(std::ceil(frames * processor.output.framesPerInput));
        return std::max(frames, nominal + processor.output.extraFrames);
    }

    const Processor& processor_;
    Format format_;
    int outChannels_;
    int capacity_;
    Signal inBuffers_;
    Signal outBuffers_;
    std::vector<float*> in_;
    std::vector<float*> out_;
    std::unique_ptr<test::Instance> instance_;
    std::int64_t heapBytes_ = 0;
};

std::string Judge(const Processor& processor, const std::vector<Mark>& marks, bool judgesLevel,
                  Outcome& outcome) {
    std::vector<double> levels;
    for (const Mark& mark : marks)
        if (mark.settled) levels.push_back(mark.levelDb);
    if (processor.kind != Kind::kAnalyzer && !levels.empty()) {
        const double median = Median(levels);
        for (const double level : levels)
            outcome.spreadDb = std::max(outcome.spreadDb, std::abs(level - median));
    }
    outcome.second = marks.at(std::min<std::size_t>(1, marks.size() - 1));
    outcome.end = marks.back();

    std::string faults;
    if (judgesLevel && outcome.spreadDb > kLevelSpreadDb) faults += " level";
    const bool grew = outcome.end.heapBytes - outcome.second.heapBytes > kHeapMarginBytes ||
                      outcome.end.mallocBytes - outcome.second.mallocBytes > kHeapMarginBytes ||
                      outcome.end.residentBytes - outcome.second.residentBytes > kResidentMarginBytes;
    if (grew && processor.kind == Kind::kAnalyzer)
        return faults.empty() ? "ok (results grow)" : "FAIL" + faults;
    if (grew) faults += " memory";
    return faults.empty() ? "ok" : "FAIL" + faults;
}

/// Runs in a process of its own, so that a crash or a leak harms only its own row.
Outcome Soak(const Processor& processor, const Options& options) {
    // A fixed threshold gives every large buffer back to the system when it is freed, so that the
    // resident size follows what is in use rather than what the input once needed.
    mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
    Format format = processor.UsualFormat();
    const auto blockFrames = static_cast<std::size_t>(format.maxFrames);
    const std::size_t totalBlocks =
        std::max<std::size_t>(1, test::FramesIn(options.minutes * 60, format.sampleRate) / blockFrames);
    const std::size_t totalFrames = totalBlocks * blockFrames;
    // The blocks are shared out evenly, so that no interval is a scrap.
    const std::size_t intervals = options.minutes >= kShortRunMinutes ? std::lround(options.minutes) : 10;
    const auto intervalStart = [&](std::size_t interval) {
        return totalBlocks * interval / intervals * blockFrames;
    };
    format.totalFrames = static_cast<long long>(totalFrames);

    Outcome outcome;
    Stream stream(processor, format, options.parameterPosition);
    std::vector<Mark> marks;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    };
    std::size_t streamed = 0;
    for (int pass = 0; pass < processor.checks.passes; ++pass) {
        for (std::size_t interval = 0; interval < intervals; ++interval) {
            if (options.limitSeconds > 0 && elapsed().count() > options.limitSeconds) break;
            const std::size_t first = intervalStart(interval);
            const std::size_t frames = intervalStart(interval + 1) - first;
            if (frames == 0) continue;
            // Each interval has material of its own, and every pass hears the same selection.
            const std::optional<double> level =
                stream.Play(test::Programme(format.channels, frames, format.sampleRate, 1 + first));
            streamed += frames;
            if (!level) {
                outcome.minutes = static_cast<double>(streamed) / format.sampleRate / 60;
                outcome.verdict = "FAIL not finite";
                return outcome;
            }
            const bool settled = interval > 0 && first >= stream.LatencyInInputFrames();
            marks.push_back({*level, settled, stream.HeapBytes(), MallocBytes(), ResidentBytes()});
            if (options.showLevels && processor.kind != Kind::kAnalyzer) {
                char text[16];
                std::snprintf(text, sizeof text, " %.1f", *level);
                outcome.levels += text;
            }
        }
    }
    outcome.minutes = static_cast<double>(streamed) / format.sampleRate / 60;
    outcome.seconds = elapsed().count();
    if (!stream.ReadingsAreFinite()) {
        outcome.verdict = "FAIL readings not finite";
        return outcome;
    }
    outcome.verdict = Judge(processor, marks, options.minutes >= kShortRunMinutes, outcome);
    if (streamed < totalFrames * processor.checks.passes) outcome.verdict += " (stopped at the limit)";
    return outcome;
}

Outcome SoakOrSayWhy(const Processor& processor, const Options& options) {
    try {
        return Soak(processor, options);
    } catch (const std::exception& error) {
        Outcome failed;
        failed.verdict = std::string("FAIL ") + error.what();
        return failed;
    }
}

constexpr char kRow[] = "%-44s %7.2f %7.0f %7.2f %9.0f %9.0f %9.0f %9.0f %7.1f %7.1f  %s\n";

std::string Row(const std::string& name, const Outcome& o) {
    constexpr double kKibibyte = 1024;
    char row[512];
    std::snprintf(row, sizeof row, kRow, name.c_str(), o.minutes, o.seconds, o.spreadDb,
                  o.second.heapBytes / kKibibyte, o.end.heapBytes / kKibibyte,
                  o.second.mallocBytes / kKibibyte, o.end.mallocBytes / kKibibyte,
                  o.second.residentBytes / kKibibyte / kKibibyte, o.end.residentBytes / kKibibyte / kKibibyte,
                  o.verdict.c_str());
    return o.levels.empty() ? row : row + ("    levels dB:" + o.levels + "\n");
}

struct Child {
    const Processor* processor;
    int pipe;
};

/// Reads what the child wrote, or describes how it died.
std::string Collect(const Child& child, int status) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(child.pipe, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    close(child.pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !text.empty()) return text;
    Outcome died;
    died.verdict = WIFSIGNALED(status) ? "FAIL killed by signal " + std::to_string(WTERMSIG(status))
                                       : "FAIL exit " + std::to_string(WEXITSTATUS(status));
    return Row(child.processor->name, died);
}

int Run(const Options& options) {
    const std::regex filter(options.filter);
    std::vector<const Processor*> chosen;
    for (const Processor& processor : test::Catalogue())
        if (std::regex_search(processor.name, filter)) chosen.push_back(&processor);
    std::ranges::sort(chosen, {}, &Processor::name);

    std::printf("%-44s %7s %7s %7s %9s %9s %9s %9s %7s %7s  %s\n", "", "", "", "Spread", "Heap KiB", "",
                "Malloc", "KiB", "RSS MiB", "", "");
    std::printf("%-44s %7s %7s %7s %9s %9s %9s %9s %7s %7s  %s\n", "Processor", "Minutes", "Seconds", "dB",
                "2nd", "end", "2nd", "end", "2nd", "end", "Verdict");
    std::fflush(stdout);
    std::map<pid_t, Child> running;
    bool allPassed = true;
    const auto reapOne = [&] {
        int status = 0;
        const pid_t pid = wait(&status);
        const auto found = running.find(pid);
        if (found == running.end()) return;
        const std::string row = Collect(found->second, status);
        allPassed = allPassed && row.find("FAIL") == std::string::npos;
        std::fputs(row.c_str(), stdout);
        std::fflush(stdout);
        running.erase(found);
    };
    for (const Processor* processor : chosen) {
        while (std::ssize(running) >= options.jobs) reapOne();
        int ends[2];
        if (pipe(ends) != 0) return 2;
        const pid_t pid = fork();
        if (pid < 0) return 2;
        if (pid == 0) {
            close(ends[0]);
            const std::string row = Row(processor->name, SoakOrSayWhy(*processor, options));
            const bool written = write(ends[1], row.data(), row.size()) == std::ssize(row);
            std::_Exit(written ? 0 : 3);
        }
        close(ends[1]);
        running.emplace(pid, Child{processor, ends[0]});
    }
    while (!running.empty()) reapOne();
    return allPassed ? 0 : 1;
}

std::optional<Options> Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--minutes" && hasValue)
            options.minutes = std::atof(argv[++i]);
        else if (argument == "--jobs" && hasValue)
            options.jobs = std::atoi(argv[++i]);
        else if (argument == "--parameters" && hasValue)
            options.parameterPosition = std::atof(argv[++i]);
        else if (argument == "--levels")
            options.showLevels = true;
        else if (argument == "--limit" && hasValue)
            options.limitSeconds = std::atof(argv[++i]);
        else if (!argument.starts_with("-") && options.filter.empty())
            options.filter = argument;
        else
            return std::nullopt;
    }
    if (options.minutes <= 0 || options.jobs < 1) return std::nullopt;
    if (options.parameterPosition && (*options.parameterPosition < 0 || *options.parameterPosition > 1))
        return std::nullopt;
    return options;
}

}  // namespace
}  // namespace dsp::soak

int main(int argc, char** argv) {
    const auto options = dsp::soak::Parse(argc, argv);
    if (!options) {
        std::fprintf(
            stderr,
            "usage: %s [--minutes M] [--jobs N] [--limit SECONDS] [--parameters P] [--levels] [filter]\n",
            argv[0]);
        return 2;
    }
    return dsp::soak::Run(*options);
}
