/*
 * Requires Resample to reach a speed of 5 against libsamplerate's SincBest, and also compares it
 * with soxr.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "resample/Resample", .against = "libsamplerate/SincBest", .speedAtLeast = 5},
    {.ours = "resample/Resample", .against = "soxr/VeryHighQuality"},
};

}  // namespace
}  // namespace dsp::bench
