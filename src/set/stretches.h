#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "exclude/exclusion.h"
#include "set/run_set.h"

namespace vozad {

// The highest address of each family.
constexpr ipv4_addr top_address(ipv4_addr) {
    return 0xffffffffu;
}
constexpr ipv6_addr top_address(const ipv6_addr&) {
    return U128_MAX;
}

// Where a stretch's walk goes on: the next address it would look at; none
// past the space, where its run's walk ends; stop where the whole walk does.
template <typename Addr>
struct next_address {
    Addr at{};
    bool none = false;
    bool stop = false;
};
using next6 = next_address<ipv6_addr>;

// What a stretch returns: where its walk goes on, or for IPv4 the next
// address as a 64-bit number (past the space when above its top).
inline next_address<ipv4_addr> next_of(std::uint64_t at) {
    return {static_cast<ipv4_addr>(at), at > top_address(ipv4_addr{}), false};
}
template <typename Addr>
next_address<Addr> next_of(const next_address<Addr>& next) {
    return next;
}

// The address step after v, or none past the space.
template <typename Addr>
next_address<Addr> step_after(Addr v, std::uint64_t step) {
    if constexpr (std::is_same_v<Addr, ipv4_addr>) {
        return next_of(std::uint64_t{v} + step);
    } else {
        if (top_address(v) - v < u128_of(step)) return {{}, true, false};
        return {v + step, false, false};
    }
}

// Walks the included set less the excluded one as one range is walked, run
// by run in ascending order, each from its first address: calls
// stretch(v, last) for every stretch from v to last that no excluded run
// interrupts, and stretch returns where its own walk (stepping, -e's jumps)
// goes on, past last. An address inside an excluded run is not written: the
// walk jumps to that run's last address, or to the end of -e's block where
// lookup matches that address too and its block ends further, and steps on
// from there (-e is IPv4's alone: an IPv6 walk takes no lookup). Both sets
// must be merged; step >= 1. Only the walk from `from` to `to` is taken:
// `from` must be an address the whole walk writes (a share of the list
// starts there), or the lowest.
template <typename Addr, typename Stretch>
void walk_stretches(const basic_run_set<Addr>& include, const basic_run_set<Addr>& omit,
                    std::uint64_t step, const exclude_lookup* lookup, Stretch&& stretch,
                    Addr from = {}, Addr to = top_address(Addr{})) {
    std::size_t x = 0;
    for (std::size_t i = 0; i < include.merged; ++i) {
        if (include.runs[i].last < from) continue;
        if (include.runs[i].first > to) return;
        const Addr end = include.runs[i].last < to ? include.runs[i].last : to;
        Addr v = include.runs[i].first > from ? include.runs[i].first : from;
        for (;;) {
            while (x < omit.merged && omit.runs[x].last < v) ++x;
            next_address<Addr> next;
            if (x < omit.merged && omit.runs[x].first <= v) {
                Addr jump = omit.runs[x].last;
                if constexpr (std::is_same_v<Addr, ipv4_addr>) {
                    ipv4_addr current = v;
                    if (lookup != nullptr && exclusion_skip_fast(current, *lookup) &&
                        current > jump)
                        jump = current;
                }
                next = step_after(jump, step);
            } else {
                const Addr last =
                    x < omit.merged && omit.runs[x].first <= end ? omit.runs[x].first - 1u : end;
                next = next_of(stretch(v, last));
                if (next.stop) return;
            }
            if (next.none || next.at > end) break;
            v = next.at;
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

}  // namespace vozad
