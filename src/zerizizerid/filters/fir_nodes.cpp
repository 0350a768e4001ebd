/*
 * Draws the target response of a list of equaliser nodes. The curve starts at 0 dB, each node adds
 * its shape in decibels over the bins it touches, and the sum is turned into magnitudes on
 * request. Shapes are laid out as spans on a natural-log frequency axis, and a bin's position
 * within a span, from 0 to 1, selects the part of the shape that applies. No transform is
 * involved, so any size works without registration.
 */
#include <zerizizerid/filters/fir.h>

#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp {
namespace {

constexpr double kPi = std::numbers::pi;

/// Stands for 0 Hz on the logarithmic axis.
constexpr float kLogOfZeroHz = -10;
// Measured in bins, so the least width in Hz grows with the sample rate and shrinks with a larger
// transform.
constexpr float kNarrowestBandBins = 20;

// A slope bends along an eighth of a cosine period down to its corner, and runs straight from there.
constexpr float kCornerDb = -3;
// Chosen so that the knee ends at the corner level: at position 1, 10.2426 * (cos(pi / 4) - 1) is
// -3 dB, where the straight part takes over.
constexpr double kKneeDepthDb = 6.0 / 0.58578646;
constexpr float kSlopeDbPerKnee = 10.2426405f * (1 / std::numbers::sqrt2_v<float>);

/// A stretch of the natural-log frequency axis. A negative `length` runs from `start` towards 0 Hz.
struct LogSpan {
    float start;
    float length;
};

/// A response in decibels, onto which the nodes' shapes are added.
class TargetCurve {
public:
    TargetCurve(float* decibels, unsigned fftSize, float sampleRate)
        : decibels_(decibels),
          lastBin_(fftSize / 2),
          fftSize_(static_cast<float>(fftSize)),
          sampleRate_(sampleRate) {}

    void Add(const NodeFR& node) {
        // A NaN fails the comparison and is rejected too. The logarithm and the divisions below
        // rely on this check.
        const auto usable = [](float value) { return value > 0 && std::isfinite(value); };
        if (!usable(node.frequency) || !usable(node.width)) return;
        const float centre = std::log(node.frequency);
        // In units of the natural logarithm of frequency. A width of 4 gives 1 / (4 * 2) = 0.125.
        const float reach = 1 / (node.width * std::sqrt(node.width));
        const float gainDb = node.gain * node.weight;
        switch (node.type) {
            case NodeFR::kBand: return AddBand(BandSpan(node), gainDb);
            // Position 1 falls on the node's frequency, so the corner of -3 dB times the gain lies
            // there. The gain acts as a steepness, and the weight is not applied.
            case NodeFR::kLowPass: return AddSlope({centre - reach, reach}, node.gain);
            case NodeFR::kHighPass: return AddSlope({centre + reach, -reach}, node.gain);
            case NodeFR::kLowShelf: return AddShelf({centre - reach, 2 * reach}, gainDb);
            // A negative length mirrors the low shelf. Either way the node's frequency has
            // position 0.5, where half the gain is reached.
            case NodeFR::kHighShelf: return AddShelf({centre + reach, -2 * reach}, gainDb);
            default: return;
        }
    }

private:
    /// A band that the bins could not resolve is widened, and slid down if that takes it past the last bin.
    LogSpan BandSpan(const NodeFR& node) const {
        const float centre = std::log(node.frequency);
        const float reach = 1 / node.width;
        // At 48000 Hz and an fftSize of 1024 a bin is 46.875 Hz, which makes this 937.5 Hz.
        const float narrowestHz = kNarrowestBandBins * sampleRate_ / fftSize_;
        if (!(std::exp(centre + reach) - std::exp(centre - reach) < narrowestHz))
            return {centre - reach, 2 * reach};

        const float spread = 1 + narrowestHz / 2 / node.frequency;
        const float highHz = std::min(node.frequency * spread, sampleRate_ / 2);
        // What the cap at half the rate cuts off the top is taken off the bottom as well. With the
        // figures above, a node at 23900 Hz would reach 24368.75 Hz, so its lower edge moves down
        // by 368.75 Hz.
        const float lowHz = node.frequency / spread - (node.frequency * spread - highHz);
        return {std::log(lowHz), std::log(highHz) - std::log(lowHz)};
    }

