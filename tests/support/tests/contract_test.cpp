#include <support/contract.h>

#include <kivaccelerate/denormal_guard.h>
#include <support/catalogue.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace dsp::test {
namespace {

enum class Fault {
    kNone,
    kMisreportsLatency,
    kForgetsBetweenBlocks,
    kReadsInputAfterWriting,
    kResetKeepsHistory,
    kAllocatesScratch,
    kDividesByZeroAtABound,
    kFailsAtLowRates,
    kKeepsSubnormals,
    kLeavesFlushingOn,
    kLeavesFlushingOff,
    kRingsForEver,
    kSharesState,
    kStopsAtItsMaximum,
    kClearsWhenItGrows,
    kKeepsABadSample,
    kPassesABadSampleOn,
    kDimsAfterABadSample,
    kSlipsAfterABadSample,
    kAdmitsTheFirstChannelOnly,
    kMissesTheLastFrame,
    kOffsetsBeforeTheGuard,
    kClampsABadSample,
    kPassesAHugeSample,
    kGlidesToAnyGain,
    kMutesBelowItsRange,
    kFallsBackForGood,
    kGlidesWithinItsRange,  ///< No fault: what a glide leaves behind is memory of a setting.
};

/// Keeps a smoother's state out of the subnormals, where the fault puts it before the guard.
constexpr float kAntiDenormalOffset = 1e-10f;

/// After a bad sample, a slip lags the smoother's output by this much more.
constexpr int kSlipFrames = 100;

/// A short delay into a one-pole smoother, with one planted fault.
class Smoother {
public:
    Smoother(const Format& format, Fault fault) : fault_(fault), format_(format), states_(format.channels) {}

    void Process(float** in, float** out, int frames) {
        if (Has(Fault::kLeavesFlushingOn)) _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
        if (Has(Fault::kLeavesFlushingOff)) _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_OFF);
        if (Has(Fault::kForgetsBetweenBlocks)) Reset();
        if (Has(Fault::kAllocatesScratch)) scratch_ = std::vector<float>(frames);
        if (Has(Fault::kStopsAtItsMaximum)) frames = std::min(frames, format_.maxFrames);
        if (Has(Fault::kClearsWhenItGrows) && frames > format_.maxFrames) {
            format_.maxFrames = frames;
            Reset();
        }

        std::optional<kivaccelerate::DenormalGuard> guard;
        if (!Has(Fault::kKeepsSubnormals)) guard.emplace();
        for (int c = 0; c < format_.channels; ++c) ProcessChannel(states_[c], in[c], out[c], frames);
    }

    void Reset() {
        if (Has(Fault::kResetKeepsHistory)) return;
        std::ranges::fill(states_, State{});
        slipped_ = false;
        muted_ = false;
    }

    int GetLatency() const { return Has(Fault::kMisreportsLatency) ? 2 : 1; }

    void SetGain(float gain) {
        if (Has(Fault::kGlidesWithinItsRange) && !std::isfinite(gain)) return;
        if (Has(Fault::kMutesBelowItsRange) && gain < kLowestGain) muted_ = true;
        gain_ = Has(Fault::kDividesByZeroAtABound) ? 1 / gain : gain;
        if (Has(Fault::kGlidesWithinItsRange)) gain_ = std::clamp(gain_, kLowestGain, kHighestGain);
    }

    /// A rate that it cannot run leaves it passing its input through.
    void SetRate(int rate) {
        if (rate < 8000 || rate > 192000) {
            passesThrough_ = true;
            return;
        }
        if (!Has(Fault::kFallsBackForGood)) passesThrough_ = false;
        format_.sampleRate = rate;
    }

    static constexpr float kLowestGain = 0;
    static constexpr float kHighestGain = 2;

private:
    struct State {
        float delayed = 0;
        float smoothed = 0;
        float held = 0;
        float gain = 1;
        float glidingGain = 1;
        std::array<float, kSlipFrames> slip{};
        std::size_t slipAt = 0;
    };

