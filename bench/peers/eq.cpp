// Packages: libavfilter-dev
// Libraries: avfilter avutil

#include <peers/avfilter.h>

namespace dsp::test {
namespace {

// Six bells in series, in turn cutting and boosting by 2 dB. The literals join into one string, so
// each but the last ends in a comma.
const Catalogued kSixBells = AvFilterEntry("libavfilter/equalizer",
                                           "equalizer=f=30:w=0.7:g=-2,equalizer=f=180:w=0.3:g=2,"
                                           "equalizer=f=520:w=0.3:g=-2,equalizer=f=1870:w=0.3:g=2,"
                                           "equalizer=f=7400:w=0.3:g=-2,equalizer=f=10000:w=0.7:g=2");

}  // namespace
}  // namespace dsp::test
