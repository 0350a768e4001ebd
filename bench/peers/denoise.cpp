// Packages: libavfilter-dev
// Libraries: avfilter avutil

#include <peers/avfilter.h>

namespace dsp::test {
namespace {

const Catalogued kDenoiser = AvFilterEntry("libavfilter/afftdn", "afftdn");

}  // namespace
}  // namespace dsp::test