    bool Has(Fault fault) const { return fault_ == fault; }

    /// What the guard makes of the sample at `i`.
    float Taken(const State& state, const float* in, int i, int frames) const {
        const float sample = in[i];
        const bool bad = !(std::abs(sample) <= kOrdinaryLimit);
        if (Has(Fault::kKeepsABadSample) ||
            (Has(Fault::kAdmitsTheFirstChannelOnly) && &state != &states_[0]) ||
            (Has(Fault::kMissesTheLastFrame) && i == frames - 1))
            return sample;
        if (Has(Fault::kOffsetsBeforeTheGuard)) return Admitted(sample + kAntiDenormalOffset);
        if (Has(Fault::kClampsABadSample)) return bad ? std::copysign(1.0f, sample) : sample;
        if (Has(Fault::kPassesAHugeSample)) return std::isfinite(sample) ? sample : 0;
        return Admitted(sample);
    }

    void ProcessChannel(State& state, const float* in, float* out, int frames) {
        const float feedback = Has(Fault::kFailsAtLowRates) && format_.sampleRate < 16000 ? 2.0f : 0.25f;
        for (int i = 0; i < frames; ++i) {
            const float sample = Taken(state, in, i, frames);
            if (sample != in[i]) {
                if (Has(Fault::kDimsAfterABadSample)) state.gain = 0.5f;
                if (Has(Fault::kSlipsAfterABadSample)) slipped_ = true;
            }
            state.smoothed = state.delayed + feedback * state.smoothed;
            if (Has(Fault::kRingsForEver)) state.held = std::max(state.held, std::abs(state.smoothed));
            out[i] = Gain(state) * state.gain * (state.held > 0 && sample == 0 ? state.held : Slipped(state));
            if (passesThrough_) out[i] = in[i];
            if (Has(Fault::kPassesABadSampleOn) && sample != in[i]) out[i] = in[i];
            state.delayed = Has(Fault::kReadsInputAfterWriting) ? Admitted(in[i]) : sample;
        }
    }

    /// A glide takes about half a second at 44.1 kHz, and so it has not ended a second after it began.
    float Gain(State& state) const {
        constexpr float kGlideStep = 5e-5f;
        if (muted_) return 0;
        if (!Has(Fault::kGlidesToAnyGain) && !Has(Fault::kGlidesWithinItsRange)) return gain_;
        state.glidingGain += kGlideStep * (gain_ - state.glidingGain);
        return state.glidingGain;
    }

    /// A slip delays every channel alike, as a time or pitch engine would.
    float Slipped(State& state) const {
        const float slipped = std::exchange(state.slip[state.slipAt], state.smoothed);
        state.slipAt = (state.slipAt + 1) % kSlipFrames;
        return slipped_ ? slipped : state.smoothed;
    }

    Fault fault_;
    Format format_;
    std::vector<State> states_;
    std::vector<float> scratch_;
    float gain_ = 1;
    bool slipped_ = false;
    bool muted_ = false;
    bool passesThrough_ = false;
};

/// Stands for a file-level variable: it is set up with each instance, and every instance writes it.
float sharedLevel = 0;

Processor SmootherWith(Fault fault) {
    Entry<Smoother> entry{
        .name = "support/Smoother",
        .make = [=](const Format& format) { return std::make_unique<Smoother>(format, fault); },
        .parameters = {{"gain", 0, 2, &Smoother::SetGain}},
    };
    if (fault == Fault::kFallsBackForGood)
        entry.prepare = [](Smoother& smoother, const Format& format) { smoother.SetRate(format.sampleRate); };
    if (fault == Fault::kSharesState) {
        entry.prepare = [](Smoother&, const Format&) { sharedLevel = 0; };
        entry.reset = nullptr;
        entry.process = [](Smoother& smoother, Block& block) {
            smoother.Process(block.in, block.out, block.frames);
            if (block.channels == 0) return;
            for (int i = 0; i < block.frames; ++i) std::swap(block.out[block.channels - 1][i], sharedLevel);
        };
    }
    return entry.Describe();
}

