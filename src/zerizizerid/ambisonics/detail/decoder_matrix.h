#pragma once

#include <zerizizerid/ambisonics/detail/channel_mixer.h>
#include <zerizizerid/ambisonics/detail/signal.h>

namespace dsp::ambi {

/// The design, one stronger than the field's order, on which its virtual loudspeakers stand. Throws
/// std::runtime_error for an unknown ordering or an order above 20.
const Directions& virtualSpeakersFor(const AmbisonicsSignal& format);

/// The gains from the channels to each of the loudspeakers (at least one) whose re-encoding comes closest to
/// the field: the least-squares solution of least norm. There may be fewer loudspeakers than channels.
MixMatrix computeDecoderMatrix(const AmbisonicsSignal& format, const Directions& speakers);

}  // namespace dsp::ambi
