#include "set/run_set.h"

#include <cstdint>
#include <cstring>

#include "platform/system.h"
#include "set/run_sort.h"

namespace vozad {

namespace {

constexpr std::size_t INLINE_RUNS = 4;
// Merge once RUN_SET_MIN_PENDING runs wait, or a share of the merged ones if
// that is more: what waits never outgrows the merged set by much.
// How large what waits may grow against the merged runs: as many for IPv4
// (at the peak about 24 bytes a merged run: the runs, what waits and the
// sort's other half of it; each merge reads every merged run, so the fewer
// the faster), a quarter for IPv6, whose runs cost four times as much, so
// that its peak stays near 48 bytes a merged run.
constexpr std::size_t pending_share(const run_set&) {
    return 1;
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
        moved = static_cast<run*>(system_grow_array(nullptr, 0, 0, grown * sizeof(run)));
        if (moved != nullptr) std::memcpy(moved, set.inline_runs, set.count * sizeof(run));
    } else {
        moved = static_cast<run*>(system_grow_array(set.runs, set.capacity * sizeof(run),
                                                    set.count * sizeof(run), grown * sizeof(run)));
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
    // Grown in place where it can be: the pages it has already touched
    // are not faulted in and cleared again (what it holds is of no use).
    void* grown = system_grow_array(set.scratch_capacity == 0 ? nullptr : set.scratch,
                                    set.scratch_capacity * sizeof(run), 0, want * sizeof(run));
    if (grown == nullptr) return false;  // the old one is still there, and still freed with the set
    set.scratch = static_cast<run*>(grown);
    set.scratch_capacity = want;
    return true;
}

template <typename Set>
bool add(Set& set, decltype(Set::run::first) first, decltype(Set::run::first) last) {
    if (set.count - set.merged >= set.merge_at && !run_set_merge(set)) return false;
    if (!reserve(set, set.count + 1)) return false;
    set.runs[set.count++] = {first, last};
    return true;
}

// Whether x, whose last is at most cur's, touches or overlaps cur.
bool joins(const addr_run& x, const addr_run& cur) {
    return std::uint64_t{x.last} + 1 >= cur.first;
}
bool joins(const addr_run6& x, const addr_run6& cur) {
    return x.last >= cur.first || x.last + 1u == cur.first;
}

// a when pick is false, else b, without a branch: which side a merge takes
// next is as good as random.
template <typename Run>
Run pick_one(bool pick, const Run& a, const Run& b) {
    static_assert(sizeof(Run) % 8 == 0);
    constexpr std::size_t WORDS = sizeof(Run) / 8;
    std::uint64_t wa[WORDS], wb[WORDS];
    std::memcpy(wa, &a, sizeof a);
    std::memcpy(wb, &b, sizeof b);
    const std::uint64_t mask = 0 - std::uint64_t{pick};
    for (std::size_t w = 0; w < WORDS; ++w) wa[w] ^= (wa[w] ^ wb[w]) & mask;
    Run r;
    std::memcpy(&r, wa, sizeof r);
    return r;
}

// Coalesces the n sorted runs of from into to (from itself, or where none
// of them lies); returns how many are left.
template <typename Run>
std::size_t coalesce(const Run* from, Run* to, std::size_t n) {
    // Sorted, so a first of 0 overlaps; otherwise first - 1 cannot wrap.
    std::size_t out = 0;
    to[0] = from[0];
    for (std::size_t r = 1; r < n; ++r) {
        if (from[r].first <= to[out].last || from[r].first - 1u == to[out].last) {
            if (from[r].last > to[out].last) to[out].last = from[r].last;
        } else {
            to[++out] = from[r];
        }
    }
    return out + 1;
}

// One merge from the top down by last: runs[i_stop, i) and waiting[j_stop,
// j), both sorted and disjoint, into runs below k, joining runs as they come
// (a run that joins the one being built can only lower its first). Safe in
// place while k stays at or above i + j - j_stop, which each step keeps.
template <typename Run>
struct merge_chain {
    Run* runs;
    const Run* waiting;
    std::size_t i, i_stop, j, j_stop, k;
    Run cur;  // the run being built, below every run written
};

template <typename Run>
merge_chain<Run> start_chain(Run* runs, const Run* waiting, std::size_t i, std::size_t i_stop,
                             std::size_t j, std::size_t j_stop, std::size_t k) {
    merge_chain<Run> c{runs, waiting, i, i_stop, j, j_stop, k, {}};
    c.cur = i > i_stop && runs[i - 1].last > waiting[j - 1].last ? runs[--c.i] : waiting[--c.j];
    return c;
}

// x joins the run being built, or that run is written and x begins the next.
template <typename Run>
[[gnu::always_inline]] inline void take(merge_chain<Run>& c, const Run& x) {
    if (joins(x, c.cur)) {
        if (x.first < c.cur.first) c.cur.first = x.first;
    } else {
        c.runs[--c.k] = c.cur;
        c.cur = x;
    }
}

// Takes the higher of the two runs next (i > i_stop, j > j_stop).
template <typename Run>
[[gnu::always_inline]] inline void step(merge_chain<Run>& c) {
    const Run a = c.runs[c.i - 1], b = c.waiting[c.j - 1];
    const bool take_b = b.last > a.last;
    c.j -= take_b;
    c.i -= !take_b;
    take(c, pick_one(take_b, a, b));
}

// Ends a chain: what is left of the merged runs stays where it is, from
// i_stop to i, once one no longer joins; the chain's runs are at [k, its
// start).
template <typename Run>
void finish(merge_chain<Run>& c) {
    while (c.i > c.i_stop && c.j > c.j_stop) step(c);
    while (c.j > c.j_stop) take(c, c.waiting[--c.j]);
    while (c.i > c.i_stop && joins(c.runs[c.i - 1], c.cur)) {
        if (c.runs[c.i - 1].first < c.cur.first) c.cur.first = c.runs[c.i - 1].first;
        --c.i;
    }
    c.runs[--c.k] = c.cur;
}

// Below this many runs a merge goes as one chain, and IPv6's always: its
// runs are four times as long, and its chains no faster two at a time.
constexpr std::size_t TWO_CHAINS_FROM = 4096;

// Merges runs[0, m) with the j sorted, disjoint runs of waiting into runs
// (room for m + p); returns how many runs the set has. One chain waits on
// its loads at every step: two, over the runs below and above a pivot, wait
// side by side.
template <typename Run>
std::size_t merge_runs(Run* runs, std::size_t m, const Run* waiting, std::size_t j, std::size_t p) {
    if (m + j < TWO_CHAINS_FROM || j < 2 || sizeof(Run) > 8) {
        merge_chain<Run> c = start_chain(runs, waiting, m, 0, j, 0, m + p);
        finish(c);
        if (c.k != c.i)
            std::memmove(static_cast<void*>(runs + c.i), runs + c.k, (m + p - c.k) * sizeof(Run));
        return c.i + (m + p - c.k);
    }
    // The pivot: the middle waiting run's last. Merged runs that end above
    // it are moved up by as many runs as wait below it, which makes the
    // room the lower chain writes in.
    const std::size_t b = j / 2;
    const auto pivot = waiting[b].last;
    std::size_t a = 0, n = m;  // a: how many merged runs end below the pivot
    while (n > 0) {
        const std::size_t half = n / 2;
        if (runs[a + half].last < pivot) {
            a += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    std::memmove(static_cast<void*>(runs + a + b), runs + a, (m - a) * sizeof(Run));
    merge_chain<Run> low = start_chain(runs, waiting, a, 0, b, 0, a + b);
    merge_chain<Run> high = start_chain(runs, waiting, m + b, a + b, j, b, m + p);
    while (low.i > 0 && low.j > 0 && high.i > high.i_stop && high.j > high.j_stop) {
        step(low);
        step(high);
    }
    finish(low);
    finish(high);
    // The lower chain's runs after what it left in place; then the higher
    // chain's, whose lowest may reach down over the lower runs' top. (It
    // leaves no merged run in place: each ends at the pivot or above, where
    // its last waiting run ends, and so is taken before it or joins it.)
    std::size_t count = low.i + (a + b - low.k);
    std::memmove(static_cast<void*>(runs + low.i), runs + low.k, (a + b - low.k) * sizeof(Run));
    Run& lowest = runs[high.k];
    while (count > 0 && joins(runs[count - 1], lowest)) {
        if (runs[count - 1].first < lowest.first) lowest.first = runs[count - 1].first;
        --count;
    }
    std::memmove(static_cast<void*>(runs + count), runs + high.k, (m + p - high.k) * sizeof(Run));
    return count + (m + p - high.k);
}

template <typename Set>
bool merge(Set& set) {
    using run = typename Set::run;
    const std::size_t m = set.merged;
    const std::size_t p = set.count - m;
    if (p == 0) return true;
    if (!reserve_scratch(set, p)) return false;
    run* const runs = set.runs;
    // Coalesced out of wherever the sort left them: the copy is the
    // coalescing's own.
    const run* const sorted = sort_runs(runs + m, set.scratch, p);
    if (m == 0) {
        set.merged = set.count = coalesce(sorted, runs, p);
    } else {
        const std::size_t j = coalesce(sorted, set.scratch, p);
        // Both sides are sorted and disjoint, so ordered by last as by first.
        set.merged = set.count = merge_runs(runs, m, set.scratch, j, p);
    }
    const std::size_t share = set.merged / pending_share(set);
    set.merge_at = share > RUN_SET_MIN_PENDING ? share : RUN_SET_MIN_PENDING;
    return true;
}

template <typename Set>
void free_runs(Set& set) {
    using run = typename Set::run;
    if (set.runs != set.inline_runs) system_free_array(set.runs, set.capacity * sizeof(run));
    if (set.scratch != set.inline_scratch)
        system_free_array(set.scratch, set.scratch_capacity * sizeof(run));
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
        count_run(n, set.runs[i].first, set.runs[i].last);
    }
    return n;
}

}  // namespace vozad
