/*
 * Streams a selection through one sliding window per channel and lists the runs that the detector
 * reports. Analyze() fills the windows, and each time they are full it calls Detect() and then
 * slides them by a hop. Sample i of a window is frame windowStart_ + i of the selection, so
 * filled_ and windowStart_ have to change together. Done() sorts the lists at the end.
 */
#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/declick/detail/clip_engine.h>
#include <zerizizerid/declick/detail/engine_scale.h>
#include <zerizizerid/declick/find_clicks.h>

#include <algorithm>

namespace dsp::noclick {
namespace {

namespace vec = kivaccelerate::utility;
using declick::kExaminedLength;
using declick::kHistoryLength;
using declick::kHopSize;
using declick::kWindowLength;

constexpr int kLeadingSilence = 1024;
constexpr int kLatency = 4096;

}  // namespace

FindClicks::FindClicks(const NOCLICK* param)
    : DSPMultiPassAnalyzer(1),
      engine_(std::make_unique<declick::ClipEngine>(*param, kExaminedLength)),
      scaled_(kWindowLength) {
    CopyParameter(param, &param_, true);
    // CopyParameter() has just given `found` one list per channel, so this makes one window per
    // channel and has to follow it.
    windows_.assign(param_.found.size(), kivaccelerate::AlignedVector<float>(kWindowLength));
}

FindClicks::~FindClicks() = default;

int FindClicks::GetDesiredBlockSize() const {
    return kHopSize;
}

int FindClicks::GetLatency(int /*pass*/) const {
    return kLatency;
}

void FindClicks::Start(float* result) {
    // Clearing the lead-in is enough, as Detect() runs only on full windows and the rest is
    // overwritten by then. The negative start puts the selection's first frame right after the
    // silence.
    for (auto& window : windows_) vec::Zero(kLeadingSilence, window.data());
    filled_ = kLeadingSilence;
    windowStart_ = -kLeadingSilence;
    DSPMultiPassAnalyzer::Start(result);
}

long long FindClicks::Analyze(int /*pass*/, float** buffers, int /*numChannels*/, int numFrames) {
    const kivaccelerate::DenormalGuard guard;
    // One block may fill several windows or only part of one. Sliding frees a hop of space, so
    // each round takes in at least one frame.
    for (int done = 0; done < numFrames;) {
        const int frames = std::min(numFrames - done, kWindowLength - filled_);
        // Bad samples come in as silence.
        for (std::size_t c = 0; c < windows_.size(); ++c)
            vec::CopyOrdinary(frames, buffers[c] + done, &windows_[c][filled_]);
        done += frames;
        filled_ += frames;
        if (filled_ < kWindowLength) break;
        Detect(kHistoryLength, kExaminedLength);
        SlideWindows();
    }
    return numFrames;
}

void FindClicks::Done() {
    // Overlapping stretches can leave entries out of order. MarkMatch() searches with the same
    // comparison and relies on this sorting.
    for (auto& list : param_.found) std::ranges::stable_sort(list, utils::CompareLowerBound);
    DSPMultiPassAnalyzer::Done();
}

void FindClicks::Detect(int offset, int length) {
    for (std::size_t c = 0; c < windows_.size(); ++c) {
        // The look-ahead stays unscaled, so to the periodicity check the audio all but ends with the block.
        scaled_ = windows_[c];
        vec::MulConstant_InPlace(offset + length, scaled_.data(), declick::kToEngineScale);
        engine_->remover.Detect(scaled_.data(), length, &engine_->runs);

        for (const declick::Run run : engine_->runs) {
            const long long start = windowStart_ + offset + run.start;
            // For a selection of 1000 frames, a run of 4 is listed at 996 but not at 997.
            // Positions are stored relative to the recording: with a selection that begins at
            // 5000, a run at 300 becomes 5300.
            if (start > 0 && start + run.Length() <= GetSelectionLength())
                param_.found[c].push_back(
                    {GetSelectionStart() + start, static_cast<std::uint32_t>(run.Length())});
        }
    }
}

void FindClicks::SlideWindows() {
    // The count is lowered first because it is then the number of samples that Move() has to keep.
    filled_ -= kHopSize;
    windowStart_ += kHopSize;
    for (auto& window : windows_) vec::Move(filled_, &window[kHopSize], window.data());
}

}  // namespace dsp::noclick
