#include <zerizizerid/dynamics/intra_clip_param.h>

namespace dsp::intraclip {
namespace {

constinit IntraClipParam globalParams;

}  // namespace

IntraClipParam GetGlobalParam() {
    return globalParams;
}

void GetGlobalParam(IntraClipParam& params) {
    params = globalParams;
}

void SetGlobalParam(const IntraClipParam& params) {
    globalParams = params;
}

}  // namespace dsp::intraclip
