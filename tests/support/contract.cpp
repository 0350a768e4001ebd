#include <support/contract.h>

#include <support/allocations.h>
#include <support/measures.h>
#include <support/player.h>
#include <support/signals.h>
#include <support/zeroed_twin.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <map>
#include <numeric>
#include <sstream>

namespace dsp::test {
namespace {

constexpr std::uint64_t kSeed = 1;
constexpr std::uint64_t kOtherSeed = 2;

template <class... Parts>
std::string Text(const Parts&... parts) {
    std::ostringstream text;
    (text << ... << parts);
    return text.str();
}

bool IsEffect(const Processor& processor) {
    return processor.kind == Kind::kEffect || processor.kind == Kind::kInPlaceEffect;
}

bool TransformsInput(const Processor& processor) {
    return IsEffect(processor) || processor.kind == Kind::kRateChanger;
}

BlockSizes WholeBlocks(const Processor& processor) {
    return processor.limits.blockFrames;
}

BlockSizes UnevenBlocks(const Processor& processor) {
    if (processor.limits.fixedBlocks) return WholeBlocks(processor);
    return BlockSizes::RandomUpTo(processor.limits.blockFrames);
}

Signal ProgrammeFor(Player& player, const Format& format, std::uint64_t seed = kSeed) {
    return Programme(format.channels, player.FramesToPlay(), format.sampleRate, seed);
}

/// Calls `visit(first, frames)` for each block of each pass over `input`.
template <class Visit>
void ForEachBlock(const Processor& processor, const Signal& input, const BlockSizes& sizes, Visit visit) {
    for (int pass = 0; pass < processor.checks.passes; ++pass) sizes.ForEach(input.Frames(), visit);
}

/// All that a host gets from a stream.
struct Outcome {
    Signal audio;
    Readings readings;
};

Outcome OutcomeOf(Player& player) {
    return {player.Recorded(), player->Read()};
}

Outcome Run(const Processor& processor, Player& player, const Signal& input, const BlockSizes& sizes) {
    ForEachBlock(processor, input, sizes,
                 [&](std::size_t first, int frames) { player.Record(input, first, frames); });
    return OutcomeOf(player);
}

Breach CompareReadings(const Readings& expected, const Readings& actual, double tolerance) {
    if (expected.size() != actual.size()) return Text(actual.size(), " readings for ", expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i] && !(std::abs(expected[i] - actual[i]) <= tolerance))
            return Text("reading ", i, " is ", actual[i], ", off by ", actual[i] - expected[i]);
    return {};
}

Breach CompareAudio(const Signal& expected, const Signal& actual, double tolerance) {
    for (int c = 0; c < expected.Channels(); ++c) {
        const auto alike = [&](float a, float b) { return std::abs(double{a} - b) <= tolerance; };
        const auto frame = std::ranges::mismatch(expected[c], actual[c], alike).in1;
        if (frame != expected[c].end())
            return Text("channel ", c, " differs from frame ", frame - expected[c].begin(), " on, by up to ",
                        MaxDifference(expected[c], actual[c]));
    }
    return {};
}

/// A plain run in whole blocks, which other ways of running the same input must reproduce.
class Reference {
public:
    explicit Reference(const Processor& processor, std::uint64_t seed = kSeed) : processor_(processor) {
        Player player(processor, processor.UsualFormat());
        input_ = ProgrammeFor(player, processor.UsualFormat(), seed);
        outcome_ = Run(processor, player, input_, WholeBlocks(processor));
    }

    const Signal& Input() const { return input_; }

    Breach CompareWith(const Outcome& other, const std::string& circumstance) const {
        const Breach breach = Compare(other);
        return breach ? Breach(circumstance + ": " + *breach) : breach;
    }

private:
    Breach Compare(const Outcome& other) const {
        // A rate changer may hold back more or less of its output when the stream stops.
        const auto [shorter, longer] = std::minmax({outcome_.audio.Frames(), other.audio.Frames()});
        if (longer - shorter > std::min<std::size_t>(shorter, processor_.output.extraFrames))
            return Text(other.audio.Frames(), " frames for ", outcome_.audio.Frames());

        const Signal expected = outcome_.audio.Slice(0, shorter);
        if (!AllFinite(expected)) return "the plain run leaves frames unwritten or not finite";
        if (Peak(expected) == 0 && outcome_.readings.empty())
            return "there is no sound or reading to compare";
        const double tolerance = processor_.checks.tolerance;
        if (Breach breach = CompareAudio(expected, other.audio.Slice(0, shorter), tolerance)) return breach;
        return CompareReadings(outcome_.readings, other.readings, tolerance);
    }

