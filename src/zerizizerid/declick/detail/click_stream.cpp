/*
 * Collects input in a window while it plays out the samples that the last repaired window made
 * ready, so input and output advance in step. When the window is full, the engine repairs it on
 * its own scale, one hop becomes ready, and the tail moves to the front as the start of the next
 * window.
 */
#include <kivaccelerate/utility.h>
#include <zerizizerid/declick/detail/click_stream.h>
#include <zerizizerid/declick/detail/engine_scale.h>

#include <algorithm>

namespace dsp::declick {
namespace {

namespace vec = kivaccelerate::utility;

// Sets the latency: the first input sample lands at 1024 and so at 1024 - 130 = 894 in the first
// hop, which is ready after 4226 - 1024 = 3202 samples; together that makes 4096.
constexpr int kLeadingSilence = 1024;
constexpr int kCarriedLength = kWindowLength - kHopSize;

static_assert(ClickStream::kLatency == kWindowLength - kHistoryLength);

}  // namespace

ClickStream::ClickStream()
    : window_(kWindowLength), scaled_(kWindowLength), ready_(kHopSize), filled_(kLeadingSilence) {}

void ClickStream::Process(CClickRemover& engine, const float* in, float* out, int numFrames) {
    for (int done = 0; done < numFrames;) {
        const bool priming = filled_ < kCarriedLength;
        const int frames = std::min(numFrames - done, (priming ? kCarriedLength : kWindowLength) - filled_);
        if (priming)
            vec::Zero(frames, out + done);
        else
            vec::Copy(frames, &ready_[filled_ - kCarriedLength], out + done);
        vec::CopyOrdinary(frames, in + done, &window_[filled_]);  // Bad samples come in as silence.
        done += frames;
        filled_ += frames;
        if (filled_ == kWindowLength) RepairWindow(engine);
    }
}

// What was repaired beyond the hop is carried over as it is now, and examined again in the next window.
void ClickStream::RepairWindow(CClickRemover& engine) {
    constexpr int kCarriedRepaired = kCarriedLength - kLookAheadLength;
    vec::MulConstant(kWindowLength, window_.data(), scaled_.data(), kToEngineScale);
    engine.Process(scaled_.data(), kExaminedLength);
    vec::MulConstant(kHopSize, &scaled_[kHistoryLength], ready_.data(), kFromEngineScale);
    vec::MulConstant(kCarriedRepaired, &scaled_[kHopSize], window_.data(), kFromEngineScale);
    // The engine only reads the look-ahead, so it is taken from the unscaled window.
    vec::Move(kLookAheadLength, &window_[kHopSize + kCarriedRepaired], &window_[kCarriedRepaired]);
    filled_ = kCarriedLength;
}

}  // namespace dsp::declick
