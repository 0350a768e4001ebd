// Drives one catalogued processor as a host may: a legal format or now and then an odd one, blocks of legal
// sizes and, where the processor takes them, beyond its promised maximum, parameters moved inside their
// ranges between blocks or given bad values, resets and latency queries, and samples that include NaN,
// infinity, huge and subnormal values. It must not crash. While every parameter holds a value from its range
// and every sample since the start or the last reset is either of a level that a host plays or bad where the
// processor takes bad samples (NaN, infinite or beyond the ordinary limit) as 0, the output must be finite
// too. Where it takes them as 0, a twin hears the same stream with 0 in their place, and its output, latency
// and readings must have the same bits. A processor may refuse an odd format in the way its interface says;
// if it takes it, its output must be finite as well, in the frames that it writes.

#include <fuzz/fuzz_input.h>
#include <support/contract.h>
#include <support/measures.h>
#include <support/player.h>
#include <support/processor.h>
#include <support/zeroed_twin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numbers>

namespace dsp::test {
namespace {

/// Enough to pass every stage of most processors, yet seconds at most under the sanitizers.
constexpr long long kMostFrames = 16384;

constexpr int kMostResets = 4;

/// A block beyond the promised maximum is up to this many maxima long.
constexpr std::size_t kMostMaximaInABlock = 8;

/// Up to +24 dBFS counts as a level that a host plays; beyond it an overflow may be the input's own.
constexpr float kPlayableLevel = 16;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kOddValues[] = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    kInf,
    -kInf,
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    1e30f,
    -1e20f,
    std::numeric_limits<float>::denorm_min(),
    -1e-40f,
    std::numeric_limits<float>::min(),
    0.0f,
    -0.0f,
    1.0f,
    -1.0f,
    kPlayableLevel,
};

[[noreturn]] void Fail(const Processor& processor, const Format& format, const char* what) {
    std::fprintf(stderr, "%s, %d channels at %d Hz: %s\n", processor.name.c_str(), format.channels,
                 format.sampleRate, what);
    std::abort();
}

/// `odd`: whether it is one of the odd formats, which the processor may refuse.
Format ChooseFormat(const Processor& processor, FuzzInput& input, bool& odd) {
    const Limits& limits = processor.limits;
    Format format;
    format.channels = limits.channels[input.Choice(limits.channels.size())];
    constexpr int kRates[] = {44100, 48000, 8000, 192000, 96000, 22050, 11025, 88200};
    const std::size_t rateChoice = input.Byte() % (std::size(kRates) + 1);
    format.sampleRate =
        rateChoice < std::size(kRates)
            ? kRates[rateChoice]
            : limits.lowestRate +
                  static_cast<int>(input.Long() %
                                   static_cast<std::uint32_t>(limits.highestRate - limits.lowestRate + 1));
    format.sampleRate = std::clamp(format.sampleRate, limits.lowestRate, limits.highestRate);
    format.totalFrames = 1 + input.Word() % kMostFrames;
    // A host may promise shorter blocks than the processor could take, or even 0 frames, which counts as 1,
    // or send a format that the processor may not be able to run. Fixed blocks leave nothing to choose, and
    // spend no byte on it.
    const std::uint8_t promise = limits.fixedBlocks ? 0 : input.Byte();
    odd = promise % 16 == 13;
    if (odd) {
        const auto formats = OddFormats(processor);
        return formats[input.Choice(formats.size())].second;
    }
    const bool shorter = promise % 2 == 1;
    format.maxFrames = shorter ? 1 + static_cast<int>(input.Choice(limits.blockFrames)) : limits.blockFrames;
    if (shorter && promise % 16 == 15) format.maxFrames = 0;
    return format;
}

/// Whether the contract holds the processor to taking bad samples as 0. A generator that mixes its input in
/// is not.
bool TakesBadSamplesAsZero(const Processor& processor) {
    const std::span<const ContractTest> tests = ContractTests();
    const auto zeroing = std::ranges::find(tests, Promise::kBadSampleAsZero, &ContractTest::promise);
    return zeroing != tests.end() && Owes(processor, *zeroing);
}

/// Fills one block with a sound that the bytes choose, and strews odd values over it.
class SampleSource {
public:
    /// `badIsZero`: the processor takes a bad sample as 0, so bad samples, like playable ones, leave
    /// its output finite.
    SampleSource(FuzzInput& input, bool badIsZero) : input_(input), badIsZero_(badIsZero) {}