std::set<Promise> BrokenPromises(const Processor& processor) {
    std::set<Promise> broken;
    for (const ContractTest& test : ContractTests())
        if (Owes(processor, test) && test.run(processor)) broken.insert(test.promise);
    return broken;
}

TEST(Contract, EachFaultBreaksItsOwnPromiseAndNoOther) {
    // A block beyond the maximum is one more split, and so are blocks of 1 beyond a maximum of 0.
    const std::set kSplits = {Promise::kAnySplit, Promise::kLongBlock, Promise::kZeroMaximum};
    const std::pair<Fault, std::set<Promise>> cases[] = {
        {Fault::kMisreportsLatency, {Promise::kLatency}},
        {Fault::kForgetsBetweenBlocks, kSplits},
        {Fault::kReadsInputAfterWriting, {Promise::kInPlace}},
        {Fault::kResetKeepsHistory, {Promise::kReset}},
        {Fault::kAllocatesScratch, {Promise::kNoAllocation}},
        {Fault::kDividesByZeroAtABound, {Promise::kFiniteOutput}},
        {Fault::kFailsAtLowRates, {Promise::kFiniteOutput, Promise::kOddFormat}},
        {Fault::kFallsBackForGood, {Promise::kOddFormat}},
        {Fault::kKeepsSubnormals, {Promise::kCleanTail}},
        {Fault::kLeavesFlushingOn, {Promise::kCleanTail}},
        {Fault::kLeavesFlushingOff, {Promise::kCleanTail}},
        {Fault::kRingsForEver, {Promise::kCleanTail}},
        // The bad-sample promise, too, plays two instances side by side.
        {Fault::kSharesState, {Promise::kIndependence, Promise::kBadSampleAsZero}},
        {Fault::kStopsAtItsMaximum, {Promise::kLongBlock, Promise::kZeroMaximum}},
        {Fault::kClearsWhenItGrows, {Promise::kLongBlock}},
    };
    for (const auto& [fault, promises] : cases) {
        const unsigned mode = _mm_getcsr();
        EXPECT_EQ(BrokenPromises(SmootherWith(fault)), promises) << "fault " << static_cast<int>(fault);
        _mm_setcsr(mode);
    }
}

TEST(Contract, AProcessorWhoseSplitMattersMustStillWriteEveryBlock) {
    Processor processor = SmootherWith(Fault::kStopsAtItsMaximum);
    processor.waived = {{Promise::kAnySplit, "smooths each block on its own"}};
    EXPECT_EQ(BrokenPromises(processor), (std::set{Promise::kLongBlock, Promise::kZeroMaximum}));
}

// Non-finite output, at the bad sample or after it, a lasting change of level or shift in time, a guard that
// sees only the first channel or passes over the last frame of a block, a bad sample that becomes 0 where
// silence would have had an offset, a clamp to full scale, and a huge but finite sample taken as loud.
TEST(Contract, EachTraceOfABadSampleBreaksItsPromiseAndNoOther) {
    for (const Fault fault :
         {Fault::kKeepsABadSample, Fault::kPassesABadSampleOn, Fault::kDimsAfterABadSample,
          Fault::kSlipsAfterABadSample, Fault::kAdmitsTheFirstChannelOnly, Fault::kMissesTheLastFrame,
          Fault::kOffsetsBeforeTheGuard, Fault::kClampsABadSample, Fault::kPassesAHugeSample})
        EXPECT_EQ(BrokenPromises(SmootherWith(fault)), std::set{Promise::kBadSampleAsZero})
            << "fault " << static_cast<int>(fault);
}

