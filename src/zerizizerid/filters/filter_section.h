#pragma once

#include <cstdint>

#include <kivcore/export.h>
#include <zerizizerid/filters/section_coefficients.h>

namespace dsp {

template <typename T>
class FilterSectionT;

namespace detail {
/// processInplace(), processOneSample() and dprocessOneSample() for the library's processors that run the
/// section as a stage of their own: their signal, admitted already, is filtered as it is, however loud.
template <typename T>
void ProcessAdmitted(FilterSectionT<T>& section, float* samples, int count);
template <typename T>
float ProcessSampleAdmitted(FilterSectionT<T>& section, float x);
template <typename T>
double ProcessSampleAdmitted(FilterSectionT<T>& section, double x);
}  // namespace detail

/// A first- or second-order filter for one channel that glides from one setting to the next.
///
/// Make one of the kinds of filter_section_kinds.h, optionally call setSmoothingTime() and
/// setStateVariable(), then Setup(), then process. SetupCoefficients() changes the setting without a click. A
/// new section is disabled, and a disabled section passes its input unchanged.
///
/// No latency, and nothing allocates. One thread at a time.
class ZERIZIZERID_API FilterSection {
public:
    virtual ~FilterSection() = default;

    /// Forgets the history.
    virtual void ClearState() = 0;

    /// Fades a disabled section in, from pass-through to its target.
    virtual void enable() { enabled_ = true; }

    /// Bypasses at once.
    virtual void disable() { enabled_ = false; }

    /// Switches either way at once, and keeps the coefficients as they are.
    virtual void setEnable(bool on) { enabled_ = on; }
    virtual bool isEnabled() const { return enabled_; }

    /// Filter one sample. The result has single precision even in a double section, whose direct forms also
    /// feed that rounded value back. Flushing denormals is left to the caller. In every call, one sample or a
    /// block, an enabled section takes a NaN, an infinity or a sample beyond 2^20 in magnitude as 0, exactly:
    /// the result, the history and the glide are those of a 0 in its place. A double is tested as it is, so
    /// one just beyond 2^20 is bad even where it would round to 2^20 as a float. A disabled section returns
    /// its input as it is, bad samples too.
    virtual float processOneSample(float x) = 0;
    virtual double dprocessOneSample(double x) = 0;

    /// Filter a block in the section's own precision. A block that starts during a ramp goes sample by sample
    /// instead, so the last bits depend on where the blocks are cut around a ramp. A history that an unstable
    /// section has taken beyond the range of a float starts again from rest, after the sample in the
    /// single-sample calls and after the block otherwise.
    virtual void processInplace(float* samples, int count) = 0;
    virtual void dprocessInplace(double* samples, int count) = 0;

    /// `scale` times the linear gain at `frequency` Hz that the section is heading to; `scale` if disabled.
    virtual float computeResponse(float frequency, float scale) const = 0;

    /// SetupCoefficients() and ClearState(); then enabled unless `gain` is exactly 0.
    virtual void Setup(float sampleRate, float frequency, float gain, float q, float reserved1,
                       float reserved2);

    /// Designs a new target and starts a ramp to it. The rate and frequency are in Hz and `gain` in dB.
    /// A NaN or an infinite rate, frequency or gain, or a Q that leaves no bandwidth (frequency / Q) at all,
    /// as a NaN does, is refused, and leaves everything as it was. A Q of 0 gives the bell and the notch
    /// their widest band, and an infinite one their narrowest. Other values that give no finite design are
    /// recorded, but leave the previous target. A negative frequency, at which the shelves are unstable, is
    /// designed as 0.00001 of the rate, and a negative bandwidth as that too.
    virtual void SetupCoefficients(float sampleRate, float frequency, float gain, float q, float reserved1,
                                   float reserved2) = 0;

    /// Derives the target's state-variable form from its direct form.
    virtual void ConvertCoefficientsToStateVariableForm() = 0;

    /// Takes over the coefficients, the ramp and the enabled flag, and forgets the history. A source of the
    /// other precision changes nothing.
    virtual void CopyCoefficients(FilterSection& source) = 0;

