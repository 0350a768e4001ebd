/*
 * Compares the spectra of two real frames using a single complex transform. Measure() windows both
 * frames, stops early if either is too quiet, transforms them as the real and imaginary parts of
 * one signal, and separates the result into a spectrum per channel. From these it derives the
 * phase differences and then the magnitudes and balance. Only kMeasured means that all of them
 * belong to the current frames, since the other outcomes leave magnitudes and balance from an
 * earlier call.
 */
#include <zerizizerid/phase/detail/cross_spectrum.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/utils/detail/cosine_windows.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::phase {
namespace {

namespace vec = kivaccelerate::utility;

// Applied to the RMS after windowing, and one channel below it is enough to stop the measurement.
constexpr double kSilentRms = 1e-5;
constexpr int kForward = 1;

}  // namespace

void CrossSpectrum::Init(int frameLength) {
    transform_ = Transform(frameLength);
    BuildAnalysisWindow(frameLength);
    for (auto* array : {&windowed_[0], &windowed_[1], &jointRe_, &jointIm_}) array->assign(frameLength, 0.0);
    const std::vector<double> zeros(frameLength / 2);
    // Bin 0 keeps these zeros, because the loops over the bins start at 1.
    channels_.fill({zeros, zeros, zeros, zeros});
    phaseDifferences_ = magnitudes_ = zeros;
}

// Blackman-Harris, with the value just past its peak in both middle places.
void CrossSpectrum::BuildAnalysisWindow(int length) {
    window_.resize(length);
    // Runs one step past the first half. For 256, k = 127 and k = 128 both write places 127 and
    // 128, and the later value stays.
    for (int k = 0; k <= length / 2; ++k) {
        const double angle = 2 * std::numbers::pi * k / (length - 1);
        window_[k] = window_[length - 1 - k] = detail::BlackmanHarrisAt(angle);
    }
}

CrossSpectrum::Outcome CrossSpectrum::Measure(const FramePair& frames,
                                              const std::array<long long, 2>& offsets) {
    const double firstRms = WindowData(frames[0], offsets[0], windowed_[0]);
    const double secondRms = WindowData(frames[1], offsets[1], windowed_[1]);
    if (std::min(firstRms, secondRms) < kSilentRms) return Outcome::kSilent;

    LFFTSD(windowed_[0].data(), windowed_[1].data(), jointRe_.data(), jointIm_.data(), transform_.size,
           kForward, *transform_.data);
    SeparateChannels();
    if (!ComparePhases()) return Outcome::kUndefined;
    CompareMagnitudes();
    return Outcome::kMeasured;
}

double CrossSpectrum::WindowData(const std::vector<double>& frame, long long offset,
                                 std::vector<double>& windowed) const {
    const long long length = transform_.size;
    // An offset of 3 puts frame[0] at windowed[3]; one of -3 puts frame[3] at windowed[0] and
    // leaves three zeros at the end. At N or beyond nothing is copied, and the frame counts as
    // silent.
    const long long later = std::clamp(offset, 0LL, length);
    const long long earlier = std::clamp(-offset, 0LL, length);
    if (offset != 0) std::ranges::fill(windowed, 0.0);
    vec::Mul(length - later - earlier, frame.data() + earlier, window_.data() + later,
             windowed.data() + later);
    return std::sqrt(vec::DotProduct(length, windowed.data(), windowed.data()) / transform_.size);
}

void CrossSpectrum::SeparateChannels() {
    auto& [first, second] = channels_;
    // A real signal's bins k and N - k are conjugates, so the sum and the difference of the
    // mirrored joint bins tell the channels apart. Bin 0 would need bin N, which lies past the
    // arrays.
    for (int k = 1; k < transform_.size / 2; ++k) {
        const int mirror = transform_.size - k;
        first.re[k] = (jointRe_[k] + jointRe_[mirror]) / 2;
        first.im[k] = (jointIm_[k] - jointIm_[mirror]) / 2;
        second.re[k] = (jointIm_[k] + jointIm_[mirror]) / 2;
        second.im[k] = (jointRe_[mirror] - jointRe_[k]) / 2;
    }
    for (Bins& bins : channels_)
        vec::CartToPolar(bins.re.size(), bins.re.data(), bins.im.data(), bins.magnitude.data(),
                         bins.phase.data());
}

bool CrossSpectrum::ComparePhases() {
    constexpr double kHalfTurn = 3.1415926535;
    constexpr double kTurn = 6.283185307;
    const auto& [first, second] = channels_;
    for (std::size_t k = 1; k < phaseDifferences_.size(); ++k) {
        double difference = first.phase[k] - second.phase[k];
        if (std::isnan(difference)) return false;
        // Two phases within half a turn differ by less than or about one turn, so one correction
        // is enough: 3.0 - (-3.0) = 6.0 becomes about -0.283.
        if (std::abs(difference) > kHalfTurn) difference -= std::copysign(kTurn, difference);
        // An empty bin has no meaningful phase, so it counts as no difference.
        phaseDifferences_[k] = first.magnitude[k] == 0 || second.magnitude[k] == 0 ? 0 : difference;
    }
    return true;
}

void CrossSpectrum::CompareMagnitudes() {
    // Stands in for a bin that is empty in both channels, which has neither a level nor a balance.
    constexpr double kEmptyBin = 1e-15;
    const double scale = 4.0 / transform_.size;
    double power = 0;
    double weightedBalance = 0;
    for (std::size_t k = 1; k < magnitudes_.size(); ++k) {
        const double first = channels_[0].magnitude[k] * scale;
        const double second = channels_[1].magnitude[k] * scale;
        const double louder = std::max(first, second);
        // Keeps the total power above 0, so that the division for the balance is defined.
        magnitudes_[k] = louder > 0 ? louder : kEmptyBin;
        power += magnitudes_[k] * magnitudes_[k];

        // The bin's balance, (second - first) / louder, times its power.
        weightedBalance += (second - first) * louder;
    }
    balance_ = 100 * weightedBalance / power;
}

}  // namespace dsp::phase
