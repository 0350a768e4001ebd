/*
 * Designs one filter from the parameter table and runs a copy of it on each channel. Accepted
 * changes set dirty_, and the next processing, analysis or query call goes through Initialize():
 * the parameters fill design_, the design writes its coefficients into master_, and master_ is
 * copied over the slots. master_ filters no audio and serves the analysis, while the slots carry
 * the running history. Edges are fractions of sampleRate_, so a new rate has to rescale them.
 */
#include <zerizizerid/eq/scientific_filter.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/eq/detail/scientific_design.h>
#include <zerizizerid/eq/detail/scientific_store.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <cmath>

namespace dsp::scientificfilter {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

// Minimum, maximum and default, one row for each Parameter in its order, since the enumerator is
// the index.
constexpr ParameterTable<ScientificFilterDSP::kParameterCount> kTable{{
    {0, 3, 1, ParameterKind::kDiscrete},  // kFamily
    {1, 4, 1, ParameterKind::kDiscrete},  // kBandType
    {0, 66, 10},                          // kOrder
    {0, 1, 1},                            // kOrderMode
    {0, 192, 10},                         // kStopbandAttenuation
    {0, 1, 0.03f},                        // kEdge1
    {0, 1, 0.04f},                        // kEdge2
    {0, 1, 0.05f},                        // kEdge3
    {0, 1, 0.06f},                        // kEdge4
    {0, 120, 3},                          // kPassbandRipple
    {0, 120, 0},                          // kActualRipple
    {-50, 50, 1},                         // kGain
    {0, 192000, 44100},                   // kSampleRate
}};

constexpr double kDegreesPerRadian = 57.29577951;
constexpr double kDegreesPerTurn = 360;
// Turns a phase fall in degrees per Hz into ms: 36 degrees over 10 Hz is 3.6 * 2.78 = 10 ms.
constexpr double kMsPerDegreePerHz = 1000 / kDegreesPerTurn;

// SetBounds() can admit negative values; these wrap, so -1 becomes 65535, an unknown code.
std::uint16_t AsCode(float value) {
    return static_cast<std::uint16_t>(SaturatingCast<std::int16_t>(value));
}

}  // namespace

ScientificFilterDSP::ScientificFilterDSP() : parameters_(kTable), slots_(2) {
    Initialize();
}

ScientificFilterDSP::~ScientificFilterDSP() = default;

void ScientificFilterDSP::SetChannels(int channels) {
    if (channels > kFormats.mostChannels) return;
    const auto count = static_cast<std::size_t>(std::max(channels, 0));
    // Compared before the resize, which would hide the difference. Added slots hold no filter
    // until Initialize() copies master_ into them.
    dirty_ |= count != slots_.size();
    slots_.resize(count);
}

void ScientificFilterDSP::SetSampleRate(int sampleRate) {
    if (!kFormats.HasRate(sampleRate) || sampleRate == sampleRate_) return;
    dirty_ = true;
    sampleRate_ = sampleRate;
    SampleRateDependentInitialization();
}

void ScientificFilterDSP::SampleRateDependentInitialization() {
    const auto rate = static_cast<float>(sampleRate_);
    // An edge of 0.03 at 44100 Hz is 1323 Hz; at 88200 Hz the factor is 0.5, and 0.015 is again
    // 1323 Hz. The old rate must be read before the next line replaces it.
    ScaleEdges(parameters_[kSampleRate] / rate);
    parameters_[kSampleRate] = rate;
}

void ScientificFilterDSP::SetParameter(int index, float value) {
    if (!parameters_.IsValid(index)) return;
    if (index == kSampleRate) {
        const int rate = RoundHalfUp(double{parameters_.Info(index).OrMidpoint(value)});
        // A rate of 0 would scale the edges to 0, and no later factor could bring them back.
        if (rate < 1) return;
        // The parameter itself keeps its value, so repeating the call scales again: 88200 at a
        // processing rate of 44100 doubles the edges each time.
        ScaleEdges(static_cast<float>(rate) / static_cast<float>(sampleRate_));
    } else {
        parameters_.Set(index, value);
    }
    dirty_ = true;
}

void ScientificFilterDSP::ScaleEdges(float factor) {
    for (int edge = kEdge1; edge <= kEdge4; ++edge) parameters_[edge] *= factor;
}

void ScientificFilterDSP::Initialize() {
    ParamsToLpAmp(design_);
    // Prepared anew for each design, because some failures leave the coefficients as they find
    // them.
    InitFiltStruct(master_);
    dDesignFilter(design_, master_);
    std::ranges::fill(slots_, master_);
    dirty_ = false;
}

