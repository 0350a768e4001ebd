/*
 * Rewrites a run and a margin on each side as a slow trend plus the centre sample of a spectrum
 * that changes step by step. Interpolate() first takes from the signal all that it needs, the
 * trend's anchors and four spectra, and only then overwrites it, cross-fading at both ends. The
 * spectra, the glide and the scratch arrays are members, so an object can work on one run at a
 * time, and the caller must have checked Fits().
 */
#include <zerizizerid/declip/detail/spectral_interpolator.h>

#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/transcendental.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/declip/detail/hermite_curve.h>
#include <zerizizerid/utils/detail/windowed_sinc.h>
#include <zerizizerid/utils/power_of_two.h>

#include <cassert>
#include <cmath>

namespace dsp::noclip {
namespace {

namespace vec = kivaccelerate::utility;

constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;

/// `phase`, moved by at most one turn to lie nearer to `reference`.
double UnwrappedNear(double phase, double reference) {
    // A phase of -3 with a reference of 3 becomes about 3.28.
    if (phase > reference + kPi) phase -= kTwoPi;
    if (phase < reference - kPi) phase += kTwoPi;
    return phase;
}

}  // namespace

/// Three cubics that lead from the signal to its low-passed level, across the run, and back to the signal.
class SpectralInterpolator::Trend {
public:
    struct Point {
        double level;
        double weight;  ///< Of the model against the signal.
    };

    /// `start` and `end` are the first and last samples to be rewritten, `entry` and `exit` where the
    /// cross-fades of `fade` samples meet the `middle` samples.
    Trend(Anchor start, Anchor entry, Anchor exit, Anchor end, int fade, int middle)
        : fade_(fade),
          middle_(middle),
          in_(start.level, entry.level, {0.5 * fade * start.rise, 0.75 * fade * entry.rise}),
          across_(entry.level, exit.level,
                  {0.75 * (middle + 2) * entry.rise, 0.75 * (middle + 2) * exit.rise}),
          out_(exit.level, end.level, {0.75 * fade * exit.rise, 0.5 * fade * end.rise}) {}

