#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <initializer_list>
#include <string>

namespace dsp::bench {

/// Registers the benchmark of something that is not a stream. Define one at namespace scope.
/// `prepare` is not timed; it returns the action that is.
///
///     const Kernel kScale("platform/Scale", {256, 4096}, [](int size) {
///         return [samples = std::vector<float>(size, 1)]() mutable { Scale(samples, -1); };
///     });
struct Kernel {
    template <class Prepare>
    Kernel(const std::string& name, Prepare prepare) {
        benchmark::RegisterBenchmark(name.c_str(), [prepare](benchmark::State& state) {
            auto action = prepare();
            benchmark::DoNotOptimize(&action);
            for ([[maybe_unused]] auto iteration : state) {
                action();
                benchmark::ClobberMemory();
            }
        });
    }

    /// One benchmark, "name/size", for each size.
    template <class Prepare>
    Kernel(const std::string& name, std::initializer_list<int> sizes, Prepare prepare) {
        for (const int size : sizes) Kernel(name + "/" + std::to_string(size), [=] { return prepare(size); });
    }
};

/// The name of a benchmark that copies `bytes` with one `memcpy`, for Target::against.
std::string Memcpy(std::size_t bytes);

}  // namespace dsp::bench
