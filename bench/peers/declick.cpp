// Packages: libavfilter-dev
// Libraries: avfilter avutil

#include <peers/avfilter.h>

namespace dsp::test {
namespace {

const Catalogued kDeclick = AvFilterEntry("libavfilter/adeclick", "adeclick");

}  // namespace
}  // namespace dsp::test
