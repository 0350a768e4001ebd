/*
 * Registers memory copies on demand, as yardsticks for targets, and hands back the names to find
 * them by.
 */
#include <harness/kernel.h>

#include <kivaccelerate/aligned_vector.h>

#include <cstring>
#include <set>

namespace dsp::bench {

std::string Memcpy(std::size_t bytes) {
    using Bytes = kivaccelerate::AlignedVector<char>;
    // Targets that ask for the same size share one benchmark. Being local, the set exists by the
    // first call, even when that comes from the initializer of a global in another file.
    static std::set<std::size_t> registered;
    const std::string name = "memcpy/" + std::to_string(bytes);
    const auto prepare = [bytes] {
        return [from = Bytes(bytes, 1), to = Bytes(bytes)]() mutable {
            std::memcpy(to.data(), from.data(), to.size());
        };
    };
    if (registered.insert(bytes).second) Kernel(name, prepare);
    return name;
}

}  // namespace dsp::bench
