#pragma once

/// @file
/// The tests that every catalogued processor goes through.

#include <support/processor.h>

#include <optional>
#include <span>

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

/// Whether the processor makes the promise: it has no waiver for it.
bool Owes(const Processor& processor, Promise promise);

/// Whether the test applies to the processor and is not waived.
bool Owes(const Processor& processor, const ContractTest& test);

}  // namespace dsp::test
