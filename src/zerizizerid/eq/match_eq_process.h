#pragma once

#include <kivcore/export.h>
#include <zerizizerid/fft/overlap_save.h>

namespace dsp::matcheq {

/// Passed by pointer only; nothing is read from it.
class MatchEQParam;

/// The clip process of the match equaliser. It leaves every spectrum unchanged, so its output is its input
/// delayed by 2048 samples.
///
/// Call Resume(), then Process() for each block; see OverlapSave for the rest of the contract.
class ZERIZIZERID_API MatchEQProcess : public OverlapSave {
public:
    /// Does nothing, and reports no latency, until InitAsSingleChannel().
    MatchEQProcess() = default;

    /// For two channels. The pointer may be null.
    explicit MatchEQProcess(const MatchEQParam* param);

    /// Sets up for one channel. Neither argument is used.
    void InitAsSingleChannel(const MatchEQParam* param, int channel);

    MatchEQParam* GetParam() { return nullptr; }
    void SetParamFromMultiChannelParam(MatchEQParam*, int) { ParameterChanged(); }

    void ParameterChanged() override {}
    void Suspend() override { OverlapSave::Suspend(); }
    void Resume() override { OverlapSave::Resume(); }

protected:
    /// Never subtracts: the resynthesised frame replaces the frame.
    void OnAudio(float** frames, int channels, int length, bool subtract) override;
    void OnSpectrum(float**, float**, int, int) override {}
};

}  // namespace dsp::matcheq
