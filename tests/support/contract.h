#pragma once

/// @file
/// The tests that every catalogued processor goes through.

#include <support/processor.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace dsp::test {

/// How a processor broke a promise, or nothing if it kept it.
using Breach = std::optional<std::string>;

struct ContractTest {
    Promise promise;
    const char* name;
    bool (*applies)(const Processor&);
    Breach (*run)(const Processor&);
};

/// One for each promise.
std::span<const ContractTest> ContractTests();

/// The values that a hostile host sends a parameter: NaN, the infinities, ±1e30 and -1, or, to a whole one,
/// INT_MIN, INT_MAX, -1 and one past its last value.
std::vector<double> BadValues(const ParameterRange& range);

/// Formats that a processor may well be unable to run, each with what it is called: odd rates, channel
/// counts, maxima and selections, each in place of one part of its usual format.
std::vector<std::pair<std::string, Format>> OddFormats(const Processor& processor);

/// Whether a host that has set a processor up for a format can go on to play it: the host of a processor of
/// one channel hands it one channel pointer, and that of a processor of fixed blocks hands it blocks of the
/// promised size.
bool CanPlay(const Processor& processor, const Format& format);

/// What one bad setting or odd format did.
struct Trial {
    std::string what;               ///< "thresholdDb = nan", "a rate of 0 Hz".
    bool nonFiniteInForce = false;  ///< A setting made the output not finite while it was in force.
    bool unchanged = false;  ///< A setting left the output as the clean run's throughout: it was refused.
    Breach breach = {};      ///< How it broke the promise.
};

/// Tries every bad value of every parameter in turn, or every odd format, from trial `first` on, so that a
/// run can go on past one that crashed. Each is reported as it ends.
void TryBadSettings(const Processor& processor, std::size_t first,
                    const std::function<void(const Trial&)>& report);
void TryOddFormats(const Processor& processor, std::size_t first,
                   const std::function<void(const Trial&)>& report);

/// Whether the processor makes the promise: it has no waiver for it.
bool Owes(const Processor& processor, Promise promise);

/// Whether the test applies to the processor and is not waived.
bool Owes(const Processor& processor, const ContractTest& test);

}  // namespace dsp::test
