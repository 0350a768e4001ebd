#pragma once

#include <hwy/targets.h>

#include <atomic>

/// \file
/// KIVACCELERATE_DISPATCH(Kernel) is the build of HWY_NAMESPACE::Kernel that suits this machine.
///
/// It differs from Highway's own dispatch in that the kernel may be a template instance, and in that it
/// makes no call into libhwy after the first one, which would cost as much as a short kernel does.

#ifdef HWY_COMPILE_ONLY_STATIC

#define KIVACCELERATE_DISPATCH(Kernel) HWY_STATIC_DISPATCH(Kernel)

#else

#define KIVACCELERATE_DISPATCH(Kernel)                                          \
    ::kivaccelerate::detail::Dispatcher<decltype(&HWY_STATIC_DISPATCH(Kernel)), \
                                        HWY_CHOOSE_TARGET_LIST(Kernel), HWY_CHOOSE_FALLBACK(Kernel)>::Call

namespace kivaccelerate::detail {

// Both are ready before any static initialiser runs, so those may call kernels.
inline constinit const hwy::ChosenTarget kNoTargetYet{};
inline constinit std::atomic<const hwy::ChosenTarget*> chosenTarget{&kNoTargetYet};

template <typename Kernel, Kernel... kBuilds>
class Dispatcher;

template <typename Result, typename... Args, Result (*... kBuilds)(Args...)>
class Dispatcher<Result (*)(Args...), kBuilds...> {
public:
    static Result Call(Args... args) {
        // Highway keeps index 0 for a target that has not been chosen yet.
        static constexpr Result (*kTable[])(Args...) = {&ChooseAndCall, kBuilds...};
        return kTable[chosenTarget.load(std::memory_order_acquire)->GetIndex()](args...);
    }

private:
    static Result ChooseAndCall(Args... args) {
        hwy::ChosenTarget& target = hwy::GetChosenTarget();
        target.Update(hwy::SupportedTargets());
        chosenTarget.store(&target, std::memory_order_release);
        return Call(args...);
    }
};

}  // namespace kivaccelerate::detail

#endif
