#pragma once

#include <support/signals.h>
#include <zerizizerid/ambisonics/ambisonics_binauralizer.h>

#include <array>
#include <vector>

namespace dsp::test {

/// A host's set of head-related impulse responses, on a grid that goes all round the head and has no
/// symmetry. Every response is noise of its own, which identifies it.
class HrirGrid {
public:
    using Descriptor = ambi::AmbisonicsFilterDescriptor;

    HrirGrid() {
        for (int i = 0; i < Descriptor::kNumAzimuths; ++i) azimuths.push_back(-79.3f + 6.7f * i);
        for (int j = 0; j < Descriptor::kNumElevations; ++j) elevations.push_back(-43.9f + 7.2f * j);
        std::uint64_t seed = 0;
        for (auto& ear : taps)
            for (std::size_t n = 0; n < azimuths.size() * elevations.size(); ++n)
                ear.push_back(Noise(Descriptor::kNumTaps, 0.05, ++seed));
    }

    bool LoadInto(ambi::AmbisonicsBinauralizer& binauralizer) {
        std::array<std::vector<float*>, 2> responses;
        std::array<std::vector<float**>, 2> rows;
        for (int ear = 0; ear < 2; ++ear) {
            for (Samples& response : taps[ear]) responses[ear].push_back(response.data());
            for (std::size_t i = 0; i < azimuths.size(); ++i)
                rows[ear].push_back(&responses[ear][i * elevations.size()]);
        }
        return binauralizer.Load({0, 0, 0, elevations.data(), azimuths.data()}, rows[0].data(),
                                 rows[1].data());
    }

    std::vector<float> azimuths;
    std::vector<float> elevations;
    std::array<std::vector<Samples>, 2> taps;  ///< By ear, with the elevations running fastest.
};

}  // namespace dsp::test