    /// True while every sample is playable, or bad where bad counts as silence: only an ordinary sample above
    /// the playable level may overflow a processor.
    bool Fill(Signal& block) {
        const int shape = input_.Byte() % 5;
        const float amplitude = Amplitude();
        const double cycles = input_.Unit() * 0.5;
        for (Samples& channel : block) {
            for (std::size_t i = 0; i < channel.size(); ++i, ++clock_) {
                switch (shape) {
                    case 0: channel[i] = 0; break;
                    case 1:
                        channel[i] =
                            amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * cycles * clock_));
                        break;
                    case 2: channel[i] = amplitude * Noise(); break;
                    case 3: channel[i] = amplitude; break;
                    default: channel[i] = amplitude * static_cast<std::int8_t>(input_.Byte()) / 128.0f; break;
                }
            }
        }
        for (int odd = input_.Byte() % 8; odd > 0 && block.Channels() > 0 && !input_.Empty(); --odd) {
            Samples& channel = block[input_.Choice(static_cast<std::size_t>(block.Channels()))];
            channel[input_.Choice(channel.size())] = kOddValues[input_.Byte() % std::size(kOddValues)];
        }
        return std::ranges::all_of(block, [this](const Samples& channel) {
            return std::ranges::all_of(channel, [this](float x) {
                return std::abs(x) <= kPlayableLevel || (badIsZero_ && !(std::abs(x) <= kOrdinaryLimit));
            });
        });
    }

private:
    float Amplitude() {
        constexpr float kAmplitudes[] = {0.5f, 1, 1e-3f, 1e-38f, kPlayableLevel, 1e6f, 1e38f};
        return kAmplitudes[input_.Byte() % std::size(kAmplitudes)];
    }

    float Noise() {
        noise_ = noise_ * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(noise_)) * 0x1p-31f;
    }

    FuzzInput& input_;
    bool badIsZero_;
    std::uint32_t noise_ = 1;
    long long clock_ = 0;
};

class Walk {
public:
    Walk(const Processor& processor, FuzzInput& input)
        : processor_(processor),
          input_(input),
          format_(ChooseFormat(processor, input, odd_)),
          players_(processor, format_),
          badIsZero_(TakesBadSamplesAsZero(processor)),
          samples_(input, badIsZero_),
          checksOutput_(Owes(processor, Promise::kFiniteOutput)),
          resetsAsNew_(processor.resets && Owes(processor, Promise::kReset)),
          takesLongBlocks_(!processor.limits.fixedBlocks && processor.limits.longBlocks),
          checksLongBlocks_(checksOutput_ && Owes(processor, Promise::kLongBlock)),
          spoilt_(players_.AsPlayed()->Parameters().size()) {
        frameBudget_ = Budget();
    }

    void Run() {
        if (odd_ && !CanPlay(processor_, format_)) return;
        while (!input_.Empty()) {
            switch (input_.Byte() % 8) {
                case 0: ChangeParameter(); break;
                case 1: Reset(); break;
                case 2:
                    static_cast<void>(players_.Latency());
                    CheckTwin();
                    break;
                case 3:
                    if (!ProcessBlock(takesLongBlocks_ ? LongBlockFrames() : BlockFrames())) return Finish();
                    break;
                default:
                    if (!ProcessBlock(BlockFrames())) return Finish();
                    break;
            }
        }
        Finish();
    }

private:
    std::size_t Budget() {
        return std::min<std::size_t>(players_.AsPlayed().FramesToPlay(), 2 * kMostFrames);
    }

    /// A few of the values of the byte that places a parameter in its range give it a bad value instead.
    void ChangeParameter() {
        const auto& parameters = players_.AsPlayed()->Parameters();
        if (parameters.empty()) return;
        const std::size_t index = input_.Choice(parameters.size());
        constexpr std::uint8_t kFirstBad = 252;
        const std::uint8_t place = input_.Byte();
        spoilt_[index] = place >= kFirstBad;
        if (spoilt_[index]) {
            const std::vector<double> bad = BadValues(parameters[index]);
            players_.SetParameter(index, bad[input_.Choice(bad.size())]);
        } else {
            players_.SetParameter(index, parameters[index].At(place / double{kFirstBad - 1}, format_));
        }
    }

