/*
 * Holds one engine with one stream and pushes a whole signal through it until the engine reports
 * the end. Run, RunCalls and FindMarkers share Feed, which cuts the input into equal blocks and
 * tells the engine where it ends, while RunBuffered advances by what the engine says it consumed.
 * Changes registered with At are made between calls in all of them. The loops ask IsFinished
 * first, so a stream that has finished yields nothing when run again as it is.
 */
#pragma once

/// @file
/// A stream of the dezido engine, and the loops in which hosts drive one.

#include <support/samples.h>
#include <zerizizerid/stretch/dezido/dezido_engine.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace dsp::stretch::dezido {

// Designated initialisers must follow the order of declaration, so reordering these members breaks
// setups such as {.lowLatency = true, .segmentMs = 10}.
struct StreamSetup {
    bool vocoder = false;
    bool lowLatency = false;
    int mode = 2;
    float segmentMs = 40;
    int sampleRate = 44100;
    int channels = 1;
};

inline constexpr StreamSetup kTimeDomain{};
inline constexpr StreamSetup kLowLatency{.lowLatency = true};
inline constexpr StreamSetup kVocoder{.vocoder = true};

/// For what does not depend on the quality of the sound.
inline constexpr StreamSetup kCheapVocoder{.vocoder = true, .mode = 12};

inline std::ostream& operator<<(std::ostream& out, const StreamSetup& setup) {
    if (setup.vocoder)
        out << "vocoder in mode " << setup.mode;
    else
        out << (setup.lowLatency ? "low-latency " : "") << "segments of " << setup.segmentMs << " ms";
    return out << " at " << setup.sampleRate << " Hz";
}

class EngineRig {
public:
    static constexpr unsigned kNoEnd = DezidoEngine::kNoEnd;

    explicit EngineRig(const StreamSetup& setup) {
        DezidoEngine::Create(&engine_);
        engine_->CreateProcessingInfo(&info, setup.channels, setup.sampleRate, setup.mode, setup.vocoder,
                                      setup.lowLatency, setup.segmentMs, 256);
    }
    // A copy would destroy the same stream and engine a second time.
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;
    ~EngineRig() {
        // The stream goes first, since destroying it needs the engine.
        engine_->DestroyProcessingInfo(info);
        DezidoEngine::Destroy(engine_);
    }

    DezidoEngine* operator->() const { return engine_; }

    /// Calls `change` before the first call of a run whose input starts at or after `position`.
    void At(std::size_t position, std::function<void()> change) { changes_.push_back({position, change}); }

    /// The whole stream through Process(), with silence after its end.
    test::Signal Run(const test::Signal& input, unsigned blockFrames = 1024) {
        // Twice the estimate, so Run does not depend on the estimate being enough; RunCalls allows
        // no more than the estimate itself.
        const auto room = static_cast<unsigned>(2 * engine_->GetOutputFrameEstimate(info, blockFrames, 8));
        test::Signal block(input.Channels(), room);
        test::Signal output(input.Channels(), 0);
        Feed(input, blockFrames, [&](const float* const* in, unsigned end) {
            unsigned produced = 0;
            EXPECT_TRUE(engine_->Process(info, in, blockFrames, 0, block.Pointers(), room, 0, end, &produced,
                                         0, nullptr));
            output.Append(block.Slice(0, produced));
        });
        return output;
    }

    /// The whole stream through Process(), in the room that the estimate asks for, or in less where
    /// `roomOf(call)` gives less: the output of each call, or none for one that failed.
    std::vector<std::optional<test::Signal>> RunCalls(
        const test::Signal& input, unsigned blockFrames,
        const std::function<unsigned(std::size_t)>& roomOf = {}) {
        const auto room = static_cast<unsigned>(engine_->GetOutputFrameEstimate(info, blockFrames, 8));
        test::Signal block(input.Channels(), room);
        std::vector<std::optional<test::Signal>> outputs;
        Feed(input, blockFrames, [&](const float* const* in, unsigned end) {
            unsigned produced = 0;
            // There is one entry per call, failed or not, so the size of the list is the index of
            // this call. The minimum keeps the room within the block that was allocated.
            const unsigned given = roomOf ? std::min(roomOf(outputs.size()), room) : room;
            if (engine_->Process(info, in, blockFrames, 0, block.Pointers(), given, 0, end, &produced, 0,
                                 nullptr))
                outputs.emplace_back(block.Slice(0, produced));
            else
                outputs.emplace_back();
        });
        return outputs;
    }