    const Processor& processor_;
    Signal input_;
    Outcome outcome_;
};

/// Noise cannot be correlated across a change of rate, so a rate changer gets an impulse.
Breach CheckLatencyAt(const Processor& processor, const Format& format, const BlockSizes& sizes) {
    Player player(processor, format);
    player->MakeTransparent();

    const std::size_t onset = processor.checks.frames / 4;
    const std::size_t frames = player.FramesToPlay();
    const Samples probe =
        IsEffect(processor) ? Bursts(frames, onset, frames, 2 * onset, 0.1) : Impulse(frames, onset, 0.5);
    const Outcome outcome = Run(processor, player, Signal::Repeated(format.channels, probe), sizes);
    const Samples& output = outcome.audio[0];
    if (!(Peak(output) > 0)) return "the probe does not come through";

    const double measured = IsEffect(processor)
                                ? MeasureDelay(probe, output)
                                : static_cast<double>(PeakPosition(output)) -
                                      static_cast<double>(onset) * processor.output.framesPerInput;
    constexpr double kRounding = 0.5;
    if (std::abs(measured - player->Latency()) <= processor.checks.latencyTolerance + kRounding) return {};
    return Text("reports ", player->Latency(), " frames but delays by ", measured);
}

Breach CheckLatency(const Processor& processor) {
    return CheckLatencyAt(processor, processor.UsualFormat(), WholeBlocks(processor));
}

Breach CheckAnySplit(const Processor& processor) {
    const Reference reference(processor);
    const std::pair<const char*, BlockSizes> splits[] = {
        {"in blocks of 1", 1},
        {"in odd blocks", std::min(61, processor.limits.blockFrames)},
        {"in random blocks", UnevenBlocks(processor)},
    };
    for (const auto& [circumstance, sizes] : splits) {
        Player player(processor, processor.UsualFormat());
        const Outcome outcome = Run(processor, player, reference.Input(), sizes);
        if (Breach breach = reference.CompareWith(outcome, circumstance)) return breach;
    }
    return {};
}

/// Long blocks from the first call on, and long blocks between promised ones, each with what it is called.
std::vector<std::pair<std::string, BlockSizes>> LongBlockRuns(const Processor& processor) {
    // Not a multiple of the maximum, so that the last piece of each block is a short one.
    constexpr int kMaxima = 4;
    constexpr int kOddFrames = 3;
    const int maxFrames = processor.limits.blockFrames;
    const int longFrames = kMaxima * maxFrames + kOddFrames;
    // A processor that clears its state when a block outgrows the ones before shows it only mid-stream, and
    // only once that state holds something: blocks of the maximum come first, for half the stream, then a
    // short one that puts the long ones off the grid of the maximum. In a short stream they are shorter.
    const auto streamFrames = static_cast<int>(Player(processor, processor.UsualFormat()).FramesToPlay());
    std::vector<int> midStream(static_cast<std::size_t>(streamFrames / 2 / maxFrames), maxFrames);
    midStream.push_back(maxFrames / 3 + 1);
    const int leadIn = std::accumulate(midStream.begin(), midStream.end(), 0);
    const int longMidStream = std::clamp(streamFrames - leadIn - maxFrames, maxFrames + 1, longFrames);
    midStream.insert(midStream.end(), {longMidStream, maxFrames, maxFrames});
    return {
        {Text("in blocks of ", kMaxima, " times the maximum and more"), longFrames},
        {Text("in blocks of ", longMidStream, " from frame ", leadIn, " on, between blocks of the maximum"),
         BlockSizes(std::move(midStream))},
    };
}

/// A host may hand over more than it promised; a processor that cannot promise the same output for any
/// split must still take such a block whole, and write it.
Breach CheckLongBlock(const Processor& processor) {
    const auto runs = LongBlockRuns(processor);
    if (!Owes(processor, Promise::kAnySplit)) {
        for (const auto& [circumstance, sizes] : runs) {
            Player player(processor, processor.UsualFormat());
            const Outcome outcome =
                Run(processor, player, ProgrammeFor(player, processor.UsualFormat()), sizes);
            const auto isNaN = [](double reading) { return std::isnan(reading); };
            if (!AllFinite(outcome.audio) || std::ranges::any_of(outcome.readings, isNaN))
                return circumstance + ": the output is unwritten or not finite";
        }
        return {};
    }
    const Reference reference(processor);
    for (const auto& [circumstance, sizes] : runs) {
        Player player(processor, processor.UsualFormat());
        if (Breach breach =
                reference.CompareWith(Run(processor, player, reference.Input(), sizes), circumstance))
            return breach;
    }
    return {};
}

Breach CheckInPlace(const Processor& processor) {
    const Reference reference(processor);
    Player player(processor, processor.UsualFormat(), Player::Buffers::kShared);
    return reference.CompareWith(Run(processor, player, reference.Input(), WholeBlocks(processor)),
                                 "in place");
}

Breach CheckReset(const Processor& processor) {
    const Reference reference(processor);
    Player player(processor, processor.UsualFormat());

    // Stopping short of a round length leaves hops and rings part full.
    constexpr std::size_t kShortfall = 37;
    const Signal earlier = ProgrammeFor(player, processor.UsualFormat(), kOtherSeed);
    WholeBlocks(processor).ForEach(
        processor.StreamFrames(earlier.Frames() - kShortfall),
        [&](std::size_t first, int frames) { player.Play(earlier, first, frames); });
    player->Reset();
    return reference.CompareWith(Run(processor, player, reference.Input(), WholeBlocks(processor)),
                                 "after a reset");
}

/// The first half of the stream may size the buffers; the second half is counted.
Breach CheckNoAllocation(const Processor& processor) {
    Format format = processor.UsualFormat();
    format.totalFrames *= 2;
    Player player(processor, format);
    const Signal input = ProgrammeFor(player, format);
    const std::size_t warmUp = processor.StreamFrames(input.Frames() - processor.checks.frames);

    WholeBlocks(processor).ForEach(warmUp,
                                   [&](std::size_t first, int frames) { player.Play(input, first, frames); });
    std::int64_t allocations = 0;
    UnevenBlocks(processor).ForEach(input.Frames() - warmUp, [&](std::size_t first, int frames) {
        allocations += CountAllocations([&] { player.Play(input, warmUp + first, frames); });
    });
    return allocations == 0 ? Breach() : Text(allocations, " allocations in steady processing");
}

/// Moves parameters about their ranges, favouring the bounds, and remembers where they stand.
class ParameterShaker {
public:
    ParameterShaker(Player& player, const Format& format, std::uint64_t seed)
        : player_(player), format_(format), random_(seed) {}

