#pragma once

#include <cstddef>
#include <cstdint>

#include "exclude/exclusion.h"
#include "set/run_set.h"

namespace vozad {

// Walks the included set less the excluded one as one range is walked, run
// by run in ascending order, each from its first address: calls
// stretch(v, last) for every stretch from v to last that no excluded run
// interrupts, and stretch returns the next address its own walk (stepping,
// -e's jumps) would look at, past last. An address inside an excluded run is
// not written: the walk jumps to that run's last address, or to the end of
// -e's block where lookup matches that address too and its block ends
// further, and steps on from there. Both sets must be merged; step >= 1.
template <typename Stretch>
void walk_stretches(const run_set& include, const run_set& exclude, std::uint64_t step,
                    const exclude_lookup* lookup, Stretch&& stretch) {
    std::size_t x = 0;
    for (std::size_t i = 0; i < include.merged; ++i) {
        const std::uint64_t end = include.runs[i].last;
        std::uint64_t v = include.runs[i].first;
        while (v <= end) {
            while (x < exclude.merged && exclude.runs[x].last < v) ++x;
            if (x < exclude.merged && exclude.runs[x].first <= v) {
                std::uint64_t jump = exclude.runs[x].last;
                auto current = static_cast<ipv4_addr>(v);
                if (lookup != nullptr && exclusion_skip_fast(current, *lookup) && current > jump)
                    jump = current;
                v = jump + step;
                continue;
            }
            const std::uint64_t last = x < exclude.merged && exclude.runs[x].first <= end
                                           ? exclude.runs[x].first - 1
                                           : end;
            v = stretch(static_cast<ipv4_addr>(v), static_cast<ipv4_addr>(last));
        }
    }
}

}  // namespace vozad
