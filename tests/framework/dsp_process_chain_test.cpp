/*
 * Compares a DSPProcessChain with its enabled stages run one after another by hand, then checks
 * how it cuts blocks, which channel counts it accepts, which lifecycle calls it passes on and how
 * slots are replaced. Stage logs its calls and block sizes, and its output depends on both its
 * place in the chain and the samples before, so a wrong order or a lost sample changes the result.
 * MakeChain and the hand-run reference must give a slot the same gain, slot + 2. A fresh Stage
 * starts from silence, so a comparison needs stages that have not yet run.
 */
#include <zerizizerid/framework/dsp_process_chain.h>

#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/signals.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dsp {
namespace {

using test::Signal;

constexpr int kChannels = 2;

/// A one-sample delay with an offset and a gain, so that both order and history show in the output.
class Stage : public DSPProcess {
public:
    explicit Stage(float gain, bool accepts = true) : gain_(gain), accepts_(accepts) {}

    // Logs the call even when it refuses, so that a test can tell a refusal from a call that never
    // came.
    bool SetSelection(long long, long long) override {
        calls += "selection ";
        return accepts_;
    }
    void SetIOConfig(int, float) override { calls += "config "; }
    void Start() override { calls += "start "; }
    void ParameterChanged() override { calls += "changed "; }
    void Done() override { calls += "done"; }
    int GetLatency() const override { return 1; }

    void Process(float** in, float** out, int numChannels, int numFrames) override {
        blocks.push_back(numFrames);
        // With a gain of 2, the inputs 3 and 5 give 1 and 7. The offset makes order matter: gains
        // 2 then 3 turn x into 6x + 4, and 3 then 2 into 6x + 3. The input is read before the
        // output is written, so both may be the same buffer.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numFrames; ++i) out[c][i] = std::exchange(held_[c], in[c][i]) * gain_ + 1;
    }

