#include "set/run_set.h"

#include <cstdlib>
#include <cstring>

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
    // Grown in place where it can be: the pages it has already touched
    // are not faulted in and cleared again (what it holds is of no use).
    void* grown =
        std::realloc(set.scratch_capacity == 0 ? nullptr : set.scratch, want * sizeof(run));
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

// Coalesces sorted runs in place; returns how many are left.
template <typename Run>
std::size_t coalesce(Run* runs, std::size_t n) {
    // Sorted, so a first of 0 overlaps; otherwise first - 1 cannot wrap.
    std::size_t out = 0;
    for (std::size_t r = 1; r < n; ++r) {
        if (runs[r].first <= runs[out].last || runs[r].first - 1u == runs[out].last) {
            if (runs[r].last > runs[out].last) runs[out].last = runs[r].last;
        } else {
            runs[++out] = runs[r];
        }
    }
    return out + 1;
}

template <typename Set>
bool merge(Set& set) {
    using run = typename Set::run;
    const std::size_t m = set.merged;
    const std::size_t p = set.count - m;
    if (p == 0) return true;
    if (!reserve_scratch(set, p)) return false;
    run* const runs = set.runs;
    const run* const waiting = set.scratch;
    sort_runs(runs + m, set.scratch, p);
    std::size_t j = coalesce(set.scratch, p);
    if (m == 0) {
        std::memcpy(static_cast<void*>(runs), waiting, j * sizeof(run));
        set.merged = set.count = j;
    } else {
        // Both sides are sorted and disjoint, so ordered by last as by first:
        // merge from the top down by last, which lets runs join as they come
        // (a run that joins the one being built can only lower its first).
        std::size_t i = m, k = m + p;
        run cur = runs[i - 1].last > waiting[j - 1].last ? runs[--i] : waiting[--j];
        // x joins the run being built, or that run is written and x begins
        // the next; never below i: one run at least is held back.
        const auto take = [&](const run& x) {
            if (joins(x, cur)) {
                if (x.first < cur.first) cur.first = x.first;
            } else {
                runs[--k] = cur;
                cur = x;
            }
        };
        while (i > 0 && j > 0) {
            const run a = runs[i - 1], b = waiting[j - 1];
            const bool take_b = b.last > a.last;
            j -= take_b;
            i -= !take_b;
            take(pick_one(take_b, a, b));
        }
        while (j > 0) take(waiting[--j]);
        // What is left of the merged runs is in place: once a run no longer
        // joins and nothing has joined (k == i + 1), the rest stays as it is.
        while (i > 0 && joins(runs[i - 1], cur)) {
            if (runs[i - 1].first < cur.first) cur.first = runs[i - 1].first;
            --i;
        }
        runs[--k] = cur;
        if (k != i) std::memmove(static_cast<void*>(runs + i), runs + k, (m + p - k) * sizeof(run));
        set.merged = set.count = i + (m + p - k);
    }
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
        count_run(n, set.runs[i].first, set.runs[i].last);
    }
    return n;
}

}  // namespace vozad
