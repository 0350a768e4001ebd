/*
 * Describes the delay line and the process chain to the test catalogue, using one small delay
 * process both alone and as the links of a chain.
 */
#include <support/catalogue.h>
#include <zerizizerid/framework/delay_line.h>
#include <zerizizerid/framework/dsp_process_chain.h>

#include <algorithm>
#include <deque>
#include <memory>

namespace dsp::test {
namespace {

using utility::DelayLine;

/// A clip process that delays each channel by a millisecond.
class DelayProcess : public DSPProcess {
public:
    void SetIOConfig(int numChannels, float sampleRate) override {
        // Configuring again starts from nothing, so there is one line for each channel, built at
        // the new rate.
        lines_.clear();
        for (int c = 0; c < numChannels; ++c) lines_.emplace_back(sampleRate, 1.0f).SetDelayMillis(1);
    }

    void Start() override {
        for (DelayLine& line : lines_) line.Reset();
    }

    void Process(float** in, float** out, int numChannels, int numFrames) override {
        for (int c = 0; c < numChannels; ++c) {
            // The lines work in place on the output, so the input is copied there first unless
            // both are the same buffer.
            if (in[c] != out[c]) std::copy_n(in[c], numFrames, out[c]);
            lines_[c].ProcessInPlace(numFrames, out[c]);
        }
    }

    int GetLatency() const override {
        // All lines share one delay, so the first speaks for them all; before any are configured,
        // it is 0.
        return lines_.empty() ? 0 : static_cast<int>(lines_.front().GetDelaySamples());
    }

private:
    std::deque<DelayLine> lines_;
};

const Catalogued kDelayLine = Entry<DelayProcess>{.name = "framework/DelayLine"};

const Catalogued kChain = Entry<DSPProcessChain>{
    .name = "framework/DSPProcessChain",
    .make =
        [](const Format&) {
            auto chain = std::make_unique<DSPProcessChain>();
            for (int slot = 0; slot < 3; ++slot)
                chain->Add(slot, {std::make_shared<DelayProcess>(), slot != 1});
            return chain;
        },
};

}  // namespace
}  // namespace dsp::test