    std::string calls;
    std::vector<int> blocks;

private:
    float gain_;
    bool accepts_;
    // Has room for kChannels channels, so Process must not be given more.
    float held_[kChannels]{};
};

DSPProcessChain MakeChain(const std::vector<bool>& enabled) {
    DSPProcessChain chain;
    // Adds the highest slot first, so the chain must run by slot number and not in the order of
    // adding.
    for (int slot = static_cast<int>(enabled.size()) - 1; slot >= 0; --slot)
        chain.Add(slot, {std::make_shared<Stage>(static_cast<float>(slot + 2)), enabled[slot]});
    chain.SetIOConfig(kChannels, 48000);
    return chain;
}

Signal RunWhole(DSPProcess& process, const Signal& input) {
    return test::RunInBlocks(
        input, static_cast<int>(input.Frames()),
        [&](float** in, float** out, int frames) { process.Process(in, out, kChannels, frames); });
}

TEST(DSPProcessChain, EqualsItsEnabledSlotsRunInTurn) {
    const Signal input = test::NoiseSignal(kChannels, 20000);
    const std::vector<bool> cases[] = {
        {true}, {false}, {true, true}, {false, false}, {false, true, false}, {true, true, true}};
    for (const auto& enabled : cases) {
        Signal want = input;
        int latency = 0;
        for (std::size_t slot = 0; slot < enabled.size(); ++slot) {
            // A disabled slot passes the signal on unchanged and adds no latency.
            if (!enabled[slot]) continue;
            Stage stage{static_cast<float>(slot + 2)};
            want = RunWhole(stage, want);
            latency += stage.GetLatency();
        }

        DSPProcessChain chain = MakeChain(enabled);
        EXPECT_EQ(chain.GetLatency(), latency);
        EXPECT_TRUE(RunWhole(chain, input) == want);

        // A copy that outlives its source must have work buffers of its own.
        DSPProcessChain copy;
        // The temporary chain is gone after this statement, and it has run no block, so its stages
        // still start from silence.
        copy = MakeChain(enabled);
        // Runs in place, with blocks of one frame over the 8192 at which the chain cuts, of a
        // single frame, and of exactly that limit.
        EXPECT_TRUE(test::RunInPlace(input, {8193, 1, 8192}, [&](float** channels, int frames) {
                        copy.Process(channels, channels, kChannels, frames);
                    }) == want);
    }
}

TEST(DSPProcessChain, CutsBlocksOnlyForTwoSlotsOrMore) {
    const Signal input = test::NoiseSignal(kChannels, 20000);
    const auto stage = std::make_shared<Stage>(1.0f);
    DSPProcessChain chain = MakeChain({});
    // With no slots the chain must not touch the buffers, so null pointers are allowed.
    chain.Process(nullptr, nullptr, kChannels, 20000);
    chain.Add(0, {stage, true});
    RunWhole(chain, input);
    // A disabled slot counts too. With one slot the 20000 frames arrive whole, and with two they
    // arrive as 8192 + 8192 + 3616.
    chain.Add(1, {stage, false});
    RunWhole(chain, input);
    EXPECT_EQ(stage->blocks, (std::vector{20000, 8192, 8192, 3616}));
}

TEST(DSPProcessChain, IgnoresABlockWhoseChannelsItOrItsSlotsWouldReadBeyond) {
    // The chain is set up for two channels. A lone slot still runs when the host brings more, but
    // two slots need exactly the configured count. Fewer channels than configured stop both kinds.
    const struct {
        std::vector<bool> enabled;
        int hostChannels;
        bool runs;
    } cases[] = {{{true}, 1, false},
                 {{true}, 3, true},
                 {{true, true}, 1, false},
                 {{true, true}, 3, false},
                 {{true, true}, kChannels, true}};
    for (const auto& c : cases) {
        const auto stage = std::make_shared<Stage>(1.0f);
        DSPProcessChain chain;
        for (std::size_t slot = 0; slot < c.enabled.size(); ++slot)
            chain.Add(static_cast<int>(slot), {stage, c.enabled[slot]});
        chain.SetIOConfig(kChannels, 48000);
        // Exactly as many pointers as the host has channels, so that a read past them shows under ASan.
        std::vector<std::vector<float>> samples(static_cast<std::size_t>(c.hostChannels),
                                                std::vector(64, 0.5f));
        std::vector<float*> channels;
        for (auto& channel : samples) channels.push_back(channel.data());
        chain.Process(channels.data(), channels.data(), c.hostChannels, 64);
        EXPECT_EQ(!stage->blocks.empty(), c.runs)
            << c.enabled.size() << " slots, " << c.hostChannels << " channels";
    }
}

TEST(DSPProcessChain, LifecycleReachesDisabledSlotsAndThoseAfterARefusal) {
    const auto disabled = std::make_shared<Stage>(1.0f);
    DSPProcessChain chain;
    // Slot numbers may be negative and have gaps. This slot comes first and refuses the selection,
    // yet the one at 4 must still hear of it.
    chain.Add(-1, {std::make_shared<Stage>(1.0f, false), true});
    chain.Add(4, {disabled, false});
    chain.SetIOConfig(kChannels, 48000);
    // Repeats the same configuration, which must not reach the slots again: the log below has a
    // single "config".
    chain.SetIOConfig(kChannels, 48000);
    EXPECT_FALSE(chain.SetSelection(0, 100));
    chain.Start();
    chain.ParameterChanged();
    chain.Done();
    EXPECT_EQ(disabled->calls, "config selection start changed done");
    // Without the slot that refused, the selection is accepted.
    chain.Remove(-1);
    EXPECT_TRUE(chain.SetSelection(0, 100));
}

TEST(DSPProcessChain, AddReplacesASlotAndANullProcessEmptiesIt) {
    const SlotInfo replacement{std::make_shared<Stage>(1.0f), false};
    DSPProcessChain chain = MakeChain({true});
    SlotInfo found;
    chain.Add(0, replacement);
    EXPECT_TRUE(chain.Get(0, found));
    // An entry without a process removes the slot instead of storing it. The failed Get that
    // follows must leave `found` as the earlier one filled it.
    chain.Add(0, {});
    EXPECT_FALSE(chain.Get(0, found));
    EXPECT_TRUE(found == replacement);
}

}  // namespace
}  // namespace dsp
