#pragma once

#include <zerizizerid/declick/detail/marks.h>
#include <zerizizerid/declick/detail/prediction_model.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace dsp::declick {

/// The window that every user of the engine hands to Process() or Detect().
inline constexpr int kHistoryLength = kMaxOrder;
inline constexpr int kExaminedLength = 3072;
inline constexpr int kLookAheadLength = 1024;
inline constexpr int kWindowLength = kHistoryLength + kExaminedLength + kLookAheadLength;
inline constexpr int kHopSize = 2048;

struct CClickRemoverParams {
    int clickWidth = 16;    ///< In samples. It acts only through Order().
    double threshold = 80;  ///< Ten times the factor by which a click stands above its surroundings.
    std::int16_t repairFrameSize = 32;  ///< See RepairSettings for these three.
    std::int16_t regionExtension = 12;
    bool adaptiveFrameSize = true;

    /// From a host's settings. The width is limited to 0 .. 221, which the largest model can serve.
    static CClickRemoverParams FromSettings(double threshold, int clickWidth);

    /// The order of the model that suits the width.
    int Order() const;
};

struct CClickRemoverState;

/// Finds and repairs the clicks in one block of one channel, whose samples are on the 16-bit scale. Nothing
/// is carried from block to block, so one engine can serve many channels.
///
/// A block is left alone if it is too long, if no model fits it (as with silence), or if Init() has not
/// succeeded. Each entry point returns `length`. Only Init() and a growing list of regions allocate.
class CClickRemover {
public:
    CClickRemover();
    CClickRemover(CClickRemover&&) noexcept;
    CClickRemover& operator=(CClickRemover&&) noexcept;
    ~CClickRemover();

    /// False for an order outside 0 .. kMaxOrder, a negative length, or lack of memory.
    bool Init(const CClickRemoverParams& params, int order, int maxBlockLength, int sampleRate);

    /// Takes effect with the next block; the order stays. Returns true.
    bool SetParameters(const CClickRemoverParams& params);

    /// Finds and repairs, twice over, in the `length` samples that follow kHistoryLength in `buffer`.
    /// kLookAheadLength more are read after them, or 100 more still if `length` is no multiple of 256.
    int Process(float* buffer, int length);

    /// Replaces `regions` by the clicks of a buffer laid out as for Process(), counted from the first sample
    /// after the history. Short ones are widened a little.
    int Detect(const float* buffer, int length, std::vector<Run>* regions);

    /// Repairs `regions`, which lie inside the block; those that touch or overlap count as one. The block
    /// has neither history nor look-ahead, and may exceed the usual limit by the order.
    int Repair(float* block, int length, std::span<const Run> regions);

    /// Whether the last Repair() dealt with one of the regions it was given. It refuses those that are too
    /// long, or too near an end of the block for their length.
    bool WasRepaired(Run region) const;

private:
    bool FindClicksInBlock(const float* block, int length);
    bool RepairClicksInBlock(std::span<float> block);

    CClickRemoverParams params_;
    std::unique_ptr<CClickRemoverState> state_;
};

}  // namespace dsp::declick
