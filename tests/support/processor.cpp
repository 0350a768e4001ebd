/*
 * Keeps the list of catalogued processors and works out formats, stream lengths and parameter
 * values from their descriptions. Catalogued objects add to the list as they are constructed, and
 * Catalogue() reads it.
 */
#include <support/processor.h>

#include <algorithm>
#include <cmath>

namespace dsp::test {
namespace {

std::vector<Processor>& Registry() {
    // Built on first use, so it exists whichever source file's Catalogued object is constructed
    // first.
    static std::vector<Processor> processors;
    return processors;
}

double Logarithmic(double low, double high, double position) {
    // The clamp removes rounding past the bounds. Both bounds must be above 0.
    return std::clamp(low * std::pow(high / low, position), low, high);
}

}  // namespace

double ParameterRange::At(double position, const Format& format) const {
    const double highestHz = 0.49 * format.sampleRate;
    switch (scale) {
        case Scale::kLinear: break;
        case Scale::kLogarithmic: return Logarithmic(low, high, position);
        // Gives each whole number an equal share: from 0 to 3, each takes a quarter. Position 1
        // would reach 4, hence the minimum.
        case Scale::kWhole: return std::min(std::floor(std::lerp(low, high + 1, position)), high);
        case Scale::kBelowNyquist:
            return Logarithmic(std::min(low, highestHz), std::min(high, highestHz), position);
    }
    return std::lerp(low, high, position);
}

Format Processor::UsualFormat() const {
    Format format;
    if (std::ranges::count(limits.channels, format.channels) == 0) format.channels = limits.channels.at(0);
    format.sampleRate = std::clamp(format.sampleRate, limits.lowestRate, limits.highestRate);
    format.maxFrames = limits.blockFrames;
    format.totalFrames = checks.frames;
    return format;
}

std::size_t Processor::StreamFrames(std::size_t frames) const {
    const std::size_t unit = limits.fixedBlocks ? limits.blockFrames : 1;
    // Rounds up to whole blocks: 1000 frames in blocks of 512 become 1024.
    return (frames + unit - 1) / unit * unit;
}

const std::vector<Processor>& Catalogue() {
    return Registry();
}

Catalogued::Catalogued(Processor processor) {
    Registry().push_back(std::move(processor));
}

}  // namespace dsp::test
