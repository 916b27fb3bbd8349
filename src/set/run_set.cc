#include "set/run_set.h"

#include <cstdlib>
#include <cstring>

namespace vozad {

namespace {

constexpr std::size_t INLINE_RUNS = 4;
// Merge once this many runs wait, or half the merged ones if that is more:
// what waits never outgrows the merged set by much.
constexpr std::size_t MIN_PENDING = 65536;

// Makes room for at least want runs, keeping what is there.
bool reserve(run_set& set, std::size_t want) {
    if (set.runs == nullptr) {
        set.runs = set.inline_runs;
        set.capacity = INLINE_RUNS;
    }
    if (want <= set.capacity) return true;
    std::size_t grown = set.capacity + set.capacity / 2;
    if (grown < want) grown = want;
    if (grown > SIZE_MAX / sizeof(addr_run)) return false;
    addr_run* moved;
    if (set.runs == set.inline_runs) {
        moved = static_cast<addr_run*>(std::malloc(grown * sizeof(addr_run)));
        if (moved != nullptr) std::memcpy(moved, set.inline_runs, set.count * sizeof(addr_run));
    } else {
        moved = static_cast<addr_run*>(std::realloc(set.runs, grown * sizeof(addr_run)));
    }
    if (moved == nullptr) return false;
    set.runs = moved;
    set.capacity = grown;
    return true;
}

bool reserve_scratch(run_set& set, std::size_t want) {
    if (want <= INLINE_RUNS && set.scratch_capacity == 0) {
        set.scratch = set.inline_scratch;
        return true;
    }
    if (want <= set.scratch_capacity) return true;
    if (want > SIZE_MAX / sizeof(addr_run)) return false;
    std::free(set.scratch_capacity == 0 ? nullptr : set.scratch);
    set.scratch = static_cast<addr_run*>(std::malloc(want * sizeof(addr_run)));
    set.scratch_capacity = set.scratch == nullptr ? 0 : want;
    return set.scratch != nullptr;
}

std::size_t radix_counts[1u << 11];

// Sorts n runs by first, three passes of 11 bits; the result ends in b.
void radix_sort(addr_run* a, addr_run* b, std::size_t n) {
    constexpr unsigned BITS = 11, BUCKETS = 1u << BITS;
    std::size_t* counts = radix_counts;
    addr_run* from = a;
    addr_run* to = b;
    for (unsigned shift = 0; shift < 32; shift += BITS) {
        std::memset(counts, 0, BUCKETS * sizeof *counts);
        for (std::size_t i = 0; i < n; ++i) ++counts[(from[i].first >> shift) & (BUCKETS - 1)];
        std::size_t at = 0;
        for (unsigned d = 0; d < BUCKETS; ++d) {
            const std::size_t here = counts[d];
            counts[d] = at;
            at += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            to[counts[(from[i].first >> shift) & (BUCKETS - 1)]++] = from[i];
        addr_run* t = from;
        from = to;
        to = t;
    }
    // Three passes: the sorted runs are in b.
}

}  // namespace

bool run_set_add(run_set& set, ipv4_addr first, ipv4_addr last) {
    const std::size_t pending = set.count - set.merged;
    if (pending >= MIN_PENDING && pending >= set.merged / 2 && !run_set_merge(set)) return false;
    if (!reserve(set, set.count + 1)) return false;
    set.runs[set.count++] = {first, last};
    return true;
}

bool run_set_merge(run_set& set) {
    const std::size_t m = set.merged;
    const std::size_t p = set.count - m;
    if (p == 0) return true;
    if (!reserve_scratch(set, p)) return false;
    addr_run* runs = set.runs;
    // Sort what waits into scratch, then merge from the back into runs.
    radix_sort(runs + m, set.scratch, p);
    std::size_t i = m, j = p, k = m + p;
    while (j > 0) {
        if (i > 0 && runs[i - 1].first > set.scratch[j - 1].first)
            runs[--k] = runs[--i];
        else
            runs[--k] = set.scratch[--j];
    }
    // Coalesce overlapping and adjacent runs in place.
    std::size_t out = 0;
    for (std::size_t r = 1; r < m + p; ++r) {
        if (std::uint64_t{runs[r].first} <= std::uint64_t{runs[out].last} + 1) {
            if (runs[r].last > runs[out].last) runs[out].last = runs[r].last;
        } else {
            runs[++out] = runs[r];
        }
    }
    set.merged = set.count = out + 1;
    return true;
}

void run_set_free(run_set& set) {
    if (set.runs != set.inline_runs) std::free(set.runs);
    if (set.scratch != set.inline_scratch) std::free(set.scratch);
    set.runs = set.scratch = nullptr;
    set.merged = set.count = set.capacity = set.scratch_capacity = 0;
}

std::uint64_t run_set_size(const run_set& set) {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < set.merged; ++i)
        n += std::uint64_t{set.runs[i].last} - set.runs[i].first + 1;
    return n;
}

}  // namespace vozad