// A gain that glides to NaN or to 1e30 and is slow to come back, and a mute that outlasts its setting. A
// glide of its own to the ends of the range, which lasts past the second that is compared, is memory: no
// fault.
TEST(Contract, EachTraceOfABadSettingBreaksItsPromiseAndNoOther) {
    for (const Fault fault : {Fault::kGlidesToAnyGain, Fault::kMutesBelowItsRange})
        EXPECT_EQ(BrokenPromises(SmootherWith(fault)), std::set{Promise::kBadSetting})
            << "fault " << static_cast<int>(fault);
    EXPECT_TRUE(BrokenPromises(SmootherWith(Fault::kGlidesWithinItsRange)).empty());
}

/// Takes any finite gain. One below 0 mutes it, for a tenth of a second once the gain is back, or for good.
struct Muter {
    static constexpr int kMutedFrames = 4410;

    explicit Muter(bool mutesForGood) : forGood(mutesForGood) {}

    void Process(Block& block) {
        for (int i = 0; i < block.frames; ++i) {
            const bool muted = mutedFrames > 0;
            if (muted && gain >= 0 && !forGood) --mutedFrames;
            for (int c = 0; c < block.channels; ++c) block.out[c][i] = muted ? 0 : gain * block.in[c][i];
        }
    }
    void SetGain(float value) {
        if (!std::isfinite(value)) return;
        gain = value;
        if (value < 0) mutedFrames = kMutedFrames;
    }

    bool forGood;
    float gain = 1;
    int mutedFrames = 0;
};

// What a value beyond the range leaves is a fault, unless the entry names a value that leaves as much: an end
// of a wider range at which the processor clamps, which is as legal as the ends of the range, or a value that
// it takes as it is, where what is left dies away within the second.
TEST(Contract, OnlyAValueThatItTakesMakesWhatIsLeftMemory) {
    const struct {
        bool forGood;
        std::vector<double> clampedAt, alsoTakes;
        bool recovers;
    } cases[] = {
        {false, {}, {}, false}, {false, {}, {-1}, true}, {true, {}, {-1}, false}, {true, {-1}, {}, true}};
    for (const auto& c : cases) {
        const Entry<Muter> entry{
            .name = "support/Muter",
            .make = [&](const Format&) { return std::make_unique<Muter>(c.forGood); },
            .parameters = {{"gain", 0, 2, &Muter::SetGain, Scale::kLinear, c.clampedAt, c.alsoTakes}},
            .limits = {.channels = {1}},
        };
        const ContractTest& test =
            *std::ranges::find(ContractTests(), Promise::kBadSetting, &ContractTest::promise);
        EXPECT_EQ(!test.run(entry.Describe()), c.recovers)
            << (c.forGood ? "for good" : "for a while") << ", " << c.clampedAt.size() << " clamped at, "
            << c.alsoTakes.size() << " also taken";
    }
}

/// Keeps every value that its host sends it.
struct Counter {
    void Process(Block& block) {
        for (int c = 0; c < block.channels; ++c) std::copy_n(block.in[c], block.frames, block.out[c]);
    }
    void SetCount(unsigned count) { counts.insert(count); }

    static inline std::set<unsigned> counts;
};

// A host sends an integer parameter integers, through a signed one: -1 reaches an unsigned setter as its
// largest value, and no NaN or infinity is ever converted to an integer.
TEST(Contract, AWholeParameterIsSentIntegersPastItsRange) {
    const Entry<Counter> entry{
        .name = "support/Counter",
        .parameters = {{"count", 0, 3, Whole(&Counter::SetCount), Scale::kWhole}},
        .limits = {.channels = {1}},
    };
    Counter::counts.clear();
    std::vector<std::string> tried;
    TryBadSettings(entry.Describe(), 0, [&](const Trial& trial) { tried.push_back(trial.what); });
    EXPECT_EQ(tried, (std::vector<std::string>{"count = -2147483648", "count = 2147483647", "count = -1",
                                               "count = 4"}));
    EXPECT_EQ(Counter::counts, (std::set<unsigned>{2, 4, 0x7fffffff, 0x80000000, 0xffffffff}));
}

