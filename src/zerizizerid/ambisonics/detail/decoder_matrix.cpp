#include <zerizizerid/ambisonics/detail/decoder_matrix.h>

#include <zerizizerid/ambisonics/detail/harmonics.h>
#include <zerizizerid/ambisonics/detail/t_design.h>

#include <Eigen/SVD>

namespace dsp::ambi {

const Directions& virtualSpeakersFor(const AmbisonicsSignal& format) {
    return getTDesign(format.Order() + 1);
}

MixMatrix computeDecoderMatrix(const AmbisonicsSignal& format, const Directions& speakers) {
    // The mirror-symmetric layout of order 2 misses one harmonic, so it takes the SVD's cut-off.
    const Eigen::MatrixXd encoder = computeSphericalHarmonicsMatrix(format, speakers).transpose();
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(encoder, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::MatrixXd eachChannelAlone = Eigen::MatrixXd::Identity(encoder.rows(), encoder.rows());
    return Eigen::MatrixXd(svd.solve(eachChannelAlone));
}

}  // namespace dsp::ambi
