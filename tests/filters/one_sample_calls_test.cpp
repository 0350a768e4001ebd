#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/filters/block_fir_filter.h>
#include <zerizizerid/filters/filter_section_kinds.h>
#include <zerizizerid/filters/fir_filter.h>
#include <zerizizerid/filters/iir_filter.h>

#include <gtest/gtest.h>
#include <kivaccelerate/denormal_guard.h>
#include <support/signals.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace dsp::test {
namespace {

using Stream = std::vector<double>;

constexpr std::size_t kFrames = 3000;
constexpr std::size_t kBadFrame = 700;
// The call under test takes the stream up to here, and the filter's block call the rest.
constexpr std::size_t kCallFrames = 1500;

/// Runs a stream through one of the filters' one-sample or double calls, then the rest of it through the
/// filter's float block call, which must not inherit anything from a bad sample either.
struct Entry {
    std::string name;
    bool takesDoubles;
    std::function<Stream(const Stream& in)> run;
};

template <typename Filter>
void FilterBlock(Filter& filter, Samples& samples) {
    if constexpr (std::is_base_of_v<FilterSection, Filter>)
        filter.processInplace(samples.data(), static_cast<int>(samples.size()));
    else if constexpr (std::is_same_v<Filter, FIRFilter>)
        filter.Process(samples.data(), static_cast<int>(samples.size()));
    else
        filter.ProcessInPlace(static_cast<unsigned>(samples.size()), samples.data());
}

/// `call` on each sample that the call under test takes, and the block call on the rest.
template <typename Filter, typename Call>
Stream Run(Filter& filter, const Stream& in, Call call) {
    const kivaccelerate::DenormalGuard guard;
    Stream out(in.size());
    for (std::size_t i = 0; i < kCallFrames; ++i) out[i] = call(in[i]);
    Samples rest(in.begin() + kCallFrames, in.end());
    FilterBlock(filter, rest);
    std::copy(rest.begin(), rest.end(), out.begin() + kCallFrames);
    return out;
}

IIRFilter Resonance() {
    double coefficients[6];
    PeakingEQCoefficients(coefficients, 48000, 1000, 12, 8);
    return {2, coefficients, 1};
}

/// A bell that is still gliding to its setting when the stream starts, for 1323 samples.
template <typename Section>
Section GlidingBell() {
    Section section;
    section.Setup(48000, 1000, 12, 8, 0, 0);
    return section;
}

/// The section's block call in `Sample` on the stream up to kCallFrames, in two blocks, the first of which
/// holds the bad sample. A gliding section takes that block sample by sample, a steady one in its own loop.
template <typename Section, typename Sample>
Entry BlockEntry(const std::string& precision, bool gliding) {
    constexpr bool kDouble = std::is_same_v<Sample, double>;
    const std::string call = kDouble ? " dprocessInplace" : " processInplace";
    return {precision + call + (gliding ? ", gliding" : ", steady"), kDouble, [gliding](const Stream& in) {
                Section section = GlidingBell<Section>();
                if (!gliding) section.TerminateRamp();
                std::vector<Sample> head(kCallFrames);
                std::transform(in.begin(), in.begin() + kCallFrames, head.begin(),
                               [](double x) { return static_cast<Sample>(x); });
                const auto process = [&](Sample* samples, int count) {
                    if constexpr (kDouble)
                        section.dprocessInplace(samples, count);
                    else
                        section.processInplace(samples, count);
                };
                process(head.data(), 1000);
                process(head.data() + 1000, static_cast<int>(kCallFrames) - 1000);
                auto next = head.begin();
                return Run(section, in, [&](double) { return static_cast<double>(*next++); });
            }};
}

template <typename Section>
void AddSectionEntries(std::vector<Entry>& entries, const std::string& precision) {
    entries.push_back({precision + " processOneSample", false, [](const Stream& in) {
                           Section section = GlidingBell<Section>();
                           return Run(section, in, [&](double x) {
                               return section.processOneSample(static_cast<float>(x));
                           });
                       }});
    entries.push_back({precision + " dprocessOneSample", true, [](const Stream& in) {
                           Section section = GlidingBell<Section>();
                           return Run(section, in, [&](double x) { return section.dprocessOneSample(x); });
                       }});
    for (const bool gliding : {true, false}) {
        entries.push_back(BlockEntry<Section, float>(precision, gliding));
        entries.push_back(BlockEntry<Section, double>(precision, gliding));
    }
}

std::vector<Entry> Entries() {
    std::vector<Entry> entries = {
        {"IIRFilter::ProcessSingle(float)", false,
         [](const Stream& in) {
             IIRFilter filter = Resonance();
             return Run(filter, in, [&](double x) { return filter.ProcessSingle(static_cast<float>(x)); });
         }},
        {"IIRFilter::ProcessSingle(double)", true,
         [](const Stream& in) {
             IIRFilter filter = Resonance();
             return Run(filter, in, [&](double x) { return filter.ProcessSingle(x); });
         }},
        {"BlockFIRFilter::ProcessSingle", false,
         [](const Stream& in) {
             const Samples taps = Noise(64, 0.1);
             BlockFIRFilter filter(taps.data(), static_cast<unsigned>(taps.size()), 0);
             return Run(filter, in, [&](double x) { return filter.ProcessSingle(static_cast<float>(x)); });
         }},
        {"FIRFilter::ProcessOneSample", false,
         [](const Stream& in) {
             FIRFilter filter;
             filter.GenerateFIRCoeffs(0.01, 0.2, 64);
             return Run(filter, in, [&](double x) { return filter.ProcessOneSample(static_cast<float>(x)); });
         }},
    };
    AddSectionEntries<fPARA>(entries, "float section");
    AddSectionEntries<dPARA>(entries, "double section");
    return entries;
}

bool SameBits(const Stream& a, const Stream& b) {
    return std::ranges::equal(a, b, [](double x, double y) {
        return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
    });
}

// A bad sample is silence, exactly: the stream that holds one comes out as the same stream with 0 there, from
// the call that takes it and from the block calls that follow.
TEST(OneSampleCalls, TakeABadSampleAsSilence) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const double justBeyond = std::nextafter(1048576.0f, 2e6f);
    // Beyond 2^20 as doubles, though they round to 2^20 as floats.
    const double justBeyondInDouble[] = {std::nextafter(1048576.0, 2e6), -1048576.01};

    const Samples noise = Noise(kFrames, 0.5);
    Stream zero(noise.begin(), noise.end());
    zero[kBadFrame] = 0;
    for (const Entry& entry : Entries()) {
        const Stream want = entry.run(zero);
        std::vector<double> bad = {kNan, kInfinity, -kInfinity, 1e30, -justBeyond};
        if (entry.takesDoubles)
            bad.insert(bad.end(), std::begin(justBeyondInDouble), std::end(justBeyondInDouble));
        for (const double sample : bad) {
            Stream spoilt = zero;
            spoilt[kBadFrame] = sample;
            EXPECT_TRUE(SameBits(entry.run(spoilt), want)) << entry.name << " after " << sample;
        }
    }
}

}  // namespace
}  // namespace dsp::test
