#include <support/contract.h>

#include <support/allocations.h>
#include <support/measures.h>
#include <support/player.h>
#include <support/signals.h>
#include <support/zeroed_twin.h>

#include <xmmintrin.h>

#include <algorithm>
#include <array>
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
    const Outcome& Plain() const { return outcome_; }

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

/// How far, in energy, output may differ from what it should be and still count as the same: after a bad
/// setting, and after a reset that is not exact.
constexpr double kRecoveredDb = -60;

/// How much of the end of the output a comparison needs.
std::size_t ComparedFrames(const Processor& processor, double seconds) {
    return FramesIn(seconds, processor.UsualFormat().sampleRate * processor.output.framesPerInput);
}

/// The stream of the settings promise. One parameter is set halfway along its range, the others are as
/// the entry makes them, and every stage has begun its work. The parameter is then spoilt for a while and put
/// back, and the last second is compared with that of the clean stream, in which it is set again at the same
/// moment.
struct SettingStream {
    static constexpr double kInForceSeconds = 0.5;
    static constexpr double kComparedSeconds = 1;

    explicit SettingStream(const Processor& processor) : format(processor.UsualFormat()) {
        const auto block = static_cast<std::size_t>(processor.limits.blockFrames);
        const auto onABlock = [&](std::size_t frames) { return (frames + block - 1) / block * block; };
        badFrame = onABlock(static_cast<std::size_t>(processor.checks.frames));
        backFrame = badFrame + onABlock(FramesIn(kInForceSeconds, format.sampleRate));
        format.totalFrames =
            static_cast<long long>(backFrame + FramesIn(kComparedSeconds, format.sampleRate));
    }

    Format format;
    std::size_t badFrame;   ///< The input frame from which the bad value is in force.
    std::size_t backFrame;  ///< The input frame from which the parameter is back.
};

/// All that a settings stream gave, and the output frame from which the parameter was back.
struct SettingOutcome {
    Outcome outcome;
    std::size_t backFrame = 0;
};

/// `bad`: the value of parameter `index` from SettingStream::badFrame to SettingStream::backFrame.
SettingOutcome PlaySettings(const Processor& processor, const SettingStream& stream, std::size_t index,
                            std::optional<double> bad) {
    Player player(processor, stream.format);
    const auto restore = [&] {
        player->SetParameter(index, player->Parameters()[index].At(0.5, stream.format));
    };
    restore();
    const Signal input = ProgrammeFor(player, stream.format);
    std::size_t backFrame = 0;
    WholeBlocks(processor).ForEach(input.Frames(), [&](std::size_t first, int frames) {
        if (first == stream.badFrame && bad) player->SetParameter(index, *bad);
        if (first == stream.backFrame) {
            restore();
            backFrame = player.Recorded().Frames() + player.LatencyFrames();
        }
        player.Record(input, first, frames);
    });
    return {OutcomeOf(player), backFrame};
}

/// The first and the last frame, from `from` on, at which some channel is not finite.
std::optional<std::pair<std::size_t, std::size_t>> NonFinite(const Signal& audio, std::size_t from,
                                                             std::size_t to) {
    std::optional<std::pair<std::size_t, std::size_t>> found;
    for (const Samples& channel : audio) {
        for (std::size_t i = from; i < std::min(to, channel.size()); ++i) {
            if (std::isfinite(channel[i])) continue;
            if (!found) found.emplace(i, i);
            found->first = std::min(found->first, i);
            found->second = std::max(found->second, i);
        }
    }
    return found;
}

bool HasNaN(const Readings& readings) {
    return std::ranges::any_of(readings, [](double reading) { return std::isnan(reading); });
}

/// How the end of a stream lies from that of the clean one: the energy of the difference and of the stream
/// itself, each over that of the clean stream, in decibels, and that of the difference over the last quarter
/// of the span alone. An analyser's readings are its signal.
struct Deviation {
    double differenceDb;
    double levelDb;
    double lateDifferenceDb;
};

/// Energies of the clean stream, of the stream and of their difference.
struct Energies {
    double clean = 0;
    double actual = 0;
    double difference = 0;

    double DifferenceDb() const {
        return difference == 0 ? -std::numeric_limits<double>::infinity()
                               : 10 * std::log10(difference / clean);
    }
};

Deviation DeviationOf(const Energies& whole, const Energies& late) {
    if (whole.difference == 0) return {-std::numeric_limits<double>::infinity(), 0, late.DifferenceDb()};
    return {whole.DifferenceDb(), 10 * std::log10(whole.actual / whole.clean), late.DifferenceDb()};
}

