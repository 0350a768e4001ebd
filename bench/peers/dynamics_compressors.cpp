// Packages: libavfilter-dev
// Libraries: avfilter avutil

#include <peers/avfilter.h>

namespace dsp::test {
namespace {

const Catalogued kCompressor = AvFilterEntry(
    "libavfilter/acompressor",
    "acompressor=threshold=0.125:ratio=4:attack=10:release=100:knee=1:link=maximum:detection=peak");

}  // namespace
}  // namespace dsp::test