    void ChangeAll() {
        for (std::size_t index = 0; index < player_->Parameters().size(); ++index) Change(index);
    }

    void MaybeChangeOne() {
        const auto count = static_cast<int>(player_->Parameters().size());
        if (count > 0 && random_.Chance(0.5)) Change(random_.Integer(0, count - 1));
    }

    std::string Settings() const {
        std::string text = Text(format_.channels, " channels at ", format_.sampleRate, " Hz");
        for (const auto& [name, value] : values_) text += Text(", ", name, " = ", value);
        return text;
    }

private:
    void Change(std::size_t index) {
        const ParameterRange& range = player_->Parameters()[index];
        const double position = std::clamp(random_.Uniform(-0.25, 1.25), 0.0, 1.0);
        player_->SetParameter(index, values_[range.name] = range.At(position, format_));
    }

    Player& player_;
    Format format_;
    Random random_;
    std::map<std::string, double> values_;
};

Breach CheckFiniteOutputAt(const Processor& processor, const Format& format, std::uint64_t seed) {
    Player player(processor, format);
    ParameterShaker shaker(player, format, seed);
    shaker.ChangeAll();
    const Signal input = ProgrammeFor(player, format, seed);

    Breach breach;
    ForEachBlock(processor, input, UnevenBlocks(processor), [&](std::size_t first, int frames) {
        if (breach) return;
        shaker.MaybeChangeOne();
        const std::size_t checked = player.Recorded().Frames();
        player.Record(input, first, frames);
        if (!AllFinite(player.Recorded().Slice(checked)))
            breach = Text("the block at frame ", first, " is unwritten or not finite: ", shaker.Settings());
    });
    if (breach) return breach;
    // A level in decibels may well be minus infinity.
    if (std::ranges::any_of(player->Read(), [](double reading) { return std::isnan(reading); }))
        return "a reading is NaN: " + shaker.Settings();
    return {};
}

/// Every rate and every channel count is visited once; the costliest rate gets the fewest channels.
Breach CheckFiniteOutput(const Processor& processor) {
    constexpr int kRates[] = {192000, 96000, 48000, 44100, 22050, 8000};
    const Limits& limits = processor.limits;
    for (std::size_t run = 0; run < std::max(std::size(kRates), limits.channels.size()); ++run) {
        Format format = processor.UsualFormat();
        format.channels = limits.channels[run % limits.channels.size()];
        format.sampleRate =
            std::clamp(kRates[run % std::size(kRates)], limits.lowestRate, limits.highestRate);
        if (Breach breach = CheckFiniteOutputAt(processor, format, kSeed + run)) return breach;
    }
    return {};
}

/// A host may or may not flush subnormals itself, and must find its choice as it left it.
Breach CheckFloatingPointMode(const Processor& processor) {
    constexpr unsigned kFlushBits = 0x8040;
    constexpr unsigned kStatusBits = 0x003f;
    const unsigned ownMode = _mm_getcsr();
    for (const unsigned hostMode : {ownMode & ~kFlushBits, ownMode | kFlushBits}) {
        _mm_setcsr(hostMode);
        const Reference run(processor);
        const unsigned modeAfter = _mm_getcsr();
        _mm_setcsr(ownMode);
        if ((modeAfter | kStatusBits) != (hostMode | kStatusBits))
            return Text("changes the floating-point mode from ", std::hex, hostMode, " to ", modeAfter);
    }
    return {};
}

Signal TailAfter(const Processor& processor, Signal sound) {
    Format format = processor.UsualFormat();
    format.totalFrames += static_cast<long long>(FramesIn(processor.checks.tailSeconds, format.sampleRate));
    Player player(processor, format);
    sound.Resize(player.FramesToPlay());
    return Run(processor, player, sound, WholeBlocks(processor)).audio;
}

bool HasSubnormals(const Signal& signal) {
    return std::ranges::any_of(signal, [](const Samples& channel) {
        return std::ranges::any_of(channel, [](float x) { return std::fpclassify(x) == FP_SUBNORMAL; });
    });
}

/// A loud sound would take minutes to fall by the 750 dB to where subnormals begin. This one starts
/// 40 dB above them, yet holds none itself.
Signal FaintNoise(int channels, std::size_t frames) {
    Signal noise = NoiseSignal(channels, frames);
    for (Samples& channel : noise)
        for (float& sample : channel) sample = std::copysign(1e-36f, sample);
    return noise;
}

Breach CheckCleanTail(const Processor& processor) {
    if (Breach breach = CheckFloatingPointMode(processor)) return breach;
    if (!TransformsInput(processor)) return {};

    const Format format = processor.UsualFormat();
    const Signal loud =
        TailAfter(processor, Programme(format.channels, processor.checks.frames, format.sampleRate));
    const std::size_t lastStretch = loud.Frames() - loud.Frames() / 8;
    const double peakBefore = Peak(loud.Slice(0, lastStretch));
    const double peakAtEnd = Peak(loud.Slice(lastStretch));
    if (!(peakAtEnd < peakBefore)) return Text("the tail does not fall: ", peakAtEnd, " after ", peakBefore);

    if (HasSubnormals(loud) ||
        HasSubnormals(TailAfter(processor, FaintNoise(format.channels, processor.checks.frames))))
        return "the tail holds subnormal samples";
    return {};
}

/// Taking turns on one thread shows shared state every time, where a race would show it by luck.
Breach CheckTakingTurns(const Processor& processor, const Reference& mine, const Reference& theirs) {
    Player player(processor, processor.UsualFormat());
    Player neighbour(processor, processor.UsualFormat());
    ForEachBlock(processor, mine.Input(), WholeBlocks(processor), [&](std::size_t first, int frames) {
        neighbour.Play(theirs.Input(), first, frames);
        player.Record(mine.Input(), first, frames);
    });
    return mine.CompareWith(OutcomeOf(player), "taking turns with another instance");
}

Breach CheckIndependence(const Processor& processor) {
    const Reference mine(processor, kSeed);
    const Reference theirs(processor, kOtherSeed);
    if (Breach breach = CheckTakingTurns(processor, mine, theirs)) return breach;

    const auto repeat = [&](const Reference& reference) {
        Player player(processor, processor.UsualFormat());
        return reference.CompareWith(Run(processor, player, reference.Input(), WholeBlocks(processor)),
                                     "beside another thread");
    };
    std::future<Breach> otherThread = std::async(std::launch::async, repeat, std::cref(theirs));
    const Breach breach = repeat(mine);
    return breach ? breach : otherThread.get();
}

bool Always(const Processor&) {
    return true;
}

bool HasAudibleLatency(const Processor& processor) {
    return processor.reportsLatency && TransformsInput(processor);
}

bool TakesAnyBlockSize(const Processor& processor) {
    return !processor.limits.fixedBlocks;
}

bool TakesLongBlocks(const Processor& processor) {
    return !processor.limits.fixedBlocks && processor.limits.longBlocks;
}

bool CanShareBuffers(const Processor& processor) {
    const Format format = processor.UsualFormat();
    return processor.kind == Kind::kEffect && processor.output.channels(format) == format.channels;
}

bool Resets(const Processor& processor) {
    return processor.resets;
}

Format WithZeroMaximum(const Processor& processor) {
    Format format = processor.UsualFormat();
    format.maxFrames = 0;
    return format;
}

/// Where there is no run to compare with, blocks of 1 need only show that each is written, and this many
/// past the latency show it. A processor that does much of its work once a call (the rotation of a large
/// field) would take seconds over a whole stream of them under the sanitizers.
constexpr std::size_t kUncomparedFrames = 256;

/// Where the split matters, the output need only be written, and `briefly` plays only
/// kUncomparedFrames of it past the latency.
Breach RunWithZeroMaximum(const Processor& processor, const BlockSizes& sizes, bool briefly,
                          const std::string& circumstance) {
    const Format format = WithZeroMaximum(processor);
    if (Owes(processor, Promise::kAnySplit)) {
        const Reference reference(processor);
        Player player(processor, format);
        return reference.CompareWith(Run(processor, player, reference.Input(), sizes), circumstance);
    }
    Player player(processor, format);
    Signal input = ProgrammeFor(player, format);
    if (briefly) input = input.Slice(0, static_cast<std::size_t>(player->Latency()) + kUncomparedFrames);
    const Outcome outcome = Run(processor, player, input, sizes);
    const auto isNaN = [](double reading) { return std::isnan(reading); };
    if (AllFinite(outcome.audio) && std::ranges::none_of(outcome.readings, isNaN)) return {};
    return circumstance + ": the output is unwritten or not finite";
}

/// A host may promise a maximum of 0 frames, which counts as 1: blocks of 1 are within the promise, and
/// longer ones are taken as any block beyond the maximum is. The delay is that of the usual maximum, and
/// where the output need not match that of the usual maximum, it is measured.
Breach CheckZeroMaximum(const Processor& processor) {
    const std::string circumstance = "built for a maximum of 0";
    const double usualLatency = Player(processor, processor.UsualFormat())->Latency();
    const double latency = Player(processor, WithZeroMaximum(processor))->Latency();
    if (latency != usualLatency)
        return Text(circumstance, ", reports ", latency, " frames for ", usualLatency);

    const std::string inOnes = circumstance + ", in blocks of 1";
    if (Breach breach = RunWithZeroMaximum(processor, 1, true, inOnes)) return breach;
    const bool takesLongBlocks = TakesLongBlocks(processor) && Owes(processor, Promise::kLongBlock);
    const BlockSizes longest = takesLongBlocks ? WholeBlocks(processor) : 1;
    const std::string inLongest =
        takesLongBlocks ? circumstance + ", in blocks of the usual maximum" : inOnes;
    if (takesLongBlocks)
        if (Breach breach = RunWithZeroMaximum(processor, longest, false, inLongest)) return breach;

    if (Owes(processor, Promise::kAnySplit) || !HasAudibleLatency(processor) ||
        !Owes(processor, Promise::kLatency))
        return {};
    const Breach breach = CheckLatencyAt(processor, WithZeroMaximum(processor), longest);
    return breach ? Breach(inLongest + ": " + *breach) : breach;
}

/// What a hostile host hands over, each in turn: NaN, the infinities, huge values, and the nearest floats
/// past the ordinary limit on either side.
constexpr struct {
    float value;
    const char* name;
} kBadValues[] = {{std::numeric_limits<float>::quiet_NaN(), "NaN"},
                  {-std::numeric_limits<float>::infinity(), "-inf"},
                  {std::numeric_limits<float>::infinity(), "+inf"},
                  {1e30f, "1e30"},
                  {1e22f, "1e22"},
                  {1e7f, "1e7"},
                  {kPastOrdinaryLimit, "2^20 + 1/8"},
                  {-kPastOrdinaryLimit, "-(2^20 + 1/8)"}};

/// Ten seconds of programme with three of digital silence in them, in blocks of the maximum and, where the
/// processor takes any size, of one less, with a block beyond the maximum in the programme and in the silence
/// where it takes those. Every block holds a bad frame: its first or its last, on one channel or on all of
/// them, taking the values in turn. A long block is NaN throughout, and a burst of bad samples goes into the
/// programme and into the silence.
struct HostileStream {
    static constexpr double kSeconds = 10;
    static constexpr double kSilenceFrom = 4;
    static constexpr double kSilenceTo = 7;
    static constexpr double kBurstsAt[] = {1.5, 6};
    static constexpr double kLongBlocksAt[] = {2.5, 5};
    static constexpr std::size_t kBurstFrames = 1000;