Deviation AudioDeviation(const Processor& processor, const Signal& clean, const Signal& actual) {
    const std::size_t frames = std::min(clean.Frames(), actual.Frames());
    const std::size_t compared = std::min(frames, ComparedFrames(processor, SettingStream::kComparedSeconds));
    Energies whole;
    Energies late;
    for (int c = 0; c < clean.Channels(); ++c) {
        const SampleSpan expected = std::span(clean[c]).subspan(frames - compared, compared);
        const SampleSpan got = std::span(actual[c]).subspan(frames - compared, compared);
        const auto add = [](Energies& to, SampleSpan want, SampleSpan have) {
            to.clean += Energy(want);
            to.actual += Energy(have);
            to.difference += Energy(Difference(want, have));
        };
        add(whole, expected, got);
        add(late, expected.last(compared / 4), got.last(compared / 4));
    }
    return DeviationOf(whole, late);
}

/// Readings that are equal, minus infinity among them, count for nothing. They have no course in time, so all
/// of their difference is late.
Deviation ReadingDeviation(const Readings& clean, const Readings& actual) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (clean.size() != actual.size()) return {kInfinity, 0, kInfinity};
    Energies energies;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        if (clean[i] == actual[i] || (std::isnan(clean[i]) && std::isnan(actual[i]))) continue;
        if (!std::isfinite(clean[i]) || !std::isfinite(actual[i])) return {kInfinity, 0, kInfinity};
        energies.clean += clean[i] * clean[i];
        energies.actual += actual[i] * actual[i];
        energies.difference += (actual[i] - clean[i]) * (actual[i] - clean[i]);
    }
    return DeviationOf(energies, energies);
}

Deviation DeviationFrom(const Processor& processor, const Outcome& clean, const Outcome& actual) {
    if (processor.kind == Kind::kAnalyzer) return ReadingDeviation(clean.readings, actual.readings);
    return AudioDeviation(processor, clean.audio, actual.audio);
}

/// What a value that the processor takes left, as the bad value's deviation is judged against it.
struct Extreme {
    Deviation left;
    /// A value taken as it is, beyond any range, is no legal extreme: only what has died away within the
    /// second counts as memory of it.
    bool mustFade;
};

/// Whether an extreme of the parameter, held as long, leaves as large a difference, and at no higher a
/// level: then what is left is the processor's memory of a setting, not a fault.
bool IsMemory(const Deviation& spoilt, const Extreme& extreme) {
    constexpr double kSameDifferenceDb = 3;
    constexpr double kSameLevelDb = 6;
    const auto faded = [](const Deviation& deviation) { return deviation.lateDifferenceDb <= kRecoveredDb; };
    if (extreme.mustFade && !(faded(spoilt) && faded(extreme.left))) return false;
    return extreme.left.differenceDb >= spoilt.differenceDb - kSameDifferenceDb &&
           extreme.left.levelDb <= spoilt.levelDb + kSameLevelDb;
}

/// What is left once the parameter is back must be finite and, to -60 dB, as without the bad value.
/// `extremes` gives what the ends of its range leave, and the values beyond it that it takes.
Breach JudgeSetting(const Processor& processor, const Outcome& clean, const SettingOutcome& spoilt,
                    const std::function<std::vector<Extreme>()>& extremes) {
    const Signal& audio = spoilt.outcome.audio;
    if (const auto after = NonFinite(audio, spoilt.backFrame, audio.Frames()))
        return Text("not finite from frame ", after->first, " to ", after->second, " of ", audio.Frames(),
                    ", with the settings back from frame ", spoilt.backFrame);
    if (HasNaN(spoilt.outcome.readings) && !HasNaN(clean.readings)) return "a reading is NaN";
    const auto [shorter, longer] = std::minmax({clean.audio.Frames(), audio.Frames()});
    if (longer - shorter > static_cast<std::size_t>(processor.output.extraFrames))
        return Text(audio.Frames(), " frames for ", clean.audio.Frames());

    const Deviation deviation = DeviationFrom(processor, clean, spoilt.outcome);
    if (deviation.differenceDb <= kRecoveredDb) return {};
    if (std::ranges::any_of(extremes(), [&](const Extreme& extreme) { return IsMemory(deviation, extreme); }))
        return {};
    return Text("the last second is ", deviation.differenceDb, " dB from the clean run's, at ",
                deviation.levelDb, " dB of its level, ", deviation.lateDifferenceDb,
                " dB over its last quarter, which no extreme of the parameter leaves");
}

