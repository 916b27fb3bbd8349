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
// Only the walk from `from` to `to` is taken: `from` must be an address the
// whole walk writes (a share of the list starts there), or 0.
template <typename Stretch>
void walk_stretches(const run_set& include, const run_set& omit, std::uint64_t step,
                    const exclude_lookup* lookup, Stretch&& stretch, ipv4_addr from = 0,
                    ipv4_addr to = 0xffffffffu) {
    std::size_t x = 0;
    for (std::size_t i = 0; i < include.merged; ++i) {
        if (include.runs[i].last < from) continue;
        if (include.runs[i].first > to) return;
        const std::uint64_t end = include.runs[i].last < to ? include.runs[i].last : to;
        std::uint64_t v = include.runs[i].first > from ? include.runs[i].first : from;
        while (v <= end) {
            while (x < omit.merged && omit.runs[x].last < v) ++x;
            if (x < omit.merged && omit.runs[x].first <= v) {
                std::uint64_t jump = omit.runs[x].last;
                auto current = static_cast<ipv4_addr>(v);
                if (lookup != nullptr && exclusion_skip_fast(current, *lookup) && current > jump)
                    jump = current;
                v = jump + step;
                continue;
            }
            const std::uint64_t last =
                x < omit.merged && omit.runs[x].first <= end ? omit.runs[x].first - 1 : end;
            v = stretch(static_cast<ipv4_addr>(v), static_cast<ipv4_addr>(last));
        }
    }
}

// Calls visit(v) for every address the walk over the sets writes (from
// `from` to `to`, as walk_stretches takes them), in order, one at a time,
// while visit returns true: what a list that cannot be counted without
// walking it takes.
template <typename Visit>
void visit_walk(const run_set& include, const run_set& omit, std::uint64_t step,
                const exclude_lookup* lookup, Visit&& visit, ipv4_addr from = 0,
                ipv4_addr to = 0xffffffffu) {
    bool more = true;
    walk_stretches(
        include, omit, step, lookup,
        [&](ipv4_addr start, ipv4_addr last) {
            std::uint64_t v = start;
            while (more && v <= last) {
                auto current = static_cast<ipv4_addr>(v);
                if (lookup != nullptr && exclusion_skip_fast(current, *lookup)) {
                    v = std::uint64_t{current} + step;
                    continue;
                }
                more = visit(current);
                v += step;
            }
            return more ? v : std::uint64_t{last} + 1;
        },
        from, to);
}

// Where an IPv6 stretch's walk goes on: the next address it would look at;
// none past the space, where its run ends; stop where the whole walk does.
struct next6 {
    ipv6_addr at;
    bool none = false;
    bool stop = false;
};

// The IPv6 walk's stretches, as walk_stretches takes IPv4's, with no -e
// (which never leaves an IPv6 address out): calls stretch(v, last), which
// returns where its walk goes on, past last.
template <typename Stretch>
void walk_stretches6(const run_set6& include, const run_set6& omit, std::uint32_t step,
                     Stretch&& stretch, ipv6_addr from = {}, ipv6_addr to = U128_MAX) {
    std::size_t x = 0;
    for (std::size_t i = 0; i < include.merged; ++i) {
        if (include.runs[i].last < from) continue;
        if (include.runs[i].first > to) return;
        const ipv6_addr end = include.runs[i].last < to ? include.runs[i].last : to;
        ipv6_addr v = include.runs[i].first > from ? include.runs[i].first : from;
        for (;;) {
            while (x < omit.merged && omit.runs[x].last < v) ++x;
            if (x < omit.merged && omit.runs[x].first <= v) {
                const ipv6_addr jump = omit.runs[x].last;
                if (U128_MAX - jump < u128_of(step)) break;  // the run's walk ends past the space
                v = jump + step;
                if (v > end) break;
                continue;
            }
            const ipv6_addr last =
                x < omit.merged && omit.runs[x].first <= end ? omit.runs[x].first - 1 : end;
            const next6 next = stretch(v, last);
            if (next.stop) return;
            if (next.none || next.at > end) break;
            v = next.at;
        }
    }
}

// The address step after v, or none past the space.
inline next6 step_after(ipv6_addr v, std::uint32_t step) {
    if (U128_MAX - v < u128_of(step)) return {{}, true, false};
    return {v + step, false, false};
}

}  // namespace vozad
