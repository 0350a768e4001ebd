#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>

namespace kivaccelerate::test {

/// Runs `check()` with the kernels of each instruction set that is built and that this machine has.
template <typename Check>
void ForEachInstructionSet(Check check) {
#ifdef HWY_COMPILE_ONLY_STATIC
    check();
#else
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        check();
    }
    hwy::SetSupportedTargetsForTest(0);
#endif
}

}  // namespace kivaccelerate::test
