#include "order/position_list.h"

#include <bit>
#include <cstdlib>

#include "set/stretches.h"

namespace vozad {

namespace {

// Allowed addresses below x (x up to 2^32).
std::uint64_t rank(const position_list& l, std::uint64_t x) {
    if (x >> 32) return l.weight[0] * l.below[0][256];
    std::uint64_t r = 0;
    for (int g = 0; g < 4; ++g) {
        const unsigned d = (x >> (24 - 8 * g)) & 0xff;
        r += l.below[g][d] * l.weight[g];
        if (l.below[g][d + 1] == l.below[g][d]) return r;  // d itself is left out
    }
    return r;
}

// The allowed address of rank r.
ipv4_addr select(const position_list& l, std::uint64_t r) {
    ipv4_addr v = 0;
    for (int g = 0; g < 4; ++g) {
        const std::uint64_t j = r / l.weight[g];
        r -= j * l.weight[g];
        v = v << 8 | l.nth[g][j];
    }
    return v;
}

// Candidates in run i: all of it, its allowed addresses, or its progression.
std::uint64_t run_size(const position_list& l, const addr_run& run) {
    if (l.masked) return rank(l, std::uint64_t{run.last} + 1) - rank(l, run.first);
    return (std::uint64_t{run.last} - run.first) / l.step + 1;
}

// The run holding position p: the last run with before <= p, from the
// index's run for p's bucket on. Each bucket holds as many positions and
// there are at least as many buckets as runs, so a random position scans
// past at most one run boundary on average.
std::size_t run_of(const position_list& l, std::uint64_t p) {
    std::size_t i = l.index[p >> l.shift];
    while (i + 1 < l.count && l.starts[i + 1].before <= p) ++i;
    return i;
}

// The index's buckets, as a power of two: at least as many as the runs, so
// that most lookups find their run at once or one step on.
unsigned index_bits(std::size_t runs) {
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < runs) ++bits;
    return bits;
}

// Fills the index over the runs' positions.
void build_index(position_list& l) {
    const unsigned buckets_log = index_bits(l.count);
    const std::size_t buckets = std::size_t{1} << buckets_log;
    const auto width = static_cast<unsigned>(std::bit_width(l.n == 0 ? 0 : l.n - 1));
    l.shift = width > buckets_log ? width - buckets_log : 0;
    std::size_t i = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::uint64_t p = std::uint64_t{b} << l.shift;
        while (i + 1 < l.count && l.starts[i + 1].before <= p) ++i;
        l.index[b] = static_cast<std::uint32_t>(i);
    }
}

}  // namespace

bool positions_known(std::uint32_t step, const exclude_table* pattern, const run_set& omit) {
    return step == 1 || (pattern == nullptr && omit.merged == 0);
}

namespace {

// The counting tables of the octets -e allows.
void count_allowed(position_list& l, const exclude_table& pattern) {
    exclude_lookup lookup;
    build_exclude_lookup(pattern, lookup);
    for (int g = 0; g < 4; ++g) {
        unsigned allowed = 0;
        for (unsigned v = 0; v < 256; ++v) {
            l.below[g][v] = static_cast<std::uint16_t>(allowed);
            if (!lookup.hit[g][v]) l.nth[g][allowed++] = static_cast<std::uint8_t>(v);
        }
        l.below[g][256] = static_cast<std::uint16_t>(allowed);
    }
    l.weight[3] = 1;
    for (int g = 2; g >= 0; --g) l.weight[g] = l.weight[g + 1] * l.below[g + 1][256];
}

}  // namespace

bool leaves_out(const run_set& include, const run_set& omit, const exclude_table* pattern) {
    std::size_t x = 0;
    for (std::size_t i = 0; i < include.merged; ++i) {
        const addr_run& run = include.runs[i];
        while (x < omit.merged && omit.runs[x].last < run.first) ++x;
        if (x < omit.merged && omit.runs[x].first <= run.last) return true;
    }
    if (pattern == nullptr) return false;
    position_list l;
    l.masked = true;
    count_allowed(l, *pattern);
    for (std::size_t i = 0; i < include.merged; ++i) {
        const addr_run& run = include.runs[i];
        if (run_size(l, run) != std::uint64_t{run.last} - run.first + 1) return true;
    }
    return false;
}

bool build_position_list(position_list& l, const run_set& include, const run_set& omit,
                         std::uint32_t step, const exclude_table* pattern) {
    l.step = step;
    l.masked = pattern != nullptr;
    if (l.masked) count_allowed(l, *pattern);
    // The included runs less the excluded ones (at a step above 1 there are
    // none): the stretches of a walk at step 1 with nothing else left out.
    const std::size_t most = include.merged + omit.merged;
    addr_run* runs = static_cast<addr_run*>(std::malloc((most + 1) * sizeof(addr_run)));
    l.starts = static_cast<run_start*>(std::malloc((most + 1) * sizeof(run_start)));
    if (runs == nullptr || l.starts == nullptr) {
        std::free(runs);
        return false;
    }
    l.count = 0;
    walk_stretches(include, omit, 1, nullptr, [&](ipv4_addr v, ipv4_addr last) {
        runs[l.count++] = {v, last};
        return std::uint64_t{last} + 1;
    });
    // Runs -e leaves empty stay: they take no positions.
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < l.count; ++i) {
        l.starts[i] = {
            static_cast<std::uint32_t>(n),
            static_cast<std::uint32_t>(l.masked ? rank(l, runs[i].first) : runs[i].first)};
        n += run_size(l, runs[i]);
    }
    std::free(runs);
    l.starts[l.count] = {0, 0};  // read by the lookups' first step, never used
    l.n = n;
    l.index = static_cast<std::uint32_t*>(
        std::malloc((std::size_t{1} << index_bits(l.count)) * sizeof(std::uint32_t)));
    if (l.index == nullptr) return false;
    build_index(l);
    return true;
}