    explicit HostileStream(const Processor& processor) : format(processor.UsualFormat()) {
        const double rate = format.sampleRate;
        format.totalFrames = static_cast<long long>(FramesIn(kSeconds, rate));
        const std::size_t frames = Player(processor, format).FramesToPlay();
        input = Programme(format.channels, frames, rate);
        for (Samples& channel : input)
            std::fill(channel.begin() + FramesIn(kSilenceFrom, rate),
                      channel.begin() + FramesIn(kSilenceTo, rate), 0.0f);

        const int most = processor.limits.blockFrames;
        const std::vector<int> cycle =
            processor.limits.fixedBlocks ? std::vector{most} : std::vector{most, std::max(most - 1, 1)};
        std::vector<std::size_t> longBlocks;
        if (TakesLongBlocks(processor) && Owes(processor, Promise::kLongBlock))
            for (const double second : kLongBlocksAt) longBlocks.push_back(FramesIn(second, rate));
        for (std::size_t first = 0; first < frames; first += static_cast<std::size_t>(blocks.back())) {
            const bool isLong = !longBlocks.empty() && first >= longBlocks.front();
            const int size = isLong ? 2 * most + 3 : cycle[blocks.size() % cycle.size()];
            blocks.push_back(static_cast<int>(std::min<std::size_t>(size, frames - first)));
            if (isLong) {
                longBlocks.erase(longBlocks.begin());
                SpoilAll(first, static_cast<std::size_t>(blocks.back()));
            } else {
                SpoilFrameOf(first, blocks.size() - 1);
            }
        }
        for (std::size_t burst = 0; burst < std::size(kBurstsAt); ++burst) {
            const std::size_t start = FramesIn(kBurstsAt[burst], rate);
            const int channel = burst == 0 ? 0 : format.channels - 1;
            for (std::size_t i = 0; i < kBurstFrames; ++i)
                input[channel][start + i] = kBadValues[i % std::size(kBadValues)].value;
            marks.emplace_back(start, Text("a burst of ", kBurstFrames, " bad samples on channel ", channel));
        }
        std::ranges::sort(marks);
    }

