#pragma once

#include <zerizizerid/denoise/detail/adaptive/frame_stages.h>
#include <zerizizerid/denoise/detail/adaptive/settings.h>
#include <zerizizerid/denoise/detail/adaptive/sliding_samples.h>
#include <zerizizerid/utils/detail/additive_random.h>

#include <vector>

namespace dsp::denoise {

/// The buffers and engines of one run of adaptive noise reduction. Only construction allocates.
class AdaptiveStream {
public:
    /// Draws the faint noise that it adds to the input from `random`.
    AdaptiveStream(const AdaptiveSettings& settings, dsp::detail::AdditiveRandom& random);

    /// Changes one parameter of every engine.
    void SetParameterValue(AdaptiveSettings::EngineField field, float value);

    /// Notes whether the settings that shape the learning lie beyond the table's spans. Once they are back
    /// within them, the engines take all of `settings` afresh, forget the profile that they learnt in the
    /// meantime, and learn it again under the settings in force.
    void FollowLearning(const AdaptiveSettings& settings);

    /// `out` may be `in`.
    void Process(const float* const* in, float* const* out, int frames);

private:
    struct Channel {
        Channel(const AdaptiveSettings& settings, const AdaptiveGeometry& geometry);

        SlidingSamples history;
        SlidingSamples accumulator;
        Bins levelDb, previousLevelDb;  ///< Swapped after each frame.
        std::unique_ptr<CNoiseRemover> engine;
    };

    void Store(std::size_t channel, const float* in, int frames);
    void Emit(const Channel& channel, float* out, int frames) const;
    void RunFrame();
    void Convolve(Channel& channel);

    AdaptiveGeometry geometry_;
    FrameWorkspace workspace_;
    FrameAnalysis analysis_;
    std::unique_ptr<FrameOutput> output_;
    Bins gains_;
    std::vector<Channel> channels_;
    std::vector<FloatBins> noiseTables_;  ///< One for each pair of channels.
    int noiseIndex_ = 0;
    int writePosition_;
    bool firstFrame_ = true;
    bool learningBeyondTheTable_ = false;
    double learningBeyondSince_ = 0;  ///< The engines' position when it began.
};

}  // namespace dsp::denoise
