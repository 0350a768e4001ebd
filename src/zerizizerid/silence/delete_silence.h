#pragma once

#include <kivcore/export.h>
#include <zerizizerid/framework/dsp_process.h>
#include <zerizizerid/silence/silence_param.h>

namespace dsp::nosilence {

/// Carries the record through a process chain and passes the audio unchanged: it is the host that cuts the
/// `toDelete` regions out of the clip. Only a NaN, an infinity or a sample beyond 2^20 in magnitude comes out
/// as 0.
///
/// It accepts any selection and has no latency. Only construction and copying allocate.
class ZERIZIZERID_API DeleteSilence : public DSPProcess {
public:
    /// Copies all of `p`, both lists included.
    explicit DeleteSilence(const SilenceParam* p);

    SilenceParam* GetParam() { return &record_; }

    /// `out` may be `in`.
    void Process(float** in, float** out, int channels, int frames) override;

private:
    SilenceParam record_;
};

}  // namespace dsp::nosilence
