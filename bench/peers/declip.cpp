// Packages: libavfilter-dev
// Libraries: avfilter avutil

#include <peers/avfilter.h>

namespace dsp::test {
namespace {

const Catalogued kDeclip = AvFilterEntry("libavfilter/adeclip", "adeclip");

}  // namespace
}  // namespace dsp::test
