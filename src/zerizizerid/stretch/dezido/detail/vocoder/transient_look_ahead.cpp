/*
 * Scores transients in the input with two detectors that walk it hop by hop, independently of the
 * frames' own hops. Advance() moves both to a point a little ahead of the frame's centre. Each
 * detector has its own read position, which a disabled call moves on without analysing. One yields
 * means per channel over the hops just added, the other a running maximum per band that is spread
 * over the bins. Both read through the same scratch buffer, which Init() has to size first.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/transient_look_ahead.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>

namespace dsp::stretch::dezido {
namespace {

constexpr float kBandFrameSeconds = 0.003f;
constexpr float kBandReleaseSeconds = 0.001f;
constexpr unsigned kBandHopDivisor = 4;
constexpr unsigned kRatioMode = 1;
constexpr unsigned kBarkGrouping = 2;

/// In half frames. Each detector looks ahead by half of what it remembers, and so is centred on the frame.
constexpr float kBandMemory = 0.3f;
constexpr double kBandLookAhead = 0.15;
constexpr int kMicroMemoryDivisor = 2;
constexpr int kMicroLookAheadDivisor = 4;

}  // namespace

void TransientLookAhead::Init(const FrameGeometry& geometry) {
    halfFrameSize_ = geometry.halfFrameSize;
    microTransience_.SetMode(geometry.numChannels, geometry.Rate(), halfFrameSize_ / kMicroMemoryDivisor);
    microPos_ = 0;
    microScores_ = microMean_ = DataTail(geometry.numChannels, MicroTransience::kNumBands);
    InitBandDetector(geometry);

    // The detectors take turns with one scratch buffer, so it must hold the longer of their hops.
    const unsigned longestHop = std::max(microTransience_.GetHopSize(), transience_.GetHopSize());
    hopScratch_ = DataTail(geometry.numChannels, static_cast<int>(longestHop));
    hopInput_.resize(geometry.numChannels);
}

void TransientLookAhead::InitBandDetector(const FrameGeometry& geometry) {
    transience_.Init(geometry.numChannels, geometry.Rate(), geometry.sampleRate, kBandFrameSeconds,
                     kBandReleaseSeconds, kBandHopDivisor, kRatioMode);
    transience_.SetBarkGrouping(kBarkGrouping);
    transience_.SetFFTSize(geometry.fftSize);
    bandPos_ = 0;
    bandScores_.assign(transience_.GetNumBands(), 0.0f);
    binTransience_.assign(geometry.numBins, 0.0f);

    // The filterbank's delay already uses up part of the memory. With a half frame of 2048, a
    // delay of 100 and a hop of 32, about 514 samples remain, which is 16 hops. A delay longer
    // than the memory still leaves the tracker one hop.
    const float memory = kBandMemory * static_cast<float>(halfFrameSize_) -
                         static_cast<float>(transience_.GetFilterbankDelay());
    bandMaxTrackers_.resize(transience_.GetNumBands());
    for (RunningMax<float>& tracker : bandMaxTrackers_)
        tracker.Init(std::max(1, RoundToInt32(memory / static_cast<float>(transience_.GetHopSize()))));
}

void TransientLookAhead::ResetMicroTransients() {
    microTransience_.Reset();
    microMean_.Reset();
}

void TransientLookAhead::Advance(const BandSignals& input, std::int64_t inputPos, bool enabled) {
    AnalyzeMicroTransients(input, inputPos, enabled);
    AnalyzeBandTransients(input, inputPos, enabled);
}

void TransientLookAhead::AnalyzeMicroTransients(const BandSignals& input, std::int64_t inputPos,
                                                bool enabled) {
    const unsigned hop = microTransience_.GetHopSize();
    const std::int64_t start = microPos_;
    // With a half frame of 2048, an input position of 1000, a start of 1024 and a hop of 128, this
    // is 488 / 128 = 3 hops. The 104 samples left over wait for a later frame. After a jump back
    // the quotient is zero or negative, and the old results stand.
    const std::int64_t hops = (inputPos + halfFrameSize_ / kMicroLookAheadDivisor - start) / hop;
    if (hops < 1) return;
    microPos_ += hops * hop;
    // The position has moved by now, so switching the detector on again does not bring a backlog
    // to analyse.
    if (!enabled) return;

    microMean_.Reset();
    for (std::int64_t position = start; position < microPos_; position += hop) {
        microTransience_.Analyze(ReadHop(input, position, hop), microScores_.GetPointer());
        for (std::size_t c = 0; c < hopInput_.size(); ++c)
            for (unsigned band = 0; band < MicroTransience::kNumBands; ++band)
                microMean_.GetPointer()[c][band] += microScores_.GetPointer()[c][band];
    }
    for (std::size_t c = 0; c < hopInput_.size(); ++c)
        for (float& mean : microMean_.GetChannel(c)) mean /= static_cast<float>(hops);
}

void TransientLookAhead::AnalyzeBandTransients(const BandSignals& input, std::int64_t inputPos,
                                               bool enabled) {
    const unsigned hop = transience_.GetHopSize();
    const std::int64_t start = bandPos_;
    const std::int64_t hops = (inputPos + static_cast<int>(kBandLookAhead * halfFrameSize_) - start) / hop;
    if (hops < 1) return;
    bandPos_ += hops * hop;
    if (!enabled) return;

    float* scores = bandScores_.data();
    for (std::int64_t position = start; position < bandPos_; position += hop) {
        transience_.Process(ReadHop(input, position, hop), hop, 0, nullptr, &scores);
        // The maximum replaces the raw score in place, so after the loop the scores already cover
        // the remembered hops, and mapping them to bins once is enough.
        for (std::size_t band = 0; band < bandScores_.size(); ++band)
            scores[band] = bandMaxTrackers_[band].Push(scores[band]);
    }
    float* bins = binTransience_.data();
    transience_.MapBandsToBins(&scores, &bins, 1);
}

// The returned pointers hold until the next call, which reuses both the pointer array and the
// scratch.
const float* const* TransientLookAhead::ReadHop(const BandSignals& input, std::int64_t position,
                                                unsigned hop) {
    for (int c = 0; c < std::ssize(hopInput_); ++c)
        hopInput_[c] = input.ReadSumWrapped(c, position, hopScratch_.GetChannel(c).first(hop));
    return hopInput_.data();
}

}  // namespace dsp::stretch::dezido
