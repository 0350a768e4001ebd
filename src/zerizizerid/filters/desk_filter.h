#pragma once

#include <cstdint>
#include <memory>

#include <kivcore/export.h>
#include <zerizizerid/filters/filter_section.h>

namespace dsp {

class fDeskFilter;

namespace detail {
/// fDeskFilter::processInplace(), processOneSample() and dprocessOneSample() for the library's processors
/// that run the filter as a stage of their own: their signal, admitted already, is filtered as it is, however
/// loud.
void ProcessAdmitted(fDeskFilter& filter, float* samples, int count);
float ProcessSampleAdmitted(fDeskFilter& filter, float x);
double ProcessSampleAdmitted(fDeskFilter& filter, double x);
}  // namespace detail

/// A filter section whose kind, order and precision can be changed while it is in use.
///
/// It starts as a disabled single-precision peaking section. A switch carries over the setting, the smoothing
/// time, the form and the enabled flag; it drops the history and fades in from pass-through, over the
/// smoothing time counted at 44100 Hz. A copy continues exactly as its source would.
///
/// Construction, copying and switching allocate. One thread at a time.
class ZERIZIZERID_API fDeskFilter {
public:
    enum eFilterKindType : std::int32_t { kNotch = 0, kHighShelf = 1, kLowShelf = 2, kPeaking = 3 };

    fDeskFilter();
    fDeskFilter(const fDeskFilter& other);
    fDeskFilter& operator=(const fDeskFilter& other);
    virtual ~fDeskFilter();

    /// ShiftGears() to `kind` in the present precision. Shelves become first order.
    virtual void setType(eFilterKindType kind);
    virtual eFilterKindType getType() const { return kind_; }

    /// Switches, unless nothing would change or `kind` is unknown. Only shelves can be first order; asking
    /// that of the other kinds rebuilds them every time. A first-order shelf keeps no Q, so a bell that
    /// follows one is as narrow as it can be until it is set up.
    virtual void ShiftGears(eFilterKindType kind, bool doublePrecision, bool firstOrder);

    /// @name Passed to the held section
    /// See FilterSection.
    /// @{
    virtual void ClearState() { section_->ClearState(); }
    virtual void enable() { section_->enable(); }
    virtual void disable() { section_->disable(); }
    virtual void setEnable(bool on) { section_->setEnable(on); }
    virtual bool isEnabled() const { return section_->isEnabled(); }
    virtual float processOneSample(float x) { return section_->processOneSample(x); }
    virtual double dprocessOneSample(double x) { return section_->dprocessOneSample(x); }
    virtual void processInplace(float* samples, int count) { section_->processInplace(samples, count); }
    virtual void dprocessInplace(double* samples, int count) { section_->dprocessInplace(samples, count); }
    virtual float computeResponse(float frequency, float scale) const {
        return section_->computeResponse(frequency, scale);
    }
    virtual void Setup(float sampleRate, float frequency, float gain, float q, float reserved1,
                       float reserved2) {
        section_->Setup(sampleRate, frequency, gain, q, reserved1, reserved2);
    }
    virtual void SetupCoefficients(float sampleRate, float frequency, float gain, float q, float reserved1,
                                   float reserved2) {
        section_->SetupCoefficients(sampleRate, frequency, gain, q, reserved1, reserved2);
    }
    virtual void ConvertCoefficientsToStateVariableForm() {
        section_->ConvertCoefficientsToStateVariableForm();
    }
    virtual void setSmoothingTime(float seconds) { section_->setSmoothingTime(seconds); }
    virtual float getSmoothingTime() const { return section_->getSmoothingTime(); }
    virtual void setStateVariable(bool on) { section_->setStateVariable(on); }
    virtual bool isStateVariable() const { return section_->isStateVariable(); }
    virtual void TerminateRamp() { section_->TerminateRamp(); }
    virtual void ClearCoefficients() { section_->ClearCoefficients(); }
    /// @}

    /// ShiftGears() to the present kind in this precision. Shelves become first order.
    virtual void setDoublePrecision(bool on);
    virtual bool isDoublePrecision() const { return section_->isDoublePrecision(); }

private:
    friend void detail::ProcessAdmitted(fDeskFilter&, float*, int);
    friend float detail::ProcessSampleAdmitted(fDeskFilter&, float);
    friend double detail::ProcessSampleAdmitted(fDeskFilter&, double);

    std::unique_ptr<FilterSection> CloneSection() const;

    eFilterKindType kind_ = kPeaking;
    std::unique_ptr<FilterSection> section_;  ///< Never null.
};

}  // namespace dsp