    /// Sets the length of later ramps, converted to samples at the rate known now (44100 Hz before the first
    /// setting). Until this is called ramps take 1323 samples, which is 0.03 s at 44100 Hz, at any rate.
    virtual void setSmoothingTime(float seconds);
    virtual float getSmoothingTime() const { return smoothingSeconds_; }

    /// Chooses the state-variable form, which bears ramps and low frequencies better than the direct form.
    /// A change forgets the history. First-order sections always run in direct form.
    virtual void setStateVariable(bool on);
    virtual bool isStateVariable() const { return stateVariable_; }

    /// Starts a linear ramp from the current coefficients to the target, if they differ.
    virtual void SetupRamp() = 0;

    /// Jumps to the target.
    virtual void TerminateRamp() = 0;

    /// Makes the section pass its input unchanged, without a ramp.
    virtual void ClearCoefficients() = 0;

    bool IsRamping() const { return rampSamplesLeft_ != 0; }

protected:
    /// What the section was last designed for.
    struct Parameters {
        float sampleRate = 44100;
        float frequency = 0;
        float gainDb = 0;
        float bandwidthHz = 0;  ///< Frequency over Q; the first-order kinds leave it at 0.
        float reserved1 = 0;
        float reserved2 = 0;
    };

    FilterSection() = default;
    FilterSection(const FilterSection&) = default;
    FilterSection& operator=(const FilterSection&) = default;

    void setFirstOrder(bool on) { firstOrder_ = on; }
    bool isFirstOrder() const { return firstOrder_; }
    void setDoublePrecision(bool on) { doublePrecision_ = on; }
    bool isDoublePrecision() const { return doublePrecision_; }

    bool firstOrder_ = false;
    bool stateVariable_ = false;
    bool doublePrecision_ = false;
    bool enabled_ = false;
    Parameters parameters_;
    float smoothingSeconds_ = 0.03f;
    std::uint32_t rampSamplesLeft_ = 0;
    std::int32_t rampSamples_ = 1323;

    friend class fDeskFilter;
};

/// The coefficients, history and processing of a section in the precision `T`, which is float or double.
///
/// Assignment copies everything. Copy construction copies only the settings: the copy passes its input
/// unchanged until it is set up.
template <typename T>
class ZERIZIZERID_API FilterSectionT : public FilterSection {
public:
    void ClearState() override;
    void enable() override;

    float processOneSample(float x) override;
    double dprocessOneSample(double x) override;
    void processInplace(float* samples, int count) override;
    void dprocessInplace(double* samples, int count) override;
    float computeResponse(float frequency, float scale) const override;

    void ConvertCoefficientsToStateVariableForm() override;
    void CopyCoefficients(FilterSection& source) override;
    void SetupRamp() override;
    void TerminateRamp() override;
    void ClearCoefficients() override;

protected:
    FilterSectionT() = default;
    FilterSectionT(const FilterSectionT& other) : FilterSection(other) { rampSamplesLeft_ = 0; }
    FilterSectionT& operator=(const FilterSectionT&) = default;

    /// SetupCoefficients() for one of the built-in shapes.
    void Design(SectionShape shape, float sampleRate, float frequency, float gainDb, float q);

    /// Moves a running ramp on by one sample.
    void SmoothCoefficients();

    SectionCoefficients<T> current_;
    SectionCoefficients<T> increments_;
    SectionCoefficients<T> target_;
    FilterState<T> history_;

private:
    friend void detail::ProcessAdmitted<>(FilterSectionT& section, float* samples, int count);
    friend float detail::ProcessSampleAdmitted<>(FilterSectionT& section, float x);
    friend double detail::ProcessSampleAdmitted<>(FilterSectionT& section, double x);

    T ProcessSample(T x);

    /// A block in place, in which `kAdmit` takes each bad sample as 0.
    template <bool kAdmit, typename Sample>
    void ProcessBlock(Sample* samples, int count);

    template <bool kAdmit, typename Sample>
    void ProcessSteadyBlock(Sample* samples, int count);
};

using fFilterSection = FilterSectionT<float>;
using dFilterSection = FilterSectionT<double>;

}  // namespace dsp
