/*
 * Catalogues the processors that act on level: a hard limiter with two kinds of detection, a band
 * that joins gate, compressor and limiter, a compressor of one band, and a clipper. The limiter
 * and the clipper are driven through numbered parameters, and the other two through named setters.
 * Where an entry sets thresholds before the stream starts, they lie below full scale, so that
 * ordinary test signals can reach them.
 */
#include <support/catalogue.h>
#include <zerizizerid/dynamics/dynamics_band.h>
#include <zerizizerid/dynamics/hard_limit.h>
#include <zerizizerid/dynamics/intra_clip.h>
#include <zerizizerid/dynamics/single_band_compressor.h>

namespace dsp::test {
namespace {

using dynamics::DynamicsBand;
using Compressor = dynamics::SingleBandCompressorDSP;
using intraclip::IntraClip;

Entry<HardLimit> HardLimitEntry(const std::string& name, bool oversampled) {
    return {
        .name = name,
        .prepare =
            [oversampled](HardLimit& limiter, const Format& f) {
                // The channels, the rate and the settings are all given before Resume, so the
                // stream starts with them in place.
                limiter.SetChannels(f.channels);
                limiter.SetSampleRate(f.sampleRate);
                // A ceiling of -12 dB is about 0.25 of full scale, so a signal need not come near
                // full scale to be limited.
                limiter.SetParameter(HardLimit::kCeilingDb, -12);
                // The switch goes in as a number like the other parameters, 0 for false and 1 for
                // true. It is what sets the two entries apart.
                limiter.SetParameter(HardLimit::kOversampledDetection, oversampled);
                limiter.Resume();
            },
        .reset = &HardLimit::Resume,
        .indexedParameters = HardLimit::kNumParameters,
    };
}

// Both entries go through the same preparation and offer the same parameters, so a difference
// between them comes down to the detection.
const Catalogued kHardLimit = HardLimitEntry("dynamics/HardLimit", false);
const Catalogued kOversampledHardLimit = HardLimitEntry("dynamics/HardLimit/oversampled", true);

// The gate's ratio runs from 1/30 to 30 on a logarithmic scale, which puts a ratio of 1, where
// level is left alone, in the middle of the range.
const Catalogued kDynamicsBand = Entry<DynamicsBand>{
    .name = "dynamics/DynamicsBand",
    .make =
        [](const Format& f) {
            auto band = std::make_unique<DynamicsBand>(f.FloatRate(), LayoutOf(f));
            // The thresholds rise from gate to compressor to limiter, at -50, -24 and -12 dB, and
            // no ratio is 1. A signal that swells from silence to full scale thus passes through
            // the range of each stage in turn.
            band->SetGateThreshold(-50);
            band->SetGateRatio(2);
            band->SetCompThreshold(-24);
            band->SetCompRatio(4);
            band->SetLimThreshold(-12);
            band->SetLimRatio(20);
            return band;
        },
    .process =
        [](DynamicsBand& band, Block& b) {
            // The call wants somewhere to put its silence flags. They are not read afterwards, as
            // the entry goes by the samples in b.out.
            DynamicsBand::ChannelFlags silence;
            band.Process(b.frames, b.in, b.out, {}, silence);
        },
    .parameters = {{"compThreshold", -120, 0, &DynamicsBand::SetCompThreshold},
                   {"compRatio", 1, 30, &DynamicsBand::SetCompRatio},
                   {"compAttack", 0, 500, &DynamicsBand::SetCompAttack},
                   {"compRelease", 0, 5000, &DynamicsBand::SetCompRelease},
                   {"limThreshold", -120, 0, &DynamicsBand::SetLimThreshold},
                   {"limRatio", 1, 30, &DynamicsBand::SetLimRatio},
                   {"limAttack", 0, 500, &DynamicsBand::SetLimAttack},
                   {"limRelease", 0, 5000, &DynamicsBand::SetLimRelease},
                   {"gateThreshold", -120, 0, &DynamicsBand::SetGateThreshold},
                   {"gateRatio", 1.0 / 30, 30, &DynamicsBand::SetGateRatio, Scale::kLogarithmic},
                   {"gateAttack", 0, 500, &DynamicsBand::SetGateAttack},
                   {"gateRelease", 0, 5000, &DynamicsBand::SetGateRelease},
                   {"outputGain", -30, 30, &DynamicsBand::SetOutputGain},
                   {"rms", 0, 1, &DynamicsBand::SetRMSDetection, Scale::kWhole},
                   {"smoothing", 0, 1, &DynamicsBand::SetAutoSmoothing, Scale::kWhole},
                   {"makeup", 0, 1, &DynamicsBand::SetAutoMakeupGain, Scale::kWhole}},
};

const Catalogued kCompressor = Entry<Compressor>{
    .name = "dynamics/SingleBandCompressorDSP",
    .make =
        [](const Format& f) {
            auto compressor = std::make_unique<Compressor>(f.FloatRate(), LayoutOf(f));
            // The threshold of -18 dB and the ratio of 4 make the gain move with the signal from
            // the start, before any parameter is changed.
            compressor->SetThreshold(-18);
            compressor->SetRatio(4);
            compressor->SetRelease(100);
            return compressor;
        },
    .process = [](Compressor& compressor, Block& b) { compressor.Process(b.in, b.out, b.frames, {}); },
    .parameters = {{"threshold", -60, 0, &Compressor::SetThreshold},
                   {"ratio", 1, 30, &Compressor::SetRatio},
                   // The setters take any finite time. From some 1e6 ms on, an attack's step is lost in
                   // the rounding of the gain, which then stands still as for any longer one.
                   {"attack", 0, 500, &Compressor::SetAttack, Scale::kLinear, {}, {1e6}},
                   {"release", 0, 5000, &Compressor::SetRelease},
                   {"outputGain", -30, 30, &Compressor::SetOutputGain},
                   {"makeup", 0, 1, &Compressor::SetAutoMakeupGain, Scale::kWhole}},
};

// This entry sets nothing up itself and uses Start as its reset. The count of parameters comes
// from the class, so the range follows if the class gains one.
const Catalogued kIntraClip = Entry<IntraClip>{
    .name = "dynamics/IntraClip",
    .reset = &IntraClip::Start,
    .indexedParameters = IntraClip::kNumParameters,
    .waived = {{Promise::kAnySplit, "its decisions are made once for each slice of a block"}},
};

}  // namespace
}  // namespace dsp::test