/// Whether the clean stream can show recovery.
Breach CheckCleanSettings(const Processor& processor, const Outcome& clean) {
    if (!AllFinite(clean.audio) || HasNaN(clean.readings)) return "the clean stream is not finite";
    const std::size_t compared =
        std::min(clean.audio.Frames(), ComparedFrames(processor, SettingStream::kComparedSeconds));
    const bool silent = processor.kind == Kind::kAnalyzer
                            ? clean.readings.empty()
                            : Peak(clean.audio.Slice(clean.audio.Frames() - compared)) == 0;
    return silent ? Breach("the clean stream ends in silence, so nothing shows recovery") : Breach();
}

/// "gain = nan"; a whole value without an exponent.
std::string TrialName(const ParameterRange& range, double value) {
    return range.scale == Scale::kWhole ? Text(range.name, " = ", static_cast<long long>(value))
                                        : Text(range.name, " = ", value);
}

/// Plays one bad value of parameter `index`, and judges what it leaves.
Trial TrySetting(const Processor& processor, const SettingStream& stream, std::size_t index,
                 const ParameterRange& range, double value, const Outcome& clean,
                 const std::function<std::vector<Extreme>()>& extremes) {
    Trial trial{TrialName(range, value)};
    try {
        const SettingOutcome spoilt = PlaySettings(processor, stream, index, value);
        const Outcome& outcome = spoilt.outcome;
        const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        trial.unchanged =
            outcome.audio == clean.audio && std::ranges::equal(outcome.readings, clean.readings, same);
        trial.nonFiniteInForce = NonFinite(outcome.audio, 0, spoilt.backFrame).has_value();
        trial.breach = JudgeSetting(processor, clean, spoilt, extremes);
    } catch (const std::exception& exception) {
        trial.breach = Text("throws: ", exception.what());
    }
    return trial;
}

}  // namespace

std::vector<double> BadValues(const ParameterRange& range) {
    using Integer = std::numeric_limits<int>;
    if (range.scale == Scale::kWhole) return {Integer::min(), Integer::max(), -1, range.high + 1};
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    return {std::numeric_limits<double>::quiet_NaN(), kInfinity, -kInfinity, 1e30, -1e30, -1};
}

void TryBadSettings(const Processor& processor, std::size_t first,
                    const std::function<void(const Trial&)>& report) {
    const SettingStream stream(processor);
    const std::vector<ParameterRange> ranges = Player(processor, stream.format)->Parameters();
    std::size_t trial = 0;
    for (std::size_t index = 0; index < ranges.size(); ++index) {
        const std::vector<double> values = BadValues(ranges[index]);
        if (trial + values.size() <= first) {
            trial += values.size();
            continue;
        }
        const Outcome clean = PlaySettings(processor, stream, index, {}).outcome;
        const Breach unclean = CheckCleanSettings(processor, clean);
        std::optional<std::vector<Extreme>> extremes;
        const auto extremesOfTheParameter = [&] {
            const ParameterRange& range = ranges[index];
            const auto left = [&](double value, bool mustFade) {
                const Outcome outcome = PlaySettings(processor, stream, index, value).outcome;
                return Extreme{DeviationFrom(processor, clean, outcome), mustFade};
            };
            if (!extremes) {
                extremes = {left(range.At(0, stream.format), false), left(range.At(1, stream.format), false)};
                for (const double end : range.clampedAt) extremes->push_back(left(end, false));
                for (const double taken : range.alsoTakes) extremes->push_back(left(taken, true));
            }
            return *extremes;
        };
        for (const double value : values) {
            if (trial++ < first) continue;
            Trial result = unclean ? Trial{TrialName(ranges[index], value), false, false, unclean}
                                   : TrySetting(processor, stream, index, ranges[index], value, clean,
                                                extremesOfTheParameter);
            report(result);
        }
    }
}