    /// The whole stream through ProcessBuffered(), in requests of `requestFrames`.
    test::Signal RunBuffered(test::Signal input, unsigned requestFrames = 4096) {
        const auto frames = static_cast<unsigned>(input.Frames());
        test::Signal block(input.Channels(), requestFrames);
        test::Signal output(input.Channels(), 0);
        for (unsigned start = 0; !engine_->IsFinished(info);) {
            MakeDueChanges(start);
            unsigned consumed = 0;
            unsigned produced = 0;
            // The pointers stay at the start of the input and `start` is the offset into it. What
            // is left is given both as the frames available and as the position of the end, so the
            // end is known from the first call; once all is consumed, both are 0 and the engine
            // only drains.
            const bool filled = engine_->ProcessBuffered(info, input.Pointers(), frames - start, &consumed,
                                                         start, block.Pointers(), requestFrames, &produced, 0,
                                                         frames - start, 0, nullptr);
            // Without this limit a stream that never finishes would loop for ever. Output beyond 8
            // times the input counts as a failure.
            if (!filled || output.Frames() > 8 * input.Frames()) {
                ADD_FAILURE() << "the stream failed or ran past its end";
                break;
            }
            start += consumed;
            output.Append(block.Slice(0, produced));
        }
        return output;
    }

    /// An analysis pass, with `room` records for each call.
    std::vector<TransientMarker> FindMarkers(const test::Signal& input, unsigned blockFrames, unsigned room) {
        std::vector<TransientMarker> found;
        std::vector<TransientMarker> list(room);
        Feed(input, blockFrames, [&](const float* const* in, unsigned end) {
            // Starts at 1 so that the 0 expected below proves that the call wrote it.
            unsigned produced = 1;
            EXPECT_TRUE(
                engine_->Process(info, in, blockFrames, 0, nullptr, 0, 0, end, &produced, room, list.data()));
            EXPECT_EQ(produced, 0u);
            // Records count up to the first end mark, or all of them if the list is full. The list
            // is reused, so a call that finds fewer must write an end mark, or records of the call
            // before would be counted again.
            found.insert(found.end(), list.begin(), std::ranges::find_if(list, &TransientMarker::IsEndMark));
        });
        return found;
    }

    ProcessingInfo* info = nullptr;

private:
    // Returns void because ASSERT_LT needs that. When it fails, only this function is left, and
    // the caller carries on with what it has gathered.
    template <class Call>
    void Feed(const test::Signal& input, unsigned blockFrames, Call call) {
        constexpr std::size_t kLongestFlush = 400000;
        for (std::size_t start = 0; !engine_->IsFinished(info); start += blockFrames) {
            ASSERT_LT(start, input.Frames() + kLongestFlush) << "the stream never finished";
            MakeDueChanges(start);
            // For 2500 frames in blocks of 1024, `left` runs 2500, 1476, 452, then stays 0. The
            // end passed on is kNoEnd twice, then 452, then 0 with blocks of padding until the
            // engine finishes.
            const std::size_t left = input.Frames() - std::min(start, input.Frames());
            test::Signal block = input.Slice(input.Frames() - left, blockFrames);
            block.Resize(blockFrames);
            call(block.Pointers(), left <= blockFrames ? static_cast<unsigned>(left) : kNoEnd);
        }
    }

    // Only the front is examined, so changes must be registered in ascending order of position; a
    // later one in front holds back those behind it. With blocks of 1024, a change at 1500 is made
    // before the call that starts at 2048.
    void MakeDueChanges(std::size_t position) {
        for (; !changes_.empty() && changes_.front().first <= position; changes_.erase(changes_.begin()))
            changes_.front().second();
    }

    DezidoEngine* engine_ = nullptr;
    std::vector<std::pair<std::size_t, std::function<void()>>> changes_;
};

}  // namespace dsp::stretch::dezido
