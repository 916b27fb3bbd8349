#include "set/run_set.h"

#include <cstdlib>
#include <cstring>

namespace vozad {

namespace {

constexpr std::size_t INLINE_RUNS = 4;
// Merge once RUN_SET_MIN_PENDING runs wait, or a share of the merged ones if
// that is more: what waits never outgrows the merged set by much.
// How large what waits may grow against the merged runs: half as many for
// IPv4 (at the peak about 16 bytes a merged run: the runs, what waits and
// the sort's other half of it), a quarter for IPv6, whose runs cost four
// times as much, so that its peak stays near 48 bytes a merged run.
constexpr std::size_t pending_share(const run_set&) {
    return 2;
}
constexpr std::size_t pending_share(const run_set6&) {
    return 4;
}

// Makes room for at least want runs, keeping what is there.
template <typename Set>
bool reserve(Set& set, std::size_t want) {
    using run = typename Set::run;
    if (set.runs == nullptr) {
        set.runs = set.inline_runs;
        set.capacity = INLINE_RUNS;
    }
    if (want <= set.capacity) return true;
    std::size_t grown = set.capacity + set.capacity / 2;
    if (grown < want) grown = want;
    if (grown > SIZE_MAX / sizeof(run)) return false;
    run* moved;
    if (set.runs == set.inline_runs) {
        moved = static_cast<run*>(std::malloc(grown * sizeof(run)));
        if (moved != nullptr) std::memcpy(moved, set.inline_runs, set.count * sizeof(run));
    } else {
        moved = static_cast<run*>(std::realloc(set.runs, grown * sizeof(run)));
    }
    if (moved == nullptr) return false;
    set.runs = moved;
    set.capacity = grown;
    return true;
}

template <typename Set>
bool reserve_scratch(Set& set, std::size_t want) {
    using run = typename Set::run;
    if (want <= INLINE_RUNS && set.scratch_capacity == 0) {
        set.scratch = set.inline_scratch;
        return true;
    }
    if (want <= set.scratch_capacity) return true;
    if (want > SIZE_MAX / sizeof(run)) return false;
    std::free(set.scratch_capacity == 0 ? nullptr : set.scratch);
    set.scratch = static_cast<run*>(std::malloc(want * sizeof(run)));
    set.scratch_capacity = set.scratch == nullptr ? 0 : want;
    return set.scratch != nullptr;
}

std::size_t radix_counts[3][1u << 11];

// Sorts n runs by first, three passes of 11 bits, their counts taken in one
// reading; the result ends in b.
void radix_sort(addr_run* a, addr_run* b, std::size_t n) {
    constexpr unsigned BITS = 11, BUCKETS = 1u << BITS;
    auto& counts = radix_counts;
    std::memset(counts, 0, sizeof counts);
    for (std::size_t i = 0; i < n; ++i) {
        const ipv4_addr v = a[i].first;
        ++counts[0][v & (BUCKETS - 1)];
        ++counts[1][(v >> BITS) & (BUCKETS - 1)];
        ++counts[2][v >> (2 * BITS)];
    }
    addr_run* from = a;
    addr_run* to = b;
    for (unsigned pass = 0; pass < 3; ++pass) {
        std::size_t* c = counts[pass];
        std::size_t at = 0;
        for (unsigned d = 0; d < BUCKETS; ++d) {
            const std::size_t here = c[d];
            c[d] = at;
            at += here;
        }
        const unsigned shift = pass * BITS;
        for (std::size_t i = 0; i < n; ++i)
            to[c[(from[i].first >> shift) & (BUCKETS - 1)]++] = from[i];
        addr_run* t = from;
        from = to;
        to = t;
    }
    // Three passes: the sorted runs are in b.
}

// An IPv6 run's sort key: sixteen 8-bit digits, lowest first.
unsigned digit_of(const addr_run6& r, unsigned d) {
    const std::uint64_t half = d < 8 ? r.first.lo : r.first.hi;
    return static_cast<unsigned>(half >> (8 * (d % 8))) & 0xffu;
}

std::size_t radix_counts6[16][256];

// Sorts n runs by first: every digit's counts in one reading, then a pass
// per digit, skipping a digit every run shares (most runs of a list share
// their top ones); the result ends in a or b, which it returns.
addr_run6* radix_sort(addr_run6* a, addr_run6* b, std::size_t n) {
    auto& counts = radix_counts6;
    std::memset(counts, 0, sizeof counts);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t lo = a[i].first.lo, hi = a[i].first.hi;
        for (unsigned d = 0; d < 8; ++d) {
            ++counts[d][(lo >> (8 * d)) & 0xff];
            ++counts[8 + d][(hi >> (8 * d)) & 0xff];
        }
    }
    addr_run6* from = a;
    addr_run6* to = b;
    for (unsigned d = 0; d < 16; ++d) {
        std::size_t* c = counts[d];
        if (c[digit_of(from[0], d)] == n) continue;
        std::size_t at = 0;
        for (unsigned k = 0; k < 256; ++k) {
            const std::size_t here = c[k];
            c[k] = at;
            at += here;
        }
        for (std::size_t i = 0; i < n; ++i) to[c[digit_of(from[i], d)]++] = from[i];
        addr_run6* t = from;
        from = to;
        to = t;
    }
    return from;
}

// Sorts what was added into scratch: the IPv4 sort always ends there.
void sort_pending(run_set& set, std::size_t m, std::size_t p) {
    radix_sort(set.runs + m, set.scratch, p);
}
void sort_pending(run_set6& set, std::size_t m, std::size_t p) {
    if (p < 256) {
        // A few runs, the operands' or a short list's: the passes would cost more.
        addr_run6* s = set.scratch;
        for (std::size_t i = 0; i < p; ++i) {
            const addr_run6 r = set.runs[m + i];
            std::size_t k = i;
            for (; k > 0 && s[k - 1].first > r.first; --k) s[k] = s[k - 1];
            s[k] = r;
        }
        return;
    }
    const addr_run6* sorted = radix_sort(set.runs + m, set.scratch, p);
    if (sorted != set.scratch) std::memcpy(set.scratch, sorted, p * sizeof(addr_run6));
}

template <typename Set>
bool add(Set& set, decltype(Set::run::first) first, decltype(Set::run::first) last) {
    if (set.count - set.merged >= set.merge_at && !run_set_merge(set)) return false;
    if (!reserve(set, set.count + 1)) return false;
    set.runs[set.count++] = {first, last};
    return true;
}

template <typename Set>
bool merge(Set& set) {
    using run = typename Set::run;
    const std::size_t m = set.merged;
    const std::size_t p = set.count - m;
    if (p == 0) return true;
    if (!reserve_scratch(set, p)) return false;
    run* runs = set.runs;
    // Sort what waits into scratch, then merge from the back into runs.
    sort_pending(set, m, p);
    std::size_t i = m, j = p, k = m + p;
    while (j > 0) {
        if (i > 0 && runs[i - 1].first > set.scratch[j - 1].first)
            runs[--k] = runs[--i];
        else
            runs[--k] = set.scratch[--j];
    }
    // Coalesce overlapping and adjacent runs in place. Sorted, so a first of
    // 0 overlaps; otherwise first - 1 cannot wrap.
    std::size_t out = 0;
    for (std::size_t r = 1; r < m + p; ++r) {
        if (runs[r].first <= runs[out].last || runs[r].first - 1 == runs[out].last) {
            if (runs[r].last > runs[out].last) runs[out].last = runs[r].last;
        } else {
            runs[++out] = runs[r];
        }
    }
    set.merged = set.count = out + 1;
    const std::size_t share = set.merged / pending_share(set);
    set.merge_at = share > RUN_SET_MIN_PENDING ? share : RUN_SET_MIN_PENDING;
    return true;
}

template <typename Set>
void free_runs(Set& set) {
    if (set.runs != set.inline_runs) std::free(set.runs);
    if (set.scratch != set.inline_scratch) std::free(set.scratch);
    set.runs = set.scratch = nullptr;
    set.merged = set.count = set.capacity = set.scratch_capacity = 0;
    set.merge_at = RUN_SET_MIN_PENDING;
}

}  // namespace

bool run_set_add_slow(run_set& set, ipv4_addr first, ipv4_addr last) {
    return add(set, first, last);
}
bool run_set_add_slow(run_set6& set, ipv6_addr first, ipv6_addr last) {
    return add(set, first, last);
}
bool run_set_merge(run_set& set) {
    return merge(set);
}
bool run_set_merge(run_set6& set) {
    return merge(set);
}
bool run_set_merge(target_set& set) {
    return merge(set.v4) && merge(set.v6);
}
void run_set_free(run_set& set) {
    free_runs(set);
}
void run_set_free(run_set6& set) {
    free_runs(set);
}
void run_set_free(target_set& set) {
    free_runs(set.v4);
    free_runs(set.v6);
}

std::uint64_t run_set_size(const run_set& set) {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < set.merged; ++i)
        n += std::uint64_t{set.runs[i].last} - set.runs[i].first + 1;
    return n;
}

address_count run_set_size(const run_set6& set) {
    address_count n;
    for (std::size_t i = 0; i < set.merged; ++i) {
        count_add(n, set.runs[i].last - set.runs[i].first);
        count_add(n, u128_of(1));
    }
    return n;
}

}  // namespace vozad
