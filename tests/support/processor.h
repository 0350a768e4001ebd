#pragma once

/// @file
/// A processor of any class, as the contract tests and the benchmarks see it.
/// To add one, write an Entry: see <support/catalogue.h>.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dsp::test {

/// A sample beyond this, or NaN, or an infinity, is bad: a processor takes it as silence.
inline constexpr float kOrdinaryLimit = 0x1p20f;

/// The nearest float beyond kOrdinaryLimit, 2^20 + 1/8: the least sample that is bad for its size.
inline constexpr float kPastOrdinaryLimit = 0x1.000002p20f;

/// A host's sample as a processor should take it.
inline float Admitted(float sample) {
    return std::abs(sample) <= kOrdinaryLimit ? sample : 0.0f;
}

/// A host keeps no more room than this for a block of its own, whatever maximum it promised.
inline constexpr int kLargestHostBlock = 1 << 16;

/// The stream that a processor is built for.
struct Format {
    int channels = 2;
    int sampleRate = 44100;
    int maxFrames = 512;        ///< No block is longer.
    long long totalFrames = 0;  ///< The length of the selection. Frames past it flush the latency.
    /// A rate that no whole number can give, such as NaN, for the calls that take the rate as a float. The
    /// calls that take a whole number get `sampleRate`.
    std::optional<float> fractionalRate = {};

    /// The rate as a call that takes a float gets it.
    float FloatRate() const { return fractionalRate.value_or(static_cast<float>(sampleRate)); }

    /// The room that a host keeps for a block: the promised maximum, where 0 or less counts as 1, as in the
    /// library, but no more than kLargestHostBlock.
    int BlockRoom() const { return std::clamp(maxFrames, 1, kLargestHostBlock); }
};

/// What an entry throws where its processor refuses a format in the way its interface says, by a false
/// return or a null stream, or where it runs a class of one channel in place and is offered another count:
/// a host would go no further with it.
struct FormatRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// One call's worth of audio. `in` and `out` may be the same buffers.
struct Block {
    float** in;
    float** out;
    int channels;  ///< Of `in`.
    int frames;    ///< Of `in`; at least 1.
    int capacity;  ///< The room in `out`, in frames.
    int produced;  ///< The frames written to `out`. Only a rate changer sets it.
};

enum class Kind {
    kEffect,         ///< Writes a frame to `out` for each frame of `in`.
    kInPlaceEffect,  ///< Has no separate output: `in` is always `out`.
    kAnalyzer,       ///< Only reads `in`; its result is its readings.
    kGenerator,      ///< Only writes `out`.
    kRateChanger,    ///< Takes all of `in`, and says in `produced` how much it wrote.
};

/// What a processor owes its host.
enum class Promise {
    kLatency,       ///< The reported latency is the real one.
    kAnySplit,      ///< Any split into blocks gives the same output.
    kInPlace,       ///< In place equals out of place.
    kReset,         ///< After a reset it behaves as new.
    kNoAllocation,  ///< Steady processing allocates nothing.
    kFiniteOutput,  ///< Parameters in range give finite output, at every rate and channel count.
    kCleanTail,     ///< A tail decays without subnormals, and the floating-point mode is untouched.
    kIndependence,  ///< Two instances on two threads do not disturb each other.
    kLongBlock,     ///< A block beyond the promised maximum, first or later, gives what shorter blocks give.
    kZeroMaximum,   ///< Built for blocks of at most 0 frames, it works as for a maximum of 1.
    /// A NaN, an infinity or a sample beyond kOrdinaryLimit counts as 0: output, latency and readings have
    /// the bits of the same blocks with 0 in its place.
    kBadSampleAsZero,
    kBadSetting,  ///< A parameter spoilt for a while and put back: the output is then finite and as before.
    kOddFormat,   ///< A format it cannot run is refused cleanly, and a good one afterwards plays as new.
};

/// A promise that a processor by design does not make. Its header gives the same reason.
struct Waiver {
    Waiver(Promise waived, std::string why) : promise(waived), reason(std::move(why)) {}

    Promise promise;
    std::string reason;
};