    /// The bad samples that output frame `frame` can answer for: the last that went in by the end of the
    /// block that held its input, a latency earlier.
    std::string Cause(double frame, double latency) const {
        std::vector<std::size_t> ends(blocks.size());
        std::partial_sum(blocks.begin(), blocks.end(), ends.begin());
        const auto end = std::ranges::upper_bound(ends, frame - latency);
        const std::size_t heard = end == ends.end() ? ends.back() : *end;
        const auto after =
            std::ranges::lower_bound(marks, heard, {}, [](const auto& mark) { return mark.first; });
        if (after == marks.begin()) return "before any bad sample";
        const auto& [at, what] = *std::prev(after);
        return Text("after ", what, " at frame ", at);
    }

    Format format;
    Signal input;
    std::vector<int> blocks;
    std::vector<std::pair<std::size_t, std::string>> marks;

private:
    void SpoilAll(std::size_t first, std::size_t frames) {
        for (Samples& channel : input)
            std::fill_n(channel.begin() + first, frames, std::numeric_limits<float>::quiet_NaN());
        marks.emplace_back(first, Text("a block of ", frames, " frames that are all NaN"));
    }

    /// Every combination of value, end of the block and channel comes in turn.
    void SpoilFrameOf(std::size_t first, std::size_t block) {
        const std::size_t valueCount = std::size(kBadValues);
        const auto& [value, name] = kBadValues[block % valueCount];
        const bool atEnd = block / valueCount % 2 == 1;
        const auto channel = static_cast<int>(block / valueCount / 2 % (format.channels + 1));
        const std::size_t frame = atEnd ? first + static_cast<std::size_t>(blocks.back()) - 1 : first;
        for (int c = 0; c < format.channels; ++c)
            if (c == channel || channel == format.channels) input[c][frame] = value;
        const std::string where = channel == format.channels ? "every channel" : Text("channel ", channel);
        marks.emplace_back(frame, Text(name, " on ", where, " in the ", atEnd ? "last" : "first",
                                       " frame of a block of ", blocks.back()));
    }
};

/// A bad sample counts as 0, exactly: the output, latency and readings have the bits of the same blocks with
/// 0 in its place.
Breach CheckBadSamples(const Processor& processor) {
    const HostileStream stream(processor);
    ZeroedTwin twin(processor, stream.format);
    for (int pass = 0; pass < processor.checks.passes; ++pass) {
        std::size_t first = 0;
        for (const int frames : stream.blocks) {
            twin.Record(stream.input, first, frames);
            first += static_cast<std::size_t>(frames);
            if (!twin.Parting()) continue;
            const double perInput = processor.output.framesPerInput;
            return Text(*twin.Parting(), ", ",
                        stream.Cause(twin.PartingFrame() / perInput, twin.AsPlayed()->Latency() / perInput));
        }
    }
    twin.Read();
    return twin.Parting();
}

bool TakesAudio(const Processor& processor) {
    return processor.kind != Kind::kGenerator;
}

constexpr ContractTest kTests[] = {
    {Promise::kLatency, "ReportsItsRealLatency", HasAudibleLatency, CheckLatency},
    {Promise::kAnySplit, "GivesTheSameForAnySplit", TakesAnyBlockSize, CheckAnySplit},
    {Promise::kInPlace, "GivesTheSameInPlace", CanShareBuffers, CheckInPlace},
    {Promise::kReset, "IsAsNewAfterReset", Resets, CheckReset},
    {Promise::kNoAllocation, "AllocatesNothingOnceSteady", Always, CheckNoAllocation},
    {Promise::kFiniteOutput, "StaysFiniteAcrossItsRanges", Always, CheckFiniteOutput},
    {Promise::kCleanTail, "DecaysWithoutSubnormals", Always, CheckCleanTail},
    {Promise::kIndependence, "RunsBesideAnotherThread", Always, CheckIndependence},
    {Promise::kLongBlock, "TakesABlockBeyondItsMaximum", TakesLongBlocks, CheckLongBlock},
    {Promise::kZeroMaximum, "TakesAMaximumOfZero", TakesAnyBlockSize, CheckZeroMaximum},
    {Promise::kBadSampleAsZero, "TakesABadSampleAsZero", TakesAudio, CheckBadSamples},
};

}  // namespace

std::span<const ContractTest> ContractTests() {
    return kTests;
}

bool Owes(const Processor& processor, Promise promise) {
    const auto waives = [&](const Waiver& waiver) {
        return waiver.promise == promise && !waiver.reason.empty();
    };
    return std::ranges::none_of(processor.waived, waives);
}

bool Owes(const Processor& processor, const ContractTest& test) {
    return test.applies(processor) && Owes(processor, test.promise);
}

}  // namespace dsp::test