void ScientificFilterDSP::Process(float** in, float** out, int frames) {
    if (dirty_) Initialize();
    if (frames < 1) return;
    const kivaccelerate::DenormalGuard guard;
    const auto count = static_cast<std::size_t>(frames);
    for (std::size_t channel = 0; channel < slots_.size(); ++channel) {
        const float* admitted = dsp::detail::AdmitIntoOutput({in[channel], count}, out[channel]);
        FilterBlock(slots_[channel], design_.gain, admitted, out[channel], count);
    }
}

void ScientificFilterDSP::GetAnalysisData(double frequency, double& magnitude, double& phase,
                                          double& groupDelay) {
    if (dirty_) Initialize();
    const std::complex<double> response = StoreResponse(master_, frequency / sampleRate_);
    magnitude = std::abs(response);
    phase = std::arg(response) * kDegreesPerRadian;

    // std::arg() stays within half a turn of 0, so a rise counts as a wrap: going from -170 to 170
    // degrees over 10 Hz is taken as reaching -190, a fall of 20, which gives 5.6 ms.
    const double unwrapped = phase > sweep_.lastPhase ? phase - kDegreesPerTurn : phase;
    const double stepHz = frequency - sweep_.lastFrequency;
    groupDelay =
        stepHz == 0 ? sweep_.lastGroupDelay : (sweep_.lastPhase - unwrapped) / stepHz * kMsPerDegreePerHz;
    sweep_ = {frequency, phase, groupDelay};
}

double ScientificFilterDSP::QueryActualRipple() {
    if (dirty_) Initialize();
    // Written straight into the table: SetParameter() would mark the design stale and so restart
    // the audio from silence.
    parameters_[kActualRipple] = static_cast<float>(design_.actualRipple);
    return design_.actualRipple;
}

double ScientificFilterDSP::QueryOrderValues() {
    if (dirty_) Initialize();
    parameters_[kOrder] = static_cast<float>(design_.order);
    return design_.order;
}

void ScientificFilterDSP::ParamsToLpAmp(FilterData& data) {
    data = {.order = parameters_[kOrder],
            .orderMode = parameters_[kOrderMode],
            .stopbandAttenuation = parameters_[kStopbandAttenuation],
            .edge1 = parameters_[kEdge1],
            .edge2 = parameters_[kEdge2],
            .edge3 = parameters_[kEdge3],
            .edge4 = parameters_[kEdge4],
            .passbandRipple = parameters_[kPassbandRipple],
            .gain = DbToAmp(parameters_[kGain]),
            .family = AsCode(parameters_[kFamily]),
            .bandType = AsCode(parameters_[kBandType]),
            .actualRipple = parameters_[kActualRipple]};
}

void ScientificFilterDSP::InitFiltStruct(FiltStruct& store) {
    // Each section takes three numerator and two denominator entries. At 0 Hz the two give
    // 0.007344 / 0.3486 * 4 / 0.0945, about 0.89, the 1 dB trough of the ripple.
    store = {.numerator = {0.001836, 0.003672, 0.001836, 1, 2, 1},
             .denominator = {-1.4996, 0.8482, -1.5548, 0.6493},
             .inputHistory = {},
             .outputHistory = {},
             .sectionCount = 2,
             .sectionOrder = 2,
             .structure = FiltStruct::kCascade};
}

unsigned short ScientificFilterDSP::dDesignFilter(FilterData& data, FiltStruct& store) {
    sweep_ = {};
    const unsigned short status = Design<double>(data, store);
    store.structure |= FiltStruct::kDoublePrecision;
    return status;
}

unsigned short ScientificFilterDSP::DesignFilter(FilterData& data, FiltStruct& store) {
    sweep_ = {};
    return Design<float>(data, store);
}

double ScientificFilterDSP::DbToAmp(double dB) {
    return DbToGain(dB);
}

double ScientificFilterDSP::AmpToDb(double amplitude) {
    return GainToDb(amplitude);
}

double ScientificFilterDSP::FixTo(double value, short steps) {
    // trunc() cuts towards zero, so the half step takes the sign of the value. With 4 steps,
    // -0.375 moves to -0.5, times 4 is -2, and the result is -0.5.
    const double halfStep = 0.5 / steps;
    return std::trunc((value >= 0 ? value + halfStep : value - halfStep) * steps) / steps;
}

}  // namespace dsp::scientificfilter
