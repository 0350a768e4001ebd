/*
 * Cuts one flat list of coordinates into designs, as many points at a time as each shape states,
 * and serves them from a table built on first use.
 */
#include <zerizizerid/ambisonics/detail/t_design.h>

#include <cstddef>
#include <span>
#include <stdexcept>

namespace dsp::ambi {
namespace {

struct DesignShape {
    std::size_t size;
    int strength;
};

#include <zerizizerid/ambisonics/detail/t_design_data.inc>

}  // namespace

TDesignTable buildTDesignTable() {
    TDesignTable table;
    std::span<const double[3]> remaining{kCoordinates};
    for (const auto& [size, strength] : kShapes) {
        // Equal keys keep their insertion order in a multimap, so the shape listed first is the
        // one getTDesign() returns.
        Directions& design = table.emplace(strength, Directions{})->second;
        design.reserve(size);
        for (const auto& [x, y, z] : remaining.first(size)) design.emplace_back(x, y, z);
        remaining = remaining.subspan(size);
    }
    return table;
}

const Directions& getTDesign(int strength) {
    static const TDesignTable table = buildTDesignTable();
    const auto found = table.lower_bound(strength);
    // lower_bound() stops at the next higher strength when the wanted one is absent, hence the
    // second test.
    if (found == table.end() || found->first != strength) throw std::runtime_error("bad order");
    return found->second;
}

}  // namespace dsp::ambi
