/*
 * Supplies the signal chain that the suites share. A source's direction becomes one gain per
 * channel, and its signal times these gains is summed into the field. Decoding goes the other way:
 * the speaker directions give a matrix, whose product with the field holds one row of samples per
 * speaker.
 */
#include <zerizizerid/ambisonics/detail/self_test/suites.h>

#include <zerizizerid/ambisonics/detail/decoder_matrix.h>
#include <zerizizerid/ambisonics/detail/harmonics.h>
#include <zerizizerid/ambisonics/detail/t_design.h>

#include <numbers>
#include <stdexcept>

namespace dsp::ambi::test {

void check(bool passed, const std::string& expression, const std::string& label,
           const kivunittesting::LocationInfo& where) {
    if (!passed) kivunittesting::ThrowTestFailure((expression + " : " + label).c_str(), where);
}

VirtualSpeaker sineSource(double azimuth) {
    constexpr int kFrames = 2000;
    // The divisor is kFrames - 1 so that the last frame, 1999, lands on 4 pi and both ends of the
    // two periods are included.
    constexpr float kPhaseStep = 4 * std::numbers::pi_v<float> / (kFrames - 1);
    VirtualSpeaker source{.direction = {std::cos(azimuth), std::sin(azimuth), 0},
                          .signal = Eigen::ArrayXf(kFrames)};
    for (int i = 0; i < kFrames; ++i) source.signal[i] = std::sin(static_cast<float>(i) * kPhaseStep);
    return source;
}

AmbisonicsSignal encodedField(ChannelOrdering ordering, Normalization normalization, int order,
                              const VirtualSpeaker& source) {
    // Order 2 gives 3 * 3 = 9 rows. The single column is only a placeholder, as encodeSources()
    // sets the length, but the row count must be right because the order is derived from it.
    AmbisonicsSignal field{ordering, normalization, true, 44100,
                           Eigen::MatrixXf((order + 1) * (order + 1), 1)};
    encodeSources(field, {source});
    return field;
}

VirtualSpeakers designSpeakers(int order) {
    VirtualSpeakers speakers;
    for (const SphericalPoint& point : getTDesign(order + 1))
        speakers.push_back({.direction = {point.x, point.y, point.z}});
    return speakers;
}

void encodeSources(AmbisonicsSignal& out, const VirtualSpeakers& sources) {
    HarmonicBasis basis(out);
    // Has to precede the call to front(), which is undefined on an empty vector.
    if (sources.empty()) throw std::out_of_range("invalid vector<T> subscript");
    // Resizes and clears in one step, so the sums below start from zero. Each source needs at
    // least this many frames; the rest of a longer one is ignored.
    out.samples.setZero(out.samples.rows(), sources.front().signal.size());

    Eigen::RowVectorXd gains(out.NumChannels());
    for (const VirtualSpeaker& source : sources) {
        basis.Evaluate(source.direction, gains);
        for (int c = 0; c < out.NumChannels(); ++c)
            for (Eigen::Index t = 0; t < out.samples.cols(); ++t)
                out.samples(c, t) += source.signal[t] * static_cast<float>(gains[c]);
    }
}

void decodeToSpeakers(const AmbisonicsSignal& field, VirtualSpeakers& speakers) {
    Directions directions;
    for (const VirtualSpeaker& speaker : speakers) directions.push_back(speaker.direction);
    const Eigen::MatrixXf feeds = mixSamples(computeDecoderMatrix(field, directions), field);
    // Row i belongs to direction i, so the speakers must keep the order in which their directions
    // were collected.
    for (Eigen::Index i = 0; i < feeds.rows(); ++i) speakers[i].signal = feeds.row(i).transpose();
}

Eigen::MatrixXf mixSamples(const Eigen::MatrixXd& matrix, const AmbisonicsSignal& field) {
    return matrix.lazyProduct(field.samples.cast<double>()).cast<float>();
}

}  // namespace dsp::ambi::test
