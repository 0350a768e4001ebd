#pragma once

#include <zerizizerid/ambisonics/conventions.h>
#include <zerizizerid/ambisonics/detail/channels.h>
#include <zerizizerid/ambisonics/detail/spherical_point.h>

#include <Eigen/Core>

#include <cstdint>

namespace dsp::ambi {

/// A block of a sound field. One without frames serves to describe the format alone.
struct AmbisonicsSignal {
    int NumChannels() const { return static_cast<int>(samples.rows()); }

    /// The order of the last channel. Throws for an unknown ordering.
    int Order() const {
        int order = 0;
        int degree = 0;
        indToDegreeOrder(NumChannels() - 1, ordering, order, degree);
        return order;
    }

    ChannelOrdering ordering;
    Normalization normalization;
    bool flag = true;
    std::uint32_t sampleRate = 0;
    Eigen::MatrixXf samples;  ///< A row for each channel, a column for each frame.
};

/// A loudspeaker or a point source, with its signal.
struct VirtualSpeaker {
    SphericalPoint direction;
    std::uint32_t sampleRate = 0;
    Eigen::ArrayXf signal{};
};

using VirtualSpeakers = kivcore::utility::SmallBlockAllocator::vector<VirtualSpeaker>;

}  // namespace dsp::ambi
