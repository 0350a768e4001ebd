#pragma once

/// @file
/// The delay lines of the studio reverb. They borrow their memory, so that one allocation serves them all.
/// A bank is ready after Init(), AssignLines() and the setting of its gains.

#include <zerizizerid/reverb/detail/line_runs.h>

#include <cstdint>
#include <span>
#include <vector>

namespace dsp {

/// A feedback comb with a one-pole low-pass in its loop.
struct StudioVerbComb {
    std::int32_t length = 0;
    std::int32_t position = 0;
    float* line = nullptr;
    float feedback = 0;
    float dampingState = 0;
    float damping = 0;
    float dampingComplement = 0;

    /// Processes the sample `ahead` places after the position, which it neither moves nor wraps.
    float ProcessAhead(std::size_t ahead, float input) {
        float& slot = line[position + ahead];
        const float delayed = slot;
        dampingState = dampingComplement * delayed + damping * dampingState;
        slot = input + dampingState * feedback;
        return delayed;
    }

    float Process(float input) {
        const float output = ProcessAhead(0, input);
        position = detail::Advanced(position, 1, length);
        return output;
    }
};

/// A diffuser. The gain applies to the new input and not to the stored sum, so its response is not flat.
struct StudioVerbAllPass {
    std::int32_t length = 0;
    std::int32_t position = 0;
    float* line = nullptr;
    float gain = 0;

    void Process(std::span<float> samples);

    float Process(float input) {
        Process({&input, 1});
        return input;
    }
};

/// What the two banks share: records whose lines lie end to end.
template <class Record>
class StudioVerbBank {
public:
    int GetTotalLength() const {
        int total = 0;
        for (const Record& record : records_) total += record.length;
        return total;
    }

    /// `memory` holds GetTotalLength() samples.
    void AssignLines(float* memory) {
        for (Record& record : records_) {
            record.line = memory;
            memory += record.length;
        }
    }

protected:
    void InitRecords(std::span<const float> timesMs, int count, int channel, float scaleSetting,
                     double sampleRate);

    std::vector<Record> records_;
};

class StudioVerbCombBank : public StudioVerbBank<StudioVerbComb> {
public:
    static constexpr int kMaxCount = 8;

    /// `scaleSetting` runs from 0 (a third of the full lengths) to 100. Odd channels are slightly longer.
    void Init(int count, int channel, float scaleSetting, double sampleRate);
    void SetParams(float feedback, float damping, float dampingComplement);

    /// Feeds every comb with the input and gives the sum of their outputs.
    float Process(float input);
    void Process(std::span<float> samples);
};

class StudioVerbAllPassBank : public StudioVerbBank<StudioVerbAllPass> {
public:
    static constexpr int kMaxCount = 4;

    /// As for the combs.
    void Init(int count, int channel, float scaleSetting, double sampleRate);
    void SetGain(float gain);

    /// Runs the signal through the stages in turn. The tap is a quarter of the sum of their inputs.
    void Process(float& io, float& tap) { Process({&io, 1}, &tap); }
    void Process(std::span<float> samples, float* taps);
};

}  // namespace dsp
