// A small processor of each driving style, catalogued with the defaults of an Entry. Passing the
// contract tests shows that the defaults drive each style as a host would.

#include <kivaccelerate/denormal_guard.h>
#include <support/catalogue.h>
#include <support/player.h>
#include <zerizizerid/framework/dsp_multi_pass_analyzer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace dsp::test {
namespace {

// Each channel's slot in `held` gives out the last sample it took and stores the new one, so the
// delay carries over block borders: from a cleared slot, input 1, 2, 3 gives 0, 1, 2 and keeps 3
// for the next call. The channel count comes from held.size(), so `held` must be sized before the
// first block.
void DelayByOne(std::vector<float>& held, const float* const* in, float* const* out, int frames) {
    for (std::size_t c = 0; c < held.size(); ++c)
        for (int i = 0; i < frames; ++i) out[c][i] = std::exchange(held[c], Admitted(in[c][i]));
}

class ClipDelay : public DSPProcess {
public:
    // resize() zeroes only the channels it adds, so Start() has to clear samples left from an
    // earlier run.
    void SetIOConfig(int channels, float) override { held_.resize(channels); }
    void Start() override { std::ranges::fill(held_, 0.0f); }
    void Process(float** in, float** out, int, int frames) override { DelayByOne(held_, in, out, frames); }
    int GetLatency() const override { return 1; }

private:
    std::vector<float> held_;
};

class BlockDelay : public AudioProcessor {
public:
    // The base class takes the new format first, because Reset() sizes held_ from
    // GetNumChannels().
    void SetMode(int channels, int sampleRate, int maxFrames) override {
        AudioProcessor::SetMode(channels, sampleRate, maxFrames);
        SetSystemDelay(1);
        Reset();
    }
    void Process(const float* const* in, int frames, float* const* out) override {
        DelayByOne(held_, in, out, frames);
    }
    void Reset() override { held_.assign(GetNumChannels(), 0.0f); }

private:
    std::vector<float> held_;
};

class IndexedGain {
public:
    explicit IndexedGain(int channels) : channels_(channels) {}

    void GetBounds(int, float& low, float& high) const {
        low = -2;
        high = 3;
    }
    void SetParameter(int, float gain) { gain_ = gain; }
    void ProcessInPlace(unsigned frames, float* const* channels) const {
        const kivaccelerate::DenormalGuard guard;
        for (int c = 0; c < channels_; ++c)
            for (unsigned i = 0; i < frames; ++i) channels[c][i] = Admitted(channels[c][i]) * gain_;
    }

private:
    int channels_;
    float gain_ = 0.5;
};

class PassCounter : public DSPMultiPassAnalyzer {
public:
    PassCounter() : DSPMultiPassAnalyzer(2) {}

    int GetDesiredBlockSize() const override { return 512; }
    void Start(float* result) override {
        DSPMultiPassAnalyzer::Start(result);
        // One slot for each of the two passes given to the constructor. Analyze() adds to them, so
        // without this a second run would build on the totals of the first.
        framesInPass_ = {0, 0};
    }
    Readings FramesInPass() const { return framesInPass_; }

private:
    int GetLatency(int) const override { return 10; }
    long long Analyze(int pass, float**, int, int frames) override {
        framesInPass_.at(pass) += frames;
        return frames;
    }

    Readings framesInPass_;
};

// IndexedGain has no default constructor, so this entry supplies `make` to pass the channel count.
const Entry<IndexedGain> kIndexedGainEntry{
    .name = "support/IndexedGain",
    .kind = Kind::kInPlaceEffect,
    .make = [](const Format& format) { return std::make_unique<IndexedGain>(format.channels); },
    .indexedParameters = 1,
};

const Entry<PassCounter> kPassCounterEntry{
    .name = "support/PassCounter",
    .read = &PassCounter::FramesInPass,
    .checks = {.passes = 2},
};

const Catalogued kClipDelay = Entry<ClipDelay>{.name = "support/ClipDelay"};
const Catalogued kBlockDelay = Entry<BlockDelay>{.name = "support/BlockDelay"};
// Copied from the named entries above, which must stay defined first: objects in one file are
// initialised in order of definition.
const Catalogued kIndexedGain = kIndexedGainEntry;
const Catalogued kPassCounter = kPassCounterEntry;

// Position 1 must map to the upper bound of GetBounds(), 3, so 1, 2 becomes 3, 6. Were the
// parameter not applied, the initial gain of 0.5 would give 0.5, 1.
TEST(DrivingStyles, IndexedParametersTakeTheirBoundsFromTheEffect) {
    const Processor processor = kIndexedGainEntry.Describe();
    const Format format = processor.UsualFormat();
    Player player(processor, format);
    player->SetParameter(0, player->Parameters().at(0).At(1, format));
    player.Record(Signal{{1, 2}, {3, 4}}, 0, 2);
    EXPECT_EQ(player.Recorded(), (Signal{{3, 6}, {9, 12}}));
}

// Each pass should count the 100 selected frames plus the latency of 10, hence 110. The loop plays
// the input once more than there are passes, and the totals must still be exact.
TEST(DrivingStyles, EachPassCoversTheSelectionAndTheLatency) {
    const Processor processor = kPassCounterEntry.Describe();
    Player player(processor, {.totalFrames = 100});
    const Signal input(2, player.FramesToPlay());
    for (int pass = 0; pass < 3; ++pass) player.Play(input, 0, static_cast<int>(input.Frames()));
    EXPECT_EQ(player->Read(), (Readings{110, 110}));
}

}  // namespace
}  // namespace dsp::test