std::vector<std::pair<std::string, Format>> OddFormats(const Processor& processor) {
    using Integer = std::numeric_limits<int>;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const Format usual = processor.UsualFormat();
    const int mostChannels = std::ranges::max(processor.limits.channels);
    const auto with = [&](std::string name, auto change) {
        Format format = usual;
        change(format);
        return std::pair(std::move(name), format);
    };
    const auto rate = [&](std::string name, int whole, std::optional<float> fractional = {}) {
        return with(std::move(name), [&](Format& format) {
            format.sampleRate = whole;
            format.fractionalRate = fractional;
        });
    };
    const auto maximum = [&](std::string name, int frames) {
        return with(std::move(name), [&](Format& format) { format.maxFrames = frames; });
    };
    const auto channels = [&](int count) {
        return with(Text(count, " channels"), [&](Format& format) { format.channels = count; });
    };
    return {
        rate("a rate of 0 Hz", 0),
        rate("a rate of -1 Hz", -1),
        rate("a rate of 1 Hz", 1),
        rate("a rate of 1e9 Hz", 1'000'000'000),
        rate("a rate of INT_MAX Hz", Integer::max()),
        rate("a rate of NaN, or 0 where it is whole", 0, std::numeric_limits<float>::quiet_NaN()),
        rate("a rate of +inf, or INT_MAX where it is whole", Integer::max(), kInfinity),
        rate("a rate of -inf, or INT_MIN where it is whole", Integer::min(), -kInfinity),
        channels(0),
        channels(mostChannels + 1),
        maximum("a maximum of -1 frames", -1),
        maximum("a maximum of INT_MAX frames", Integer::max()),
        maximum("a maximum of INT_MIN frames", Integer::min()),
        with("a selection of -1 frames", [](Format& format) { format.totalFrames = -1; }),
    };
}

bool CanPlay(const Processor& processor, const Format& format) {
    const Limits& limits = processor.limits;
    return (format.channels > 0 || limits.channels != std::vector{1}) &&
           (!limits.fixedBlocks || format.maxFrames == limits.blockFrames);
}

namespace {

/// Built for an odd format, a processor refuses it in the way its interface says, or plays it: it never
/// crashes, and its output is finite. Where it writes no output, the host's buffers keep their silence.
Breach PlayOddFormat(const Processor& processor, const Format& format) {
    constexpr int kMostFrames = 8192;
    std::optional<Player> player;
    try {
        player.emplace(processor, format);
    } catch (const FormatRefused&) {
        return {};
    }
    static_cast<void>((*player)->Latency());
    if (!CanPlay(processor, format)) return {};
    const int block = processor.limits.fixedBlocks
                          ? processor.limits.blockFrames
                          : std::min(format.BlockRoom(), processor.limits.blockFrames);
    const std::size_t frames = processor.StreamFrames(std::min(processor.checks.frames, kMostFrames));
    const Signal input = Programme(format.channels, frames, processor.UsualFormat().sampleRate);
    BlockSizes(block).ForEach(frames,
                              [&](std::size_t first, int count) { player->Record(input, first, count, 0); });
    if (const auto found = NonFinite(player->Recorded(), 0, player->Recorded().Frames()))
        return Text("the output is not finite from frame ", found->first, " to ", found->second);
    if (HasNaN((*player)->Read())) return "a reading is NaN";
    return {};
}

/// Prepared for an odd format and then for its usual one, before it has played anything, a processor plays as
/// a new one does, or within -60 dB of it where its entry says that a reset is not exact. Only where two new
/// ones play alike does that show.
Breach PlayAfterOddFormat(const Processor& processor, const Reference& reference, const Format& format) {
    if (!Owes(processor, Promise::kIndependence)) return {};
    Player player(processor, processor.UsualFormat());
    try {
        player->Prepare(format);
    } catch (const FormatRefused&) {
    }
    player->Prepare(processor.UsualFormat());
    const Outcome outcome = Run(processor, player, reference.Input(), WholeBlocks(processor));
    const std::string circumstance = "prepared again for the usual format";
    if (Owes(processor, Promise::kReset)) return reference.CompareWith(outcome, circumstance);
    const double differenceDb = DeviationFrom(processor, reference.Plain(), outcome).differenceDb;
    if (differenceDb <= kRecoveredDb) return {};
    return Text(circumstance, ", it ends ", differenceDb, " dB from a new one");
}

}  // namespace

void TryOddFormats(const Processor& processor, std::size_t first,
                   const std::function<void(const Trial&)>& report) {
    const auto formats = OddFormats(processor);
    std::optional<Reference> reference;
    for (std::size_t trial = first; trial < formats.size(); ++trial) {
        const auto& [name, format] = formats[trial];
        Trial result{name};
        try {
            result.breach = PlayOddFormat(processor, format);
            if (!result.breach) {
                if (!reference) reference.emplace(processor);
                result.breach = PlayAfterOddFormat(processor, *reference, format);
            }
        } catch (const std::exception& exception) {
            result.breach = Text("throws: ", exception.what());
        }
        report(result);
    }
}

namespace {

/// Every trial that broke the promise, with what it was.
template <auto kTry>
Breach CheckTrials(const Processor& processor) {
    std::string breaches;
    kTry(processor, 0, [&](const Trial& trial) {
        if (trial.breach) breaches += Text(breaches.empty() ? "" : "; ", trial.what, ": ", *trial.breach);
    });
    return breaches.empty() ? Breach() : breaches;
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
    {Promise::kBadSetting, "RecoversFromABadSetting", Always, CheckTrials<TryBadSettings>},
    {Promise::kOddFormat, "RefusesAFormatItCannotRun", Always, CheckTrials<TryOddFormats>},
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
