/*
 * Keeps the list of all targets and decides which benchmarks a target covers and what it compares
 * them with. Targets objects add to the list as they are constructed, so it is complete only once
 * the globals are initialized.
 */
#include <harness/targets.h>

#include <string_view>

namespace dsp::bench {
namespace {

std::vector<Target>& Registry() {
    // A local static is constructed on first use, whichever file's targets are initialized first.
    static std::vector<Target> targets;
    return targets;
}

/// The text that the pattern's `*` stands for in `name`, or nothing if they do not match.
std::optional<std::string_view> Match(std::string_view pattern, std::string_view name) {
    const std::size_t star = pattern.find('*');
    if (star == pattern.npos) return pattern == name ? std::optional<std::string_view>("") : std::nullopt;
    const std::string_view ending = pattern.substr(star + 1);
    // The ending is sought only after the star, so that it cannot overlap the beginning: "ab*b"
    // does not match "ab".
    if (!name.starts_with(pattern.substr(0, star)) || !name.substr(star).ends_with(ending))
        return std::nullopt;
    return name.substr(star, name.size() - star - ending.size());
}

}  // namespace

std::optional<std::string> Target::RivalOf(const std::string& name) const {
    const std::string subject = name.substr(0, name.find('@'));
    const auto wildcard = Match(ours, subject);
    // The part from '@' on has to be exactly the suffix of this target's workload, so a target for
    // the usual workload does not cover the others.
    if (!wildcard || name != subject + workload.Suffix()) return std::nullopt;
    if (against.empty()) return "";
    if (against == kUsualWorkload) return subject;

    std::string rival = against;
    if (const std::size_t star = rival.find('*'); star != rival.npos) rival.replace(star, 1, *wildcard);
    return rival + workload.Suffix();
}

Targets::Targets(std::initializer_list<Target> targets) {
    Registry().insert(Registry().end(), targets);
}

const std::vector<Target>& AllTargets() {
    return Registry();
}

}  // namespace dsp::bench
