#pragma once

#include <kivcore/export.h>
#include <zerizizerid/declick/region_lists.h>

#include <cstdint>
#include <vector>

namespace dsp::noclip {

/// The record that FindClipping, the host and RepairClipping share. The defaults are those of
/// SetDefaultParameter().
struct NOCLIPPING {
    float sampleRate = 0;          ///< In Hz; 44100 by default.
    std::int32_t numChannels = 0;  ///< 2 by default.

    /// The frame of the spectral interpolation; 32 by default. Anything but a power of two from 4 to 256
    /// switches that interpolation off.
    std::int32_t fftLength = 0;

    std::int32_t minRunLength = 0;  ///< The fewest samples on a rail that count as clipping; 3 by default.
    float gainDB = 0;               ///< The repairer's output gain; -12 by default.

    /// Rebuilds runs of more than 3/4 of `fftLength` from their spectra; off by default.
    bool useFFTInterpolation = false;

    float tolerancePercent = 0;  ///< The width of a rail, in percent of the channel's peak; 10 by default.
    bool useHardLimit = false;   ///< Limits the repairer's output to -0.1 dB; on by default.

    /// What the finder measured on each channel. The maximum is never below 0.
    std::vector<float> channelMin;
    std::vector<float> channelMax;
    std::vector<std::int32_t> railCount;

    utils::RegionLists found;
    utils::RegionLists toRepair;

    bool auxFlag = false;  ///< For the host's own use; on by default.

    /// The samples on each side of a rebuilt run over which its spectrum is smoothed; 64 by default, which
    /// is also the most that is used. 16 or less switches the smoothing off.
    std::int32_t fillInMargin = 0;
};

/// Leaves the arrays and lists alone.
ZERIZIZERID_API void SetDefaultParameter(NOCLIPPING* param);

/// Gives the arrays and lists `numChannels` entries. New ones are 0 or empty.
ZERIZIZERID_API void AllocateArrays(NOCLIPPING* param);

/// Leaves the arrays and lists without entries.
ZERIZIZERID_API void FreeArrays(NOCLIPPING* param);

/// Copies everything, except the found regions if `clearFound`. Entries that `src` lacks become 0 or empty.
ZERIZIZERID_API void CopyParameter(const NOCLIPPING* src, NOCLIPPING* dst, bool clearFound);

}  // namespace dsp::noclip