ipv4_addr address_at(const position_list& l, std::uint64_t p) {
    const std::size_t i = run_of(l, p);
    const std::uint64_t k = p - l.starts[i].before;
    if (l.masked) return select(l, l.starts[i].base + k);
    return static_cast<ipv4_addr>(l.starts[i].base + k * l.step);
}

void addresses_at(const position_list& l, const std::uint64_t* at, std::size_t n, ipv4_addr* out) {
    for (std::size_t t = 0; t < n; ++t) __builtin_prefetch(&l.index[at[t] >> l.shift]);
    // The index's runs, whose starts are then asked for in turn.
    constexpr std::size_t MOST = 64;
    std::uint32_t from[MOST];
    for (std::size_t done = 0; done < n; done += MOST) {
        const std::size_t c = n - done < MOST ? n - done : MOST;
        for (std::size_t t = 0; t < c; ++t) {
            from[t] = l.index[at[done + t] >> l.shift];
            __builtin_prefetch(&l.starts[from[t]]);
        }
        for (std::size_t t = 0; t < c; ++t) {
            const std::uint64_t p = at[done + t];
            std::size_t i = from[t];
            // Most scans take one step or none: the first without a branch.
            i += (i + 1 < l.count) & (l.starts[i + 1].before <= p);
            while (i + 1 < l.count && l.starts[i + 1].before <= p) ++i;
            const std::uint64_t k = p - l.starts[i].before;
            out[done + t] = l.masked ? select(l, l.starts[i].base + k)
                                     : static_cast<ipv4_addr>(l.starts[i].base + k * l.step);
        }
    }
}

void free_position_list(position_list& l) {
    std::free(l.starts);
    std::free(l.index);
    l.starts = nullptr;
    l.index = nullptr;
    l.count = 0;
    l.n = 0;
}

bool build_position_list(position_list6& l, const run_set6& include, const run_set6& omit,
                         std::uint32_t step) {
    l.step = step;
    // An excluded run splits an included one at most once.
    const std::size_t most = include.merged + omit.merged + 1;
    l.starts = static_cast<run_start6*>(std::malloc(most * sizeof(run_start6)));
    if (l.starts == nullptr) return false;
    l.count = 0;
    l.n = {};
    walk_stretches6(include, omit, step, [&](ipv6_addr v, ipv6_addr last) {
        const u128 after = divide(last - v, step).quotient;  // positions after v's
        l.starts[l.count++] = {l.n.low, v};
        count_add(l.n, after + 1);
        if (after + 1 == u128{}) ++l.n.over;  // the whole space at step 1
        return step_after(v + multiply_add(after, step, 0).value, step);
    });
    const unsigned buckets_log = index_bits(l.count);
    const std::size_t buckets = std::size_t{1} << buckets_log;
    l.index = static_cast<std::uint32_t*>(std::malloc(buckets * sizeof(std::uint32_t)));
    if (l.index == nullptr) return false;
    const unsigned width = l.n.over != 0 ? 128 : bit_width(l.n.low - 1);
    l.shift = width > buckets_log ? width - buckets_log : 0;
    std::size_t i = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        const u128 q = u128_of(b) << l.shift;
        while (i + 1 < l.count && l.starts[i + 1].before <= q) ++i;
        l.index[b] = static_cast<std::uint32_t>(i);
    }
    return true;
}

void addresses_at(const position_list6& l, const u128* at, std::size_t n, ipv6_addr* out) {
    constexpr std::size_t MOST = 64;
    std::uint32_t from[MOST];
    for (std::size_t done = 0; done < n; done += MOST) {
        const std::size_t c = n - done < MOST ? n - done : MOST;
        for (std::size_t t = 0; t < c; ++t)
            __builtin_prefetch(&l.index[(at[done + t] >> l.shift).lo]);
        for (std::size_t t = 0; t < c; ++t) {
            from[t] = l.index[(at[done + t] >> l.shift).lo];
            __builtin_prefetch(&l.starts[from[t]]);
        }
        for (std::size_t t = 0; t < c; ++t) {
            const u128 q = at[done + t];
            std::size_t i = from[t];  // then the last stretch with before <= q
            while (i + 1 < l.count && l.starts[i + 1].before <= q) ++i;
            out[done + t] =
                l.starts[i].base + multiply_add(q - l.starts[i].before, l.step, 0).value;
        }
    }
}

void free_position_list(position_list6& l) {
    std::free(l.starts);
    std::free(l.index);
    l = position_list6{};
}

}  // namespace vozad