    void AddBand(LogSpan band, float peakDb) {
        for (unsigned bin = BinAt(band.start), last = BinAt(band.start + band.length); bin <= last; ++bin) {
            const float position = PositionIn(band, bin);
            // A raised cosine: half the peak at position 0.25 and all of it at 0.5. The test is
            // needed because BinAt() rounds, so an end bin can lie just outside the span.
            if (position > 0 && position < 1) AddAt(bin, 0.5 * peakDb * (1 - std::cos(2 * kPi * position)));
        }
    }

    void AddSlope(LogSpan knee, float steepness) {
        // Bins on the flat side of the knee are left out, as the slope adds nothing there.
        const unsigned first = knee.length > 0 ? BinAt(knee.start) : 0;
        const unsigned last = knee.length > 0 ? lastBin_ : BinAt(knee.start);
        for (unsigned bin = first; bin <= last; ++bin) {
            const float position = PositionIn(knee, bin);
            // The line is straight in log frequency. For a high-pass at 1000 Hz with width and
            // gain 1, bin 0 has position 17.9 and gets about -125 dB.
            if (position >= 1)
                decibels_[bin] += (kCornerDb - (position - 1) * kSlopeDbPerKnee) * steepness;
            else if (position > 0)
                AddAt(bin, steepness * kKneeDepthDb * (std::cos(position * kPi / 4) - 1));
        }
    }

    void AddShelf(LogSpan transition, float shelfDb) {
        for (unsigned bin = 0; bin <= lastBin_; ++bin) {
            const float position = PositionIn(transition, bin);
            // Bins before the start get the full gain, and those from position 1 on get none.
            if (position < 0)
                decibels_[bin] += shelfDb;
            else if (position < 1)
                AddAt(bin, 0.5 * shelfDb * (std::cos(position * kPi) + 1));
        }
    }

    void AddAt(unsigned bin, double db) { decibels_[bin] = static_cast<float>(decibels_[bin] + db); }

    /// 0 at the span's start and 1 at its end.
    float PositionIn(LogSpan span, unsigned bin) const {
        const float logHz =
            bin == 0 ? kLogOfZeroHz : std::log(static_cast<float>(bin) * sampleRate_ / fftSize_);
        return (logHz - span.start) / span.length;
    }

    unsigned BinAt(float logHz) const {
        // 1000 Hz at 48000 Hz and an fftSize of 1024 is bin 21.33, rounded to 21. The limit keeps
        // the loops within the response.
        return std::min(RoundHalfAway<unsigned>(std::exp(logHz) * fftSize_ / sampleRate_), lastBin_);
    }

    float* decibels_;
    unsigned lastBin_;
    float fftSize_;
    float sampleRate_;
};

}  // namespace

void FIR::BuildFreqResp(const NodeFR* nodes, unsigned count, float* out, unsigned fftSize, float sampleRate,
                        bool dB) const {
    const std::span response{out, std::size_t{fftSize / 2 + 1}};
    // The shapes add to what is there, so earlier contents of the output must go first.
    std::ranges::fill(response, 0.0f);
    TargetCurve curve{out, fftSize, sampleRate};
    for (const NodeFR& node : std::span{nodes, count}) curve.Add(node);
    if (!dB) std::ranges::transform(response, out, AudioProcessor::DB2Amp);
}

void FIR::RunBuildFreqResp(const NodeFR* nodes, unsigned count, float* out, unsigned fftSize,
                           float sampleRate) {
    FIR({}, {}).BuildFreqResp(nodes, count, out, fftSize, sampleRate, false);
}

}  // namespace dsp
