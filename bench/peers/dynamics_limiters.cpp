// Packages: libavfilter-dev
// Libraries: avfilter avutil

#include <peers/avfilter.h>

namespace dsp::test {
namespace {

const Catalogued kLimiter = AvFilterEntry("libavfilter/alimiter", "alimiter=limit=0.25");

}  // namespace
}  // namespace dsp::test