/// How the values of a parameter spread between its bounds.
enum class Scale {
    kLinear,
    kLogarithmic,
    kWhole,         ///< Whole numbers: counts, switches and enumerations, which a host sends as integers.
    kBelowNyquist,  ///< Logarithmic, in hertz, and kept below half the sample rate by the caller.
};

struct ParameterRange {
    std::string name;
    double low;
    double high;
    Scale scale;
    /// The ends of a wider range that its header gives, at which the processor clamps what lies beyond. They
    /// are legal extremes, as `low` and `high` are: what one of them leaves once the parameter is back is
    /// memory of a setting, not a fault.
    std::vector<double> clampedAt = {};
    /// Values beyond any range that the processor takes as they are, such as an amount far larger than a host
    /// would send, that act as far as any can. What one of them leaves is memory only where it has died away
    /// by the end of the second compared, since a fault of such a value would otherwise excuse itself.
    std::vector<double> alsoTakes = {};

    /// The value at `position`, from 0 (the lower bound) to 1 (the upper).
    double At(double position, const Format& format) const;
};

/// The formats that a processor accepts.
struct Limits {
    std::vector<int> channels = {1, 2, 3, 4, 5, 6};
    int lowestRate = 8000;
    int highestRate = 192000;
    int blockFrames = 512;     ///< Becomes Format::maxFrames.
    bool fixedBlocks = false;  ///< Every block must have exactly `blockFrames` frames.
    /// Whether a block may be longer than `blockFrames` at all. Where not, the host must split it, and the
    /// entry says why.
    bool longBlocks = true;
};

/// How the output differs in shape from the input.
struct OutputShape {
    std::function<int(const Format&)> channels = [](const Format& format) { return format.channels; };
    double framesPerInput = 1;  ///< Of a rate changer, over a long stream.
    int extraFrames = 16384;    ///< How far a rate changer may run ahead of that, or fall behind.
};

/// How long and how strictly the contract tests run.
struct Checks {
    double tolerance = 0;         ///< Between samples or readings that should be the same.
    double latencyTolerance = 0;  ///< In frames.
    int frames = 8192;            ///< Enough, not counting latency, to reach every stage of the processor.
    double tailSeconds = 0.5;     ///< Enough for the tail to have begun to fall.
    int passes = 1;               ///< How often an analyser reads its selection.
};

/// What an analyser has found, in any order that stays the same.
using Readings = std::vector<double>;

/// One living object of a catalogued class, ready for its first block.
class Instance {
public:
    virtual ~Instance() = default;

    virtual void Process(Block& block) = 0;

    /// Does nothing unless Processor::resets.
    virtual void Reset() = 0;

    /// Prepares it again, as for its first block, but for `format`, as a host that changes its stream does.
    virtual void Prepare(const Format& format) = 0;

    /// In output frames; 0 unless Processor::reportsLatency.
    virtual double Latency() = 0;

    /// Call it once, when the stream has ended.
    virtual Readings Read() = 0;

    virtual const std::vector<ParameterRange>& Parameters() const = 0;
    virtual void SetParameter(std::size_t index, double value) = 0;

    /// Chooses settings under which the input can be recognised in the output.
    virtual void MakeTransparent() = 0;
};

struct Processor {
    std::string name;
    Kind kind;
    bool resets;
    bool reportsLatency;
    Limits limits;
    OutputShape output;
    Checks checks;
    std::vector<Waiver> waived;
    std::function<std::unique_ptr<Instance>(const Format&)> create;

    /// Stereo at 44.1 kHz, or the nearest that the limits allow, with a selection of `checks.frames`.
    Format UsualFormat() const;

    /// `frames`, or more if it takes that to fill the last of a stream of fixed blocks.
    std::size_t StreamFrames(std::size_t frames) const;
};

/// The processors whose catalogue files are linked into this program. Complete once main() has begun.
const std::vector<Processor>& Catalogue();

/// Adds a processor to Catalogue(). Define one at namespace scope.
struct Catalogued {
    Catalogued(Processor processor);

    /// Lets an Entry stand on the right of the `=`.
    template <class Description>
    Catalogued(const Description& entry) : Catalogued(entry.Describe()) {}
};

}  // namespace dsp::test