TEST(Contract, OnlyAWaiverWithAReasonLiftsAPromise) {
    Processor processor = SmootherWith(Fault::kAllocatesScratch);
    processor.waived = {{Promise::kNoAllocation, ""}};
    EXPECT_EQ(BrokenPromises(processor), std::set{Promise::kNoAllocation});
    processor.waived = {{Promise::kNoAllocation, "sizes its scratch for each block"}};
    EXPECT_TRUE(BrokenPromises(processor).empty());
}

TEST(Contract, SilentOrUnwrittenOutputProvesNothing) {
    struct Idle {};
    const Entry<Idle> unwritten{.name = "unwritten", .process = [](Idle&, Block&) {}};
    const Entry<Idle> silent{
        .name = "silent",
        .process =
            [](Idle&, Block& block) {
                for (int c = 0; c < block.channels; ++c) std::fill_n(block.out[c], block.frames, 0.0f);
            },
        .limits = {.channels = {1}},
    };
    EXPECT_TRUE(BrokenPromises(unwritten.Describe()).contains(Promise::kFiniteOutput));
    EXPECT_TRUE(BrokenPromises(silent.Describe()).contains(Promise::kAnySplit));
}

/// Sums all its channels, or the first frame of each block if it is lazy, taking each sample as `admit` does.
struct Adder {
    void Process(Block& block) {
        for (int c = 0; c < block.channels; ++c)
            for (int i = 0; i < (lazy ? 1 : block.frames); ++i) sum += admit(block.in[c][i]);
    }
    void Reset() { sum = 0; }

    double sum = 0;
    bool lazy = false;
    float (*admit)(float) = Admitted;
};

Entry<Adder> AdderEntry() {
    return {
        .name = "support/Adder",
        .kind = Kind::kAnalyzer,
        .read = [](Adder& adder) { return Readings{adder.sum}; },
    };
}

TEST(Contract, AnAnalyzerIsJudgedByItsReadings) {
    Entry<Adder> entry = AdderEntry();
    entry.prepare = [](Adder& adder, const Format&) { adder.lazy = true; };
    EXPECT_EQ(BrokenPromises(entry.Describe()),
              (std::set{Promise::kAnySplit, Promise::kLongBlock, Promise::kZeroMaximum}));
    // A reading that is finite but off after a huge sample is as wrong as a NaN one.
    entry.prepare = [](Adder& adder, const Format&) {
        adder.admit = [](float sample) { return std::isfinite(sample) ? sample : 0.0f; };
    };
    EXPECT_EQ(BrokenPromises(entry.Describe()), std::set{Promise::kBadSampleAsZero});
}

/// Doubles the rate by putting a zero before each sample.
struct ZeroStuffer {
    void Process(Block& block) {
        for (int c = 0; c < block.channels; ++c)
            for (int i = 0; i < 2 * block.frames; ++i)
                block.out[c][i] = i % 2 == 0 ? 0 : Admitted(block.in[c][i / 2]);
        block.produced = 2 * block.frames;
    }
};

Entry<ZeroStuffer> ZeroStufferEntry(int reportedLatency) {
    return {
        .name = "support/ZeroStuffer",
        .kind = Kind::kRateChanger,
        .latency = [=](ZeroStuffer&) { return reportedLatency; },
        .output = {.framesPerInput = 2},
    };
}

TEST(Contract, TheLatencyOfARateChangerCountsOutputFrames) {
    EXPECT_EQ(BrokenPromises(ZeroStufferEntry(0).Describe()), std::set{Promise::kLatency});
}

// Without their faults, they all go through the contract tests as any family's processors do.
const Catalogued kSmoother = SmootherWith(Fault::kNone);
const Catalogued kAdder = AdderEntry();
const Catalogued kZeroStuffer = ZeroStufferEntry(1);

}  // namespace
}  // namespace dsp::test
