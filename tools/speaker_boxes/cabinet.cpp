// The filters are designed here and not by the library, so that no change there can alter the table.

#include "cabinet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <random>

namespace speaker_boxes {
namespace {

using Response = std::vector<double>;
using std::numbers::pi;

constexpr double kSampleRate = 44100;

// Silence before the onset. Resampling takes the response as periodic, and would wrap an onset at the very
// start round to the end.
constexpr std::size_t kLeadIn = 12;

/// Uses only the engine's raw output, which is the same everywhere.
class Dice {
public:
    explicit Dice(unsigned seed) : engine_(seed) {}

    double Between(double low, double high) { return low + (high - low) * (engine_() * 0x1p-32); }
    double Sign() { return Between(-1, 1) < 0 ? -1 : 1; }

private:
    std::mt19937 engine_;
};

/// Coefficients of 1, s and s^2, with s = j at the section's frequency.
using Quadratic = std::array<double, 3>;

void ApplySection(Response& response, double hz, const Quadratic& numerator, const Quadratic& denominator) {
    const double warp = 1 / std::tan(pi * hz / kSampleRate);
    const auto bilinear = [warp](const Quadratic& analog) {
        const double first = analog[1] * warp;
        const double second = analog[2] * warp * warp;
        return Quadratic{analog[0] + first + second, 2 * (analog[0] - second), analog[0] - first + second};
    };
    const Quadratic b = bilinear(numerator);
    const Quadratic a = bilinear(denominator);

    std::array<double, 2> state{};
    for (double& sample : response) {
        const double out = (b[0] * sample + state[0]) / a[0];
        state = {b[1] * sample - a[1] * out + state[1], b[2] * sample - a[2] * out};
        sample = out;
    }
}

void ApplyBell(Response& response, const Bell& bell) {
    const double rootGain = std::pow(10.0, bell.gainDb / 40);
    ApplySection(response, bell.hz, {1, rootGain / bell.q, 1}, {1, 1 / (rootGain * bell.q), 1});
}

/// An eighth-order Butterworth low-pass.
void ApplyRollOff(Response& response, double hz) {
    constexpr int kOrder = 8;
    for (int pole = 1; pole < kOrder; pole += 2)
        ApplySection(response, hz, {1, 0, 0}, {1, 2 * std::cos(pi * pole / (2 * kOrder)), 1});
}

void ApplyConeModes(Response& response, Dice& dice) {
    for (const double lowestHz : {500, 800, 1200, 1900, 3000}) {
        const double sign = dice.Sign();
        ApplyBell(response,
                  {lowestHz * dice.Between(1, 1.5), sign * dice.Between(2, 5), dice.Between(5, 10)});
    }
}

/// Echoes of up to `strength`, from the walls of the box or of the room.
void AddReflections(Response& response, Dice& dice, double strength) {
    constexpr int kReflections = 4;
    const Response direct = response;
    for (int reflection = 0; reflection < kReflections; ++reflection) {
        const auto delay = static_cast<std::size_t>(dice.Between(0.04, 0.45) * response.size());
        const double sign = dice.Sign();
        const double gain = sign * strength * dice.Between(0.4, 1);
        for (std::size_t i = delay; i < response.size(); ++i) response[i] += gain * direct[i - delay];
    }
}

void ApplyMicrophone(Response& response, Microphone microphone, Dice& dice) {
    if (microphone == Microphone::kCloseAndBright) {
        ApplyBell(response, {140, 2, 0.8});
        ApplyBell(response, {5000, 6, 0.7});
    } else if (microphone == Microphone::kDistantAndDark) {
        ApplyBell(response, {100, -2, 0.7});
        ApplyBell(response, {5500, -7, 0.5});
        AddReflections(response, dice, 0.16);
    }
}

/// Fades the second half out, and takes away the DC that cutting the resonance short has left.
void Finish(Response& response) {
    constexpr std::size_t kClosingSilence = 16;
    const std::size_t end = response.size() - kClosingSilence;
    const auto span = static_cast<double>(end - kLeadIn);

    Response hump(response.size());
    for (std::size_t i = kLeadIn; i < end; ++i) {
        const double position = static_cast<double>(i - kLeadIn) / span;
        hump[i] = std::pow(std::sin(pi * position), 2);
        if (position > 0.5) response[i] *= hump[i];
    }
    std::fill(response.end() - kClosingSilence, response.end(), 0.0);

    const double excess = std::accumulate(response.begin(), response.end(), 0.0) /
                          std::accumulate(hump.begin(), hump.end(), 0.0);
    for (std::size_t i = 0; i < end; ++i) response[i] -= excess * hump[i];
}

/// The RMS gain for noise with equal power in every octave from 20 Hz to 20 kHz.
double PinkNoiseGain(const Response& response) {
    constexpr int kPoints = 600;
    double power = 0;
    for (int point = 0; point < kPoints; ++point) {
        const double hz = 20 * std::pow(1000.0, (point + 0.5) / kPoints);
        const std::complex<double> turn = std::polar(1.0, 2 * pi * hz / kSampleRate);
        std::complex<double> gain;
        for (const double sample : response) gain = gain * turn + sample;
        power += std::norm(gain);
    }
    return std::sqrt(power / kPoints);
}

}  // namespace

std::vector<double> Record(const Cabinet& cabinet, Microphone microphone, unsigned seed, std::size_t length) {
    Dice dice(seed);
    Response response(length);
    response[kLeadIn] = 1;

    ApplySection(response, cabinet.resonanceHz, {0, 0, 1}, {1, 1 / cabinet.resonanceQ, 1});
    ApplyBell(response, cabinet.lowMidDip);
    for (const Bell& peak : cabinet.presence) ApplyBell(response, peak);
    ApplyRollOff(response, cabinet.rollOffHz);
    ApplyConeModes(response, dice);
    AddReflections(response, dice, 0.08);
    ApplyMicrophone(response, microphone, dice);
    Finish(response);

    const double gain = PinkNoiseGain(response);
    for (double& sample : response) sample /= gain;
    return response;
}

}  // namespace speaker_boxes
