#pragma once

#include <kivcore/export.h>
#include <zerizizerid/utils/indexed_parameters.h>

#include <cstdint>
#include <vector>

namespace dsp::scientificfilter {

/// A Bessel, Butterworth, Chebyshev or inverse Chebyshev filter, designed from its order or its tolerances.
///
/// It starts as a stereo 10th-order Butterworth low-pass at 0.03 of 44100 Hz, with a gain of +1 dB. Every
/// SetParameter() call, even of the same value, makes the next processing or query call redesign the filter
/// and restart it from silence. Settings that give no filter pass the input with only the gain.
///
/// No latency. Only construction, copying and a higher channel count allocate. One thread at a time.
class ZERIZIZERID_API ScientificFilterDSP {
public:
    enum Family : std::uint16_t { kBessel = 0, kButterworth = 1, kChebyshev = 2, kInverseChebyshev = 3 };

    /// The comments give the roles of the edges, from the first on.
    enum BandType : std::uint16_t {
        kLowPass = 1,   ///< Pass, stop.
        kHighPass = 2,  ///< Stop, pass.
        kBandPass = 3,  ///< Stop, pass, pass, stop.
        kBandStop = 4,  ///< Pass, stop, stop, pass.
    };

    enum OrderMode : int {
        kOrderComputed =
            0,  ///< The lowest that keeps to both tolerances; Butterworth overshoots the attenuation.
        kOrderGiven = 1,
        kOrderGivenAttenuation = 2,  ///< Chebyshev, with the ripple derived. Needs SetBounds().
    };

    /// A value outside its bounds, or NaN, becomes their midpoint.
    enum Parameter : int {
        kFamily = 0,
        kBandType = 1,
        kOrder =
            2,  ///< Of the prototype: 0 to 66 (10). At most 6 for Bessel, 18 for Chebyshev, 40 for bands.
        kOrderMode = 3,
        kStopbandAttenuation = 4,  ///< 0 to 192 dB (10).
        kEdge1 = 5,                ///< Fractions of the sample rate (0.03, 0.04, 0.05, 0.06).
        kEdge2 = 6,
        kEdge3 = 7,
        kEdge4 = 8,
        kPassbandRipple = 9,  ///< 0 to 120 dB (3).
        kActualRipple = 10,   ///< Written by QueryActualRipple().
        kGain = 11,           ///< -50 to 50 dB (1).
        kSampleRate = 12,     ///< Setting it only converts the edges from that rate to the processing rate.
        kParameterCount = 13,
    };

    /// What a design is asked for. It writes back the order, mode and ripples that it used.
    struct FilterData {
        double order;
        double orderMode;
        double stopbandAttenuation;  ///< dB.
        double edge1, edge2, edge3, edge4;
        double passbandRipple;  ///< dB.
        double gain;            ///< Linear; not part of the coefficients.
        std::uint16_t family;
        std::uint16_t bandType;  ///< An unknown type is a low-pass.
        double actualRipple;     ///< dB.
    };

    /// The coefficients and history of one channel, as sections of order M one after the other.
    struct FiltStruct {
        static constexpr int kCapacity = 100;
        static constexpr std::uint16_t kDirectForm = 0, kCascade = 1, kDoublePrecision = 4;

        double numerator[kCapacity];      ///< b0 .. bM.
        double denominator[kCapacity];    ///< a1 .. aM; a0 is 1.
        double inputHistory[kCapacity];   ///< Laid out like `numerator`, newest first.
        double outputHistory[kCapacity];  ///< Laid out like `denominator`, newest first.
        int sectionCount;
        int sectionOrder;         ///< M.
        std::uint16_t structure;  ///< kDirectForm or kCascade; dDesignFilter() adds kDoublePrecision.
    };

    ScientificFilterDSP();
    ScientificFilterDSP(const ScientificFilterDSP&) = default;
    ScientificFilterDSP& operator=(const ScientificFilterDSP&) = default;
    virtual ~ScientificFilterDSP();

    /// A count above 1024 is ignored, and one below 1 leaves it without channels.
    void SetChannels(int channels);

    /// The edges keep their frequencies in Hz. A rate beyond 1 Hz to 768 kHz is ignored.
    void SetSampleRate(int sampleRate);

    /// Converts the edges from the rate in kSampleRate to the processing rate.
    void SampleRateDependentInitialization();
    int GetLatency(bool) const { return 0; }

    /// An unknown index is ignored, and reads as 0.
    void SetParameter(int index, float value);
    float GetParameter(int index) const { return parameters_.Get(index); }
    void GetBounds(int index, float& min, float& max) { parameters_.GetBounds(index, min, max); }
    void SetBounds(int index, float min, float max) { parameters_.SetBounds(index, min, max); }

    /// Both only mark the design as stale.
    void ParamsHaveBeenUpdated() { dirty_ = true; }
    void Deinitialize() { dirty_ = true; }

    /// Both design now, and start from silence.
    void Initialize();
    void Resume() { Initialize(); }

    /// Has no effect: Process() still filters.
    void Suspend() {}

    /// `out` may be `in`. A NaN, an infinity or a sample beyond 2^20 in magnitude counts as 0. A channel
    /// whose filter still passes 1e10, as an extreme gain and edge can make it, gives zeros for the block and
    /// restarts from silence.
    void Process(float** in, float** out, int frames);

    /// The linear gain (without kGain), the phase in degrees and the group delay in ms at `frequency` Hz.
    ///
    /// The delay is a difference against the previous call, or against 0 Hz after a design, so sweep upward.
    /// It takes any rise of the phase for a wrap. A repeated frequency repeats the previous delay.
    void GetAnalysisData(double frequency, double& magnitude, double& phase, double& groupDelay);

    /// The passband ripple in dB and the order of the design, which they also store in their parameters.
    double QueryActualRipple();
    double QueryOrderValues();

    /// Fills `data` from the parameters.
    void ParamsToLpAmp(FilterData& data);

    /// Installs a fourth-order Chebyshev low-pass with 1 dB of ripple up to 0.1 of the rate.
    static void InitFiltStruct(FiltStruct& store);

    /// Designs `data` into `store`, which InitFiltStruct() has prepared, and clears its history. Returns 0 on
    /// success. 99 (an unknown Chebyshev mode) and 999 (an unknown family) leave the coefficients. The other
    /// failures install one unity section: 1 no prototype, 2 no finite and stable mapping, 5 bad edges.
    unsigned short dDesignFilter(FilterData& data, FiltStruct& store);

    /// The same with the order, the prototype and the coefficients in single precision.
    unsigned short DesignFilter(FilterData& data, FiltStruct& store);

    static double DbToAmp(double dB);
    static double AmpToDb(double amplitude);

    /// The nearest multiple of 1 / `steps`, halves away from zero.
    static double FixTo(double value, short steps);

private:
    /// The previous point of an analysis sweep.
    struct Sweep {
        double lastFrequency = 0;
        double lastPhase = 0;
        double lastGroupDelay = 0;
    };

    void ScaleEdges(float factor);

    IndexedParameters<kParameterCount> parameters_;
    int sampleRate_ = 44100;
    bool dirty_ = true;
    FilterData design_{};
    FiltStruct master_{};
    std::vector<FiltStruct> slots_;  ///< One a channel.
    Sweep sweep_;
};

}  // namespace dsp::scientificfilter