    // The weight is 0 at the first and last steps, which leaves those two samples as they were,
    // and 1 throughout the middle. The middle cubic takes its end values at the last step of the
    // fade-in and the first step of the fade-out, so the pieces join there.
    Point At(int step) const {
        if (step < fade_) {
            const double t = step / (fade_ - 1.0);
            return {in_.At(t), t};
        }
        if (step < fade_ + middle_) return {across_.At((step + 1 - fade_) / (middle_ + 1.0)), 1};
        const double t = (step - fade_ - middle_) / (fade_ - 1.0);
        return {out_.At(t), 1 - t};
    }

private:
    int fade_, middle_;
    HermiteCurve in_, across_, out_;
};

bool SpectralInterpolator::Accepts(int frameSize) {
    return IsPowerOfTwo(frameSize) && frameSize >= 4 && frameSize <= 256;
}

SpectralInterpolator::SpectralInterpolator(int frameSize)
    : size_(frameSize),
      bins_(size_ / 2 + 1),
      fft_(kivaccelerate::FFTOrderFor(size_)),
      window_(size_),
      lowPass_(size_ / 4),
      centreWeights_(bins_),
      frame_(size_ + 2),
      real_(bins_),
      imaginary_(bins_),
      earlyBefore_(bins_),
      lateBefore_(bins_),
      earlyAfter_(bins_),
      lateAfter_(bins_),
      gliding_(bins_),
      magnitudeSteps_(bins_),
      phaseStepsBefore_(bins_),
      phaseStepsAfter_(bins_) {
    assert(Accepts(frameSize));
    // A Hann window without its zero end points. Dividing by the frame size here supplies the
    // scale of the inverse transform, so CentreSample() needs none.
    for (int i = 0; i < size_; ++i)
        window_[i] = (std::cos((2 * i + 2) * kPi / (size_ + 1) + kPi) + 1) / 2 / size_;

    const int quarter = size_ / 4;
    for (int i = 0; i < quarter; ++i) {
        const double angle = kPi * i / quarter;
        // A Hann-weighted sinc whose nominal cutoff lies at bin 2, so the trend covers the bins
        // that centreWeights_ drops. For a size of 64 that is a period of 32 samples.
        lowPass_[i] = detail::Sinc(angle) * 0.5 * (std::cos(angle) + 1) / quarter;
    }

    // The trend stands in for bins 0 and 1, but the mirror image of bin 1 stays.
    for (std::size_t bin = 1; bin < bins_; ++bin) centreWeights_[bin] = bin % 2 ? -2 : 2;
    centreWeights_[1] /= 2;
    // The highest bin is its own mirror image, so it counts once.
    centreWeights_.back() /= 2;
}

void SpectralInterpolator::Interpolate(float* window, int first, int last) {
    float* const start = window + first - Margin();
    const float* const end = window + last + Margin();
    // With a size of 64, a run of 100 has margins of 48 and thus 196 steps: 32 to fade in, 132 in
    // the middle and 32 to fade out.
    const int steps = last - first + 1 + 2 * Margin();
    const int quarter = size_ / 4;
    const Trend trend({*start, AnchorAt(start).rise}, AnchorAt(window + first - quarter - 1),
                      AnchorAt(window + last + quarter + 1), {*end, AnchorAt(end).rise}, size_ / 2,
                      steps - size_);
    PlanGlide(start - 1, window + last + quarter, steps);

    // A line through the two ends of the glide is taken out of it, so that the trend alone meets the signal.
    const double startOffset = CentreSample(lateBefore_);
    StartGlide();
    for (int step = 1; step <= steps; ++step) Glide(step / (steps + 1.0));
    const double endOffset = CentreSample(gliding_);

    // The pass above only served to find `endOffset`. Glide() accumulates in gliding_, so it has
    // to be rewound before the pass that writes.
    StartGlide();
    for (int step = 0; step < steps; ++step) {
        const double progress = step / (steps - 1.0);
        const auto [level, weight] = trend.At(step);
        const double model =
            CentreSample(gliding_) - (1 - progress) * startOffset - progress * endOffset + level;
        start[step] = static_cast<float>((1 - weight) * start[step] + weight * model);
        Glide(progress);
    }
}

void SpectralInterpolator::Analyze(const float* frame, Spectrum& spectrum) {
    vec::Convert(window_.size(), frame, frame_.data());
    vec::Mul_InPlace(window_.size(), window_.data(), frame_.data());
    // Transforms in place; the two extra values in frame_ make room for the size / 2 + 1 complex
    // bins.
    fft_.Forward(frame_.data(), frame_.data());
    vec::Deinterleave(bins_, frame_.data(), real_.data(), imaginary_.data());
    vec::CartToPolar(bins_, real_.data(), imaginary_.data(), spectrum.magnitudes.data(),
                     spectrum.phases.data());
}

// The frames on each side are one sample apart, so the difference of their phases is how far each
// bin turns per sample. Magnitudes get a constant step: from 0.2 to 0.5 with 149 steps, that is
// 0.002 each.
void SpectralInterpolator::PlanGlide(const float* before, const float* after, int steps) {
    Analyze(before, earlyBefore_);
    Analyze(before + 1, lateBefore_);
    Analyze(after, earlyAfter_);
    Analyze(after + 1, lateAfter_);
    for (std::size_t bin = 0; bin < bins_; ++bin) {
        magnitudeSteps_[bin] = (lateAfter_.magnitudes[bin] - earlyBefore_.magnitudes[bin]) / (steps + 1);
        phaseStepsBefore_[bin] = lateBefore_.phases[bin] - earlyBefore_.phases[bin];
        // Brings the two rates closer, so that blending them does not sweep through a needless
        // turn. A whole turn that both share has no effect on the cosine.
        phaseStepsAfter_[bin] =
            UnwrappedNear(lateAfter_.phases[bin] - earlyAfter_.phases[bin], phaseStepsBefore_[bin]);
    }
    // The highest bin changes sign at every sample, which is half a turn.
    phaseStepsBefore_.back() = phaseStepsAfter_.back() = kPi;
}

void SpectralInterpolator::StartGlide() {
    gliding_ = lateBefore_;
    gliding_.magnitudes.back() = earlyBefore_.magnitudes.back();
    gliding_.phases.back() = earlyBefore_.phases.back();
}

void SpectralInterpolator::Glide(double progress) {
    for (std::size_t bin = 0; bin < bins_; ++bin) {
        gliding_.magnitudes[bin] += magnitudeSteps_[bin];
        // The rate of turning moves from that before the run to that after it. Phases add up
        // without wrapping, as only their cosine is used.
        gliding_.phases[bin] += (1 - progress) * phaseStepsBefore_[bin] + progress * phaseStepsAfter_[bin];
    }
}

// An inverse transform for one sample only. At the centre of a frame each bin has made a whole
// number of half turns, so the real parts with alternating signs suffice. Overwrites real_.
double SpectralInterpolator::CentreSample(const Spectrum& spectrum) {
    vec::Cos(bins_, spectrum.phases.data(), real_.data());
    vec::Mul_InPlace(bins_, spectrum.magnitudes.data(), real_.data());
    return vec::DotProduct(bins_, real_.data(), centreWeights_.data());
}

SpectralInterpolator::Anchor SpectralInterpolator::AnchorAt(const float* sample) const {
    const auto lowPassed = [this](const float* centre) {
        double sum = *centre * lowPass_[0];
        for (int i = 1; i < size_ / 4; ++i) sum += (double{centre[-i]} + centre[i]) * lowPass_[i];
        return sum;
    };
    // The rise spans two samples, so it is twice the slope per sample. Together the three filters
    // read size_ / 4 samples on each side.
    return {lowPassed(sample), lowPassed(sample + 1) - lowPassed(sample - 1)};
}

}  // namespace dsp::noclip
