#pragma once

#include <cstddef>
#include <vector>

namespace speaker_boxes {

/// A bell-shaped boost or cut.
struct Bell {
    double hz;
    double gainDb;
    double q;
};

/// The outline of a speaker in its box. The fine structure comes from a seed.
struct Cabinet {
    double resonanceHz;  ///< Of the cone on the air in the box; the response falls away below it.
    double resonanceQ;
    Bell lowMidDip;
    std::vector<Bell> presence;
    double rollOffHz;
};

enum class Microphone { kNeutral, kCloseAndBright, kDistantAndDark };

/// The impulse response at 44.1 kHz. It starts and ends smoothly at 0, passes no DC and leaves the level of
/// pink noise unchanged. One seed gives one cabinet the same cone for every microphone.
std::vector<double> Record(const Cabinet& cabinet, Microphone microphone, unsigned seed, std::size_t length);

}  // namespace speaker_boxes
