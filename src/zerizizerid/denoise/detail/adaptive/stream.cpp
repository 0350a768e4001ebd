/*
 * Runs the channels through overlapping frames, whatever block sizes the caller uses. Process()
 * cuts its input into runs; Store() appends each run to the histories, Emit() plays finished
 * output from the accumulators, and RunFrame() fires when the histories are full. The channels
 * move in lockstep and share one write position, one noise index, the workspace and the gains, so
 * a channel's frame must be finished before the next channel's begins.
 */
#include <zerizizerid/denoise/detail/adaptive/stream.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <utility>

namespace dsp::denoise {
namespace {

constexpr int kNoiseLength = 4096;

/// Added to the input, so that digital silence still has a level in decibels.
FloatBins MakeNoiseTable(dsp::detail::AdditiveRandom& random) {
    constexpr int kSteps = 15000;
    // This is -180 dB against a full scale of 1. Floats just below 1 are about 6e-8 apart, so loud
    // samples absorb it unchanged.
    constexpr float kPeak = 1e-9f;
    FloatBins table(kNoiseLength);
    for (float& value : table)
        value = static_cast<float>(random.Next() % (2 * kSteps) - kSteps) / kSteps * kPeak;
    return table;
}

}  // namespace

AdaptiveStream::Channel::Channel(const AdaptiveSettings& settings, const AdaptiveGeometry& geometry)
    : history(geometry.HistoryLength()),
      accumulator(geometry.fftSize),
      levelDb(geometry.fftSize / 2 + 1),
      previousLevelDb(levelDb.size()),
      engine(std::make_unique<CNoiseRemover>(geometry.fftSize / 2, settings.sampleRate, geometry.hop)) {
    const CNoiseRemoverParams block = settings.EngineBlock();
    engine->SetParameters(&block);
    engine->Init();
}

AdaptiveStream::AdaptiveStream(const AdaptiveSettings& settings, dsp::detail::AdditiveRandom& random)
    : geometry_(settings.Geometry()),
      workspace_(geometry_),
      analysis_(geometry_),
      output_(FrameOutput::Create(geometry_)),
      gains_(geometry_.fftSize / 2 + 1),
      writePosition_(geometry_.startPosition) {
    for (int c = 0; c < settings.channels; ++c) {
        channels_.emplace_back(settings, geometry_);
        // Five channels get three tables, and Store() finds them as channel / 2. Both channels of
        // a pair receive the same noise, so equal inputs stay equal.
        if (c % 2 == 0) noiseTables_.push_back(MakeNoiseTable(random));
    }
}

void AdaptiveStream::SetParameterValue(AdaptiveSettings::EngineField field, float value) {
    for (Channel& channel : channels_) {
        CNoiseRemoverParams block;
        channel.engine->GetParameters(&block);
        block.*field = value;
        channel.engine->SetParameters(&block);
    }
}

// An engine keeps its parameters with the strength folded in, and takes one parameter by unfolding them; so a
// huge strength would leave the threshold rounded away.
void AdaptiveStream::FollowLearning(const AdaptiveSettings& settings) {
    const bool beyond = settings.LearnsBeyondTheTable();
    // Only a crossing of the limit acts; repeated calls on the same side return here.
    if (beyond == std::exchange(learningBeyondTheTable_, beyond)) return;
    if (beyond) {
        // One position stands for all engines, since RunFrame() advances every channel by one
        // frame at a time.
        learningBeyondSince_ = channels_.empty() ? 0 : channels_.front().engine->Position();
        return;
    }
    const CNoiseRemoverParams block = settings.EngineBlock();
    for (Channel& channel : channels_) {
        channel.engine->SetParameters(&block);
        channel.engine->ForgetLearntSince(learningBeyondSince_);
    }
}

void AdaptiveStream::Process(const float* const* in, float* const* out, int frames) {
    const kivaccelerate::DenormalGuard guard;
    for (int done = 0; done < frames;) {
        const int untilFrame = geometry_.HistoryLength() - writePosition_;
        // A run stops at the end of the input, at the next frame or at the end of the noise table,
        // so Store() never has to wrap. With N = 2048 and no linear phase, writing starts at 1024
        // of 2048. A call with 1500 frames stores 1024, runs a frame, steps back by the hop of 512
        // to 1536, then stores the other 476 and ends at 2012.
        const int run = std::min({frames - done, untilFrame, kNoiseLength - noiseIndex_});
        // All channels are read before one is written, as an output may share memory with an
        // input.
        for (std::size_t c = 0; c < channels_.size(); ++c) Store(c, in[c] + done, run);
        for (std::size_t c = 0; c < channels_.size(); ++c) Emit(channels_[c], out[c] + done, run);
        done += run;
        writePosition_ += run;
        noiseIndex_ = (noiseIndex_ + run) % kNoiseLength;
        if (run == untilFrame) RunFrame();
    }
}

// A bad sample is stored as silence: one that overflowed the analysis would hold the deepest reduction for
// good.
void AdaptiveStream::Store(std::size_t channel, const float* in, int frames) {
    float* history = channels_[channel].history.data() + writePosition_;
    const float* ordinary = dsp::detail::AdmitIntoOutput({in, static_cast<std::size_t>(frames)}, history);
    vec::Add(frames, ordinary, noiseTables_[channel / 2].data() + noiseIndex_, history);
}

void AdaptiveStream::Emit(const Channel& channel, float* out, int frames) const {
    // Negative only near the start of the stream. With N = 2048 and no linear phase it begins at
    // 1024 - 1536 = -512, so the first 512 samples are silence; after the first frame it is 0.
    const int readPosition = writePosition_ - geometry_.outputDelay;
    const int silent = std::clamp(-readPosition, 0, frames);
    std::fill_n(out, silent, 0.0f);
    std::copy_n(channel.accumulator.data() + std::max(readPosition, 0), frames - silent, out + silent);
}

void AdaptiveStream::RunFrame() {
    for (Channel& channel : channels_) {
        // Drops a hop that has already been played and lines the accumulator up with the history,
        // so that the new frame adds onto the overlapping tails of earlier ones. The history moves
        // only after Convolve(), which reads all of it.
        channel.accumulator.ShiftLeft(geometry_.hop);
        Convolve(channel);
        channel.history.ShiftLeft(geometry_.hop);
    }
    writePosition_ -= geometry_.hop;
    // Cleared after the loop, so that every channel's first frame counts as a first frame.
    firstFrame_ = false;
}

// The gain that is measured on bin k + 1 is applied to bin k. That is part of how this effect sounds.
void AdaptiveStream::Convolve(Channel& channel) {
    analysis_.Analyze(workspace_, channel.history.data(), channel.levelDb);
    // The first frame has no predecessor, so it serves as its own reference.
    const Bins& referenceDb = firstFrame_ ? channel.levelDb : channel.previousLevelDb;
    channel.engine->Process(analysis_.Magnitudes().data(), channel.levelDb.data(), gains_.data(),
                            referenceDb.data());
    // Keeps these levels as the next frame's reference without a copy. The older buffer becomes
    // levelDb, which the next Analyze() overwrites.
    std::swap(channel.levelDb, channel.previousLevelDb);
    output_->Add(workspace_, channel.history.data(), gains_.data(), channel.accumulator.data());
}

}  // namespace dsp::denoise