    /// The output must be finite while every parameter holds a value from its range.
    bool InRange() const { return std::ranges::none_of(spoilt_, std::identity()); }

    void Reset() {
        // A reset may clear seconds of delay line, and a host resets between streams, not between blocks.
        if (!processor_.resets || ++resets_ > kMostResets) return;
        players_.Reset();
        if (resetsAsNew_) playable_ = true;
        played_ = 0;
        frameBudget_ = Budget();
    }

    std::size_t BlockFrames() {
        const Limits& limits = processor_.limits;
        if (limits.fixedBlocks) return static_cast<std::size_t>(limits.blockFrames);
        return 1 + input_.Choice(static_cast<std::size_t>(format_.BlockRoom()));
    }

    std::size_t LongBlockFrames() {
        const auto maximum = static_cast<std::size_t>(format_.BlockRoom());
        return maximum + 1 + input_.Choice((kMostMaximaInABlock - 1) * maximum);
    }

    bool ProcessBlock(std::size_t chosenFrames) {
        if (played_ >= frameBudget_) return false;
        const int frames = static_cast<int>(
            processor_.limits.fixedBlocks ? chosenFrames : std::min(chosenFrames, frameBudget_ - played_));
        Signal block(format_.channels, static_cast<std::size_t>(frames));
        playable_ = samples_.Fill(block) && playable_;

        // A processor that refused an odd format need write nothing: the host's buffers keep their silence.
        const Signal heard =
            players_.Record(block, 0, frames, odd_ ? 0 : std::numeric_limits<float>::quiet_NaN());
        played_ += static_cast<std::size_t>(frames);
        // A processor that makes no promise for a long block may skip it, and leave the output unwritten.
        const bool checked = frames <= format_.BlockRoom() ? checksOutput_ : checksLongBlocks_;
        if (checked && playable_ && InRange() && !AllFinite(heard))
            Fail(processor_, format_, "playable or bad input gives output that is unwritten or not finite");
        CheckTwin();
        return true;
    }

    /// Where the processor takes a bad sample as 0, so must the twin that hears 0 in its place.
    void CheckTwin() {
        if (badIsZero_ && players_.Parting())
            Fail(processor_, format_,
                 ("it parts from a twin that hears 0 for each bad sample: " + *players_.Parting()).c_str());
    }

    void Finish() {
        const Readings readings = players_.Read();
        CheckTwin();
        if (checksOutput_ && playable_ && InRange() &&
            std::ranges::any_of(readings, [](double r) { return std::isnan(r); }))
            Fail(processor_, format_, "playable or bad input gives a NaN reading");
    }

    const Processor& processor_;
    FuzzInput& input_;
    bool odd_ = false;
    Format format_;
    ZeroedTwin players_;
    bool badIsZero_;
    SampleSource samples_;
    bool checksOutput_;
    bool resetsAsNew_;
    bool takesLongBlocks_;
    bool checksLongBlocks_;
    std::vector<bool> spoilt_;  ///< Whether each parameter holds a bad value.
    bool playable_ = true;
    std::size_t played_ = 0;
    std::size_t frameBudget_ = 0;
    int resets_ = 0;
};

/// An input that starts with a processor's name and a newline drives that processor, so that a kept
/// input stays with its processor as the catalogue grows. Any other input picks one by number.
const Processor& ChooseProcessor(FuzzInput& input) {
    const auto& catalogue = Catalogue();
    const std::string name = input.Line();
    for (const Processor& processor : catalogue)
        if (processor.name == name) return processor;
    return catalogue[input.Choice(catalogue.size())];
}

}  // namespace
}  // namespace dsp::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dsp::test;
    if (Catalogue().empty()) return 0;
    FuzzInput input(data, size);
    try {
        Walk(ChooseProcessor(input), input).Run();
    } catch (const FormatRefused&) {
        // The processor refused the format in the way its interface says, and the host goes no further.
    }
    return 0;
}
