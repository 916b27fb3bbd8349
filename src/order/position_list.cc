#include "order/position_list.h"

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "addr/x86_vectors.h"
#endif

#include "platform/system.h"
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

// The run holding position p: the last run with before <= p, scanned for
// from run i, at or before it.
inline std::size_t run_from(const position_list& l, std::size_t i, std::uint64_t p) {
    while (i + 1 < l.count && l.starts[i + 1].before <= p) ++i;
    return i;
}

// The address at position p of run i, nothing masked (modulo 2^32, as the
// bucket table's additions are).
inline ipv4_addr unmasked_address(const position_list& l, std::size_t i, std::uint64_t p) {
    return static_cast<ipv4_addr>(l.starts[i].base +
                                  static_cast<std::uint32_t>(p - l.starts[i].before) *
                                      static_cast<std::uint32_t>(l.step));
}

// The run holding position p, from the index's run for p's bucket on. Each
// bucket holds as many positions and there are at least as many buckets as
// runs, so a random position scans past at most one run boundary on
// average.
std::size_t run_of(const position_list& l, std::uint64_t p) {
    return run_from(l, l.index[p >> l.shift], p);
}

// The index's buckets, as a power of two: at least as many as the units
// (blocks or runs), so that most lookups find theirs at once or one on.
unsigned index_bits(std::size_t units) {
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < units) ++bits;
    return bits;
}

// The bits of a list's last position, n - 1: what the index's buckets split.
inline unsigned position_bits(std::uint64_t n) {
    return static_cast<unsigned>(std::bit_width(n == 0 ? 0 : n - 1));
}
inline unsigned position_bits(const address_count& n) {
    return n.over != 0 ? 128 : bit_width(n.low - 1);
}

// A run's addresses and its address k on, for either family: IPv4's in 64
// bits, since a run may be the whole space.
inline std::uint64_t run_width(const addr_run& r) {
    return std::uint64_t{r.last} - r.first + 1;
}
inline u128 run_width(const addr_run6& r) {
    return (r.last - r.first) + 1;
}
inline ipv4_addr run_address(const addr_run& r, std::uint64_t k) {
    return static_cast<ipv4_addr>(r.first + k);
}
inline ipv6_addr run_address(const addr_run6& r, u128 k) {
    return r.first + k;
}

// An index a batch lookup reads without asking for it first: up to this
// size its loads overlap as well by themselves (and larger ones are read
// faster asked for: 100,000 runs against 1,000,000 here).
constexpr std::size_t INDEX_IN_CACHE = 1024 * 1024;

// Fills the index of 2^buckets_log buckets over units 0 .. units - 1 of a
// list of either family whose last position has `width` bits, before(i)
// the positions ahead of unit i. False when memory ran out.
template <typename List, typename Before>
bool build_index(List& l, std::size_t units, unsigned buckets_log, unsigned width,
                 Before&& before) {
    using position = decltype(before(0));
    const std::size_t buckets = std::size_t{1} << buckets_log;
    l.index = static_cast<std::uint32_t*>(system_alloc_table(buckets * sizeof(std::uint32_t)));
    if (l.index == nullptr) return false;
    l.index_bytes = buckets * sizeof(std::uint32_t);
    l.shift = width > buckets_log ? width - buckets_log : 0;
    std::size_t i = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        const position p = (position{} + std::uint64_t{b}) << l.shift;
        while (i + 1 < units && before(i + 1) <= p) ++i;
        l.index[b] = static_cast<std::uint32_t>(i);
    }
    return true;
}

// The positions before a block as stored, and as compared.
inline std::uint32_t block_start(std::uint64_t n) {
    return static_cast<std::uint32_t>(n);  // below 2^32: a block starts before the end
}
inline u128 block_start(const address_count& n) {
    return n.low;  // a million runs never add up to the whole space
}
inline std::uint64_t position_of(std::uint32_t before) {
    return before;
}
inline u128 position_of(u128 before) {
    return before;
}
inline void count_positions(std::uint64_t& n, std::uint64_t more) {
    n += more;
}
inline void count_positions(address_count& n, u128 more) {
    count_add(n, more);
}

// A plain list of either family over its included runs themselves, with
// the positions before each block of them; half as many buckets as blocks,
// so that the index too stays small. False when memory ran out.
template <typename List, typename Runs>
bool build_plain(List& l, const Runs& include) {
    using before_type = std::remove_reference_t<decltype(*l.block_before)>;
    l.runs = include.runs;
    l.count = include.merged;
    l.blocks = (l.count + RUN_BLOCK - 1) / RUN_BLOCK;
    l.block_before =
        static_cast<before_type*>(system_alloc_table((l.blocks + 1) * sizeof(before_type)));
    if (l.block_before == nullptr) return false;
    l.n = {};
    for (std::size_t i = 0; i < l.count; ++i) {
        if (i % RUN_BLOCK == 0) l.block_before[i / RUN_BLOCK] = block_start(l.n);
        count_positions(l.n, run_width(l.runs[i]));
    }
    l.block_before[l.blocks] = {};  // read by the lookups' first step, never used
    l.first = l.runs[0].first;
    return build_index(l, l.blocks, index_bits(l.blocks / 2 + 1), position_bits(l.n),
                       [&](std::size_t b) { return position_of(l.block_before[b]); });
}

// Runs from which a plain list is looked up in place.
constexpr std::size_t PLAIN_RUNS = std::size_t{1} << 20;

// A plain list's address at p (either family), from the index's block b for
// it on: the last block with before <= p, then its runs' sizes added up,
// without a branch in a whole block.
template <typename List, typename Position>
inline auto plain_address(const List& l, Position p, std::size_t b) {
    b += static_cast<std::size_t>((b + 1 < l.blocks) & (l.block_before[b + 1] <= p));
    while (b + 1 < l.blocks && l.block_before[b + 1] <= p) ++b;
    const auto* r = l.runs + b * RUN_BLOCK;
    const std::size_t left = l.count - b * RUN_BLOCK;
    const std::size_t m = left < RUN_BLOCK ? left : RUN_BLOCK;
    Position end = l.block_before[b], start = end;
    std::size_t k = 0;
    const auto add = [&](std::size_t j) {
        end = end + run_width(r[j]);
        const bool past = end <= p;
        k += past;
        start = past ? end : start;
    };
    if (m == RUN_BLOCK) {
        for (std::size_t j = 0; j < RUN_BLOCK; ++j) add(j);
    } else {
        for (std::size_t j = 0; j < m; ++j) add(j);
    }
    return run_address(r[k], p - start);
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

// The widest bucket: where in it a run starts fits 15 bits.
constexpr unsigned BUCKET_BITS = 15;

// The largest bucket table: past it (a quarter of a million runs) the
// index and a scan, whose misses cost less than the table's.
constexpr std::size_t BUCKETS_MOST = std::size_t{4} << 20;
// The largest table for a few runs, which the index serves in less.
constexpr std::size_t BUCKETS_FEW = std::size_t{1} << 20;

// The bucket table a list gets, as 2^bits buckets, or 0 for none: unmasked,
// of two runs or more, its buckets narrow enough; two to four buckets a
// run, or one to two where that would pass the largest size.
unsigned bucket_bits(const position_list& l) {
    if (l.masked || l.count < 2) return 0;
    const unsigned width = position_bits(l.n);  // at least 1: two runs
    unsigned bits = index_bits(2 * l.count);    // one more than index_bits(count)
    if (bits > width) bits = width;
    const auto bytes = [](unsigned b) { return sizeof(position_list::bucket) << b; };
    if (bytes(bits) > BUCKETS_MOST && bits > index_bits(l.count)) --bits;
    // Few runs over many positions: buckets as wide as they may be, where
    // that takes little memory.
    if (width - bits > BUCKET_BITS && bytes(width - BUCKET_BITS) <= BUCKETS_FEW)
        bits = width - BUCKET_BITS;
    return width - bits <= BUCKET_BITS && bytes(bits) <= BUCKETS_MOST ? bits : 0;
}

// Fills the bucket table of 2^bits buckets. False when memory ran out.
bool build_buckets(position_list& l, unsigned bits) {
    using bucket = position_list::bucket;
    const unsigned width = position_bits(l.n);
    const std::size_t count = std::size_t{1} << bits;
    l.buckets = static_cast<bucket*>(system_alloc_table(count * sizeof(bucket)));
    if (l.buckets == nullptr) return false;
    l.bucket_bytes = count * sizeof(bucket);
    l.bucket_shift = width - bits;
    const std::uint64_t size = std::uint64_t{1} << l.bucket_shift;
    const auto step = static_cast<std::uint32_t>(l.step);
    // Modulo 2^32: the sum with a position's product is its address.
    const auto add = [&](std::size_t i) { return l.starts[i].base - l.starts[i].before * step; };
    std::size_t first = 0;  // the run holding the bucket's first position
    for (std::size_t b = 0; b < count; ++b) {
        const std::uint64_t from = std::uint64_t{b} * size;
        while (first + 1 < l.count && l.starts[first + 1].before <= from) ++first;
        std::size_t last = first;  // the last that starts in the bucket
        while (last + 1 < l.count && l.starts[last + 1].before < from + size) ++last;
        bucket& e = l.buckets[b];
        if (last - first > 2) {
            e = {{static_cast<std::uint32_t>(first), 0, 0}, {position_list::MULTI, 0}};
            continue;
        }
        e = {{add(first), add(first), add(first)}, {position_list::NONE, position_list::NONE}};
        for (std::size_t k = 1; k <= last - first; ++k) {
            e.from[k - 1] = static_cast<std::uint16_t>(l.starts[first + k].before - from);
            e.add[k] = add(first + k);
        }
    }
    return true;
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
    // Many plain runs, nothing excluded: the included runs as they are, where
    // a copy would double the memory (fewer are looked up faster by starts).
    l.plain = step == 1 && !l.masked && omit.merged == 0 && include.merged >= PLAIN_RUNS;
    l.count = 0;
    if (l.plain) return build_plain(l, include);
    // The included runs less the excluded ones (at a step above 1 there are
    // none): the stretches of a walk at step 1 with nothing else left out.
    // Runs -e leaves empty stay: they take no positions.
    const std::size_t most = include.merged + omit.merged;
    l.starts = static_cast<run_start*>(system_alloc_table((most + 1) * sizeof(run_start)));
    if (l.starts == nullptr) return false;
    std::uint64_t n = 0;
    walk_stretches(include, omit, 1, nullptr, [&](ipv4_addr v, ipv4_addr last) {
        const addr_run run{v, last};
        l.starts[l.count++] = {static_cast<std::uint32_t>(n),
                               static_cast<std::uint32_t>(l.masked ? rank(l, v) : v)};
        n += run_size(l, run);
        return std::uint64_t{last} + 1;
    });
    l.starts[l.count] = {0, 0};  // read by the lookups' first step, never used
    l.n = n;
    l.first = l.count > 0 ? l.starts[0].base : 0;
    if (const unsigned bits = bucket_bits(l)) return build_buckets(l, bits);
    return build_index(l, l.count, index_bits(l.count), position_bits(l.n),
                       [&](std::size_t i) { return position_of(l.starts[i].before); });
}

namespace {

// The address at position p from its bucket b of the table.
inline ipv4_addr bucket_address(const position_list& l, std::uint64_t p, std::uint32_t b) {
    const position_list::bucket& e = l.buckets[b];
    const auto q = static_cast<std::uint32_t>(p);
    if (e.from[0] == position_list::MULTI) [[unlikely]]
        return unmasked_address(l, run_from(l, e.add[0], p), p);
    // The runs that start in the bucket at or before q: an index, not a
    // branch, which random positions would mispredict.
    const std::uint32_t in = q & ((std::uint32_t{1} << l.bucket_shift) - 1);
    return q * static_cast<std::uint32_t>(l.step) + e.add[(in >= e.from[0]) + (in >= e.from[1])];
}

// Buckets asked for this many positions ahead of their lookup, in a table
// past this size (a smaller one is read as fast without: L2's here).
constexpr std::size_t BUCKETS_AHEAD = 16;
constexpr std::size_t BUCKETS_IN_CACHE = 256 * 1024;

// The batch lookup through the bucket table: one read a position, asked
// for a few positions ahead.
void look_up_buckets(const position_list& l, const std::uint32_t* at, std::size_t n,
                     ipv4_addr* out) {
    const unsigned shift = l.bucket_shift;
    const bool ask = l.bucket_bytes > BUCKETS_IN_CACHE;
    constexpr std::size_t MOST = 256;
    std::uint32_t bucket[MOST];
    for (std::size_t done = 0; done < n; done += MOST) {
        const std::size_t c = n - done < MOST ? n - done : MOST;
        const std::uint32_t* p = at + done;
        for (std::size_t t = 0; t < c; ++t) bucket[t] = p[t] >> shift;
        std::size_t t = 0;
        if (ask) {
            const std::size_t ahead = c < BUCKETS_AHEAD ? c : BUCKETS_AHEAD;
            for (std::size_t k = 0; k < ahead; ++k) __builtin_prefetch(&l.buckets[bucket[k]]);
            for (; t + BUCKETS_AHEAD < c; ++t) {
                __builtin_prefetch(&l.buckets[bucket[t + BUCKETS_AHEAD]]);
                out[done + t] = bucket_address(l, p[t], bucket[t]);
            }
        }
        for (; t < c; ++t) out[done + t] = bucket_address(l, p[t], bucket[t]);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Eight positions at a time: each bucket's starts and then its addition
// gathered, the few MULTI buckets' positions redone one by one.
__attribute__((target("avx2"))) void look_up_buckets_avx2(const position_list& l,
                                                          const std::uint32_t* at, std::size_t n,
                                                          ipv4_addr* out) {
    static_assert(
        sizeof(position_list::bucket) == 16 && offsetof(position_list::bucket, from) == 12,
        "a bucket's starts in its last four bytes");
    const unsigned shift = l.bucket_shift;
    const bool ask = l.bucket_bytes > BUCKETS_IN_CACHE;
    const __m128i by = _mm_cvtsi32_si128(static_cast<int>(shift));
    const __m256i inside = _mm256_set1_epi32(static_cast<int>((std::uint32_t{1} << shift) - 1));
    const __m256i step = _mm256_set1_epi32(static_cast<int>(l.step));
    const __m256i low = _mm256_set1_epi32(0xffff);
    // Offsets in bytes fit 32 bits: the table is at most BUCKETS_MOST.
    const auto* table = reinterpret_cast<const int*>(l.buckets);
    const auto* starts = reinterpret_cast<const int*>(&l.buckets[0].from[0]);
    std::size_t t = 0;
    for (; t + 8 <= n; t += 8) {
        if (ask && t + BUCKETS_AHEAD + 8 <= n)
            for (std::size_t k = t + BUCKETS_AHEAD; k < t + BUCKETS_AHEAD + 8; ++k)
                __builtin_prefetch(&l.buckets[at[k] >> shift]);
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + t));
        const __m256i offset = _mm256_slli_epi32(_mm256_srl_epi32(q, by), 4);
        const __m256i from = _mm256_i32gather_epi32(starts, offset, 1);
        const __m256i from0 = _mm256_and_si256(from, low);
        const __m256i from1 = _mm256_srli_epi32(from, 16);
        const __m256i in = _mm256_and_si256(q, inside);
        // 2 less one for each start past in: the additions' index.
        const __m256i which = _mm256_add_epi32(
            _mm256_set1_epi32(2),
            _mm256_add_epi32(_mm256_cmpgt_epi32(from0, in), _mm256_cmpgt_epi32(from1, in)));
        const __m256i add =
            _mm256_i32gather_epi32(table, _mm256_add_epi32(offset, _mm256_slli_epi32(which, 2)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + t),
                            _mm256_add_epi32(_mm256_mullo_epi32(q, step), add));
        int multi = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(from0, low)));
        // Rare: a MULTI bucket's position scans its runs.
        for (; multi != 0; multi &= multi - 1) {
            const auto k = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(multi)));
            out[t + k] = bucket_address(l, at[t + k], at[t + k] >> shift);
        }
    }
    look_up_buckets(l, at + t, n - t, out + t);
}

// Sixteen positions a round with AVX-512: each bucket read whole, 16 bytes
// at once, and four of them a vector, the vectors then turned so that each
// holds one field of all sixteen (a gather a field cost more than the
// loads); the additions picked by masks. Nothing asked for ahead: on the
// machines with AVX-512 measured, the asking cost more than it saved, the
// largest table too.
__attribute__((target("avx512f"))) void look_up_buckets_avx512(const position_list& l,
                                                               const std::uint32_t* at,
                                                               std::size_t n, ipv4_addr* out) {
    const unsigned shift = l.bucket_shift;
    const __m512i inside = _mm512_set1_epi32(static_cast<int>((std::uint32_t{1} << shift) - 1));
    const __m512i step = _mm512_set1_epi32(static_cast<int>(l.step));
    const __m512i low = _mm512_set1_epi32(0xffff);
    const position_list::bucket* const table = l.buckets;
    std::size_t t = 0;
    for (; t + 16 <= n; t += 16) {
        const auto bucket_of = [&](std::size_t k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&table[at[t + k] >> shift]));
        };
        // rows[j], lane L: the bucket of position 4L + j.
        __m512i rows[4];
        for (std::size_t j = 0; j < 4; ++j) {
            __m512i r = _mm512_castsi128_si512(bucket_of(j));
            r = _mm512_inserti32x4(r, bucket_of(4 + j), 1);
            r = _mm512_inserti32x4(r, bucket_of(8 + j), 2);
            rows[j] = _mm512_inserti32x4(r, bucket_of(12 + j), 3);
        }
        // Dword 4L + j of each: field k of position 4L + j's bucket.
        const __m512i t0 = _mm512_unpacklo_epi32(rows[0], rows[1]);
        const __m512i t1 = _mm512_unpackhi_epi32(rows[0], rows[1]);
        const __m512i t2 = _mm512_unpacklo_epi32(rows[2], rows[3]);
        const __m512i t3 = _mm512_unpackhi_epi32(rows[2], rows[3]);
        const __m512i add0 = _mm512_unpacklo_epi64(t0, t2);
        const __m512i add1 = _mm512_unpackhi_epi64(t0, t2);
        const __m512i add2 = _mm512_unpacklo_epi64(t1, t3);
        const __m512i from = _mm512_unpackhi_epi64(t1, t3);
        const __m512i q = _mm512_loadu_si512(at + t);
        const __m512i in = _mm512_and_si512(q, inside);
        const __m512i from0 = _mm512_and_si512(from, low);
        const __m512i from1 = _mm512_srli_epi32(from, 16);
        // A start past in for each run not yet begun: both, one, or none.
        const __mmask16 past0 = _mm512_cmpgt_epi32_mask(from0, in);
        const __mmask16 past1 = _mm512_cmpgt_epi32_mask(from1, in);
        __m512i add = _mm512_mask_mov_epi32(add2, static_cast<__mmask16>(past0 ^ past1), add1);
        add = _mm512_mask_mov_epi32(add, static_cast<__mmask16>(past0 & past1), add0);
        _mm512_storeu_si512(out + t, _mm512_add_epi32(_mm512_mullo_epi32(q, step), add));
        // Rare: a MULTI bucket's position scans its runs.
        for (unsigned multi = _mm512_cmpeq_epi32_mask(from0, low); multi != 0; multi &= multi - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(multi));
            out[t + k] = bucket_address(l, at[t + k], at[t + k] >> shift);
        }
    }
    look_up_buckets(l, at + t, n - t, out + t);
}

constexpr bucket_lookup EVERY_LOOKUP[] = {{"generic", look_up_buckets},
                                          {"avx2", look_up_buckets_avx2},
                                          {"avx512f", look_up_buckets_avx512}};

// How many of EVERY_LOOKUP this CPU runs.
std::size_t lookups_here() {
    __builtin_cpu_init();  // so the answer is right even before constructors ran
    if (!__builtin_cpu_supports("avx2")) return 1;
    return __builtin_cpu_supports("avx512f") ? 3 : 2;
}
#else
constexpr bucket_lookup EVERY_LOOKUP[] = {{"generic", look_up_buckets}};

std::size_t lookups_here() {
    return 1;
}
#endif

// What addresses_at takes: the widest lookup, chosen once.
bucket_lookup_fn chosen_lookup = nullptr;

}  // namespace

std::span<const bucket_lookup> bucket_lookups() {
    return {EVERY_LOOKUP, lookups_here()};
}

ipv4_addr address_at(const position_list& l, std::uint64_t p) {
    if (l.buckets != nullptr)
        return bucket_address(l, p, static_cast<std::uint32_t>(p >> l.bucket_shift));
    if (l.plain) return plain_address(l, p, l.index[p >> l.shift]);
    const std::size_t i = run_of(l, p);
    if (l.masked) return select(l, l.starts[i].base + (p - l.starts[i].before));
    return unmasked_address(l, i, p);
}

namespace {

// The batch lookup of either family, in three stages a few positions
// apart: a position's index entry asked for, then read and the memory it
// names asked for, then the position resolved from its entry,
// resolve(p, entry). The misses of neighbouring positions overlap, and
// none waits for a whole batch's to be asked for first.
template <typename List, typename Position, typename Address, typename Bucket, typename Resolve>
void look_up_batch(const List& l, const Position* at, std::size_t n, Address* out, Bucket&& bucket,
                   Resolve&& resolve) {
    // How far ahead of its resolve a position's entry is read, and its
    // entry asked for: about what the misses of the two reads take here.
    constexpr std::size_t READ_AHEAD = 12, ASK_AHEAD = 2 * READ_AHEAD;
    constexpr std::size_t RING = 16;
    static_assert(RING > READ_AHEAD && (RING & (RING - 1)) == 0, "a ring of entries read ahead");
    const bool ask = l.index_bytes > INDEX_IN_CACHE;
    std::uint32_t from[RING];
    // Asked for in the loops themselves: GCC takes a function that does
    // nothing but prefetch for one without effects, and drops its calls.
    const auto index_of = [&](std::size_t t) { return &l.index[bucket(at[t])]; };
    const auto read_index = [&](std::size_t t) {
        const std::uint32_t e = *index_of(t);
        from[t % RING] = e;
        if (l.plain) {
            __builtin_prefetch(&l.block_before[e]);
            __builtin_prefetch(&l.runs[e * RUN_BLOCK]);
            __builtin_prefetch(&l.runs[e * RUN_BLOCK + RUN_BLOCK - 1]);
        } else {
            __builtin_prefetch(&l.starts[e]);
        }
    };
    if (ask)
        for (std::size_t t = 0; t < n && t < ASK_AHEAD; ++t) __builtin_prefetch(index_of(t));
    for (std::size_t t = 0; t < n && t < READ_AHEAD; ++t) read_index(t);
    for (std::size_t t = 0; t < n; ++t) {
        if (ask && t + ASK_AHEAD < n) __builtin_prefetch(index_of(t + ASK_AHEAD));
        if (t + READ_AHEAD < n) read_index(t + READ_AHEAD);
        out[t] = resolve(at[t], from[t % RING]);
    }
}

}  // namespace

void addresses_at(const position_list& l, const std::uint32_t* at, std::size_t n, ipv4_addr* out) {
    if (l.count == 1 && !l.masked) {  // one run: arithmetic, modulo 2^32
        const std::uint32_t base = l.starts[0].base, step = static_cast<std::uint32_t>(l.step);
        if (step == 1)  // no multiply: SSE2 has none of 32 bits
            for (std::size_t t = 0; t < n; ++t) out[t] = base + at[t];
        else
            for (std::size_t t = 0; t < n; ++t) out[t] = base + at[t] * step;
        return;
    }
    const auto bucket = [&](std::uint64_t p) { return p >> l.shift; };
    if (l.plain) {
        look_up_batch(l, at, n, out, bucket,
                      [&](std::uint64_t p, std::size_t b) { return plain_address(l, p, b); });
        return;
    }
    if (l.buckets != nullptr) {
        if (chosen_lookup == nullptr) chosen_lookup = bucket_lookups().back().look_up;
        chosen_lookup(l, at, n, out);
        return;
    }
    // The run holding p from the index's i for it on: most scans take one
    // step or none, the first without a branch.
    const auto run_at = [&](std::uint64_t p, std::size_t i) {
        i += (i + 1 < l.count) & (l.starts[i + 1].before <= p);
        return run_from(l, i, p);
    };
    if (l.masked) {
        look_up_batch(l, at, n, out, bucket, [&](std::uint64_t p, std::size_t i) {
            i = run_at(p, i);
            return select(l, l.starts[i].base + (p - l.starts[i].before));
        });
        return;
    }
    look_up_batch(l, at, n, out, bucket, [&](std::uint64_t p, std::size_t i) {
        return unmasked_address(l, run_at(p, i), p);
    });
}

void free_position_list(position_list& l) {
    system_free_table(l.starts);
    system_free_table(l.index);
    system_free_table(l.block_before);
    system_free_table(l.buckets);
    l.buckets = nullptr;
    l.bucket_bytes = 0;
    l.starts = nullptr;
    l.index = nullptr;
    l.index_bytes = 0;
    l.block_before = nullptr;
    l.runs = nullptr;
    l.count = 0;
    l.blocks = 0;
    l.n = 0;
}

bool build_position_list(position_list6& l, const run_set6& include, const run_set6& omit,
                         std::uint32_t step) {
    l.step = step;
    l.count = 0;
    l.n = {};
    l.plain = step == 1 && omit.merged == 0 && include.merged >= PLAIN_RUNS;
    if (l.plain) return build_plain(l, include);
    // An excluded run splits an included one at most once; one slot more.
    const std::size_t most = include.merged + omit.merged + 1;
    l.starts = static_cast<run_start6*>(system_alloc_table(most * sizeof(run_start6)));
    if (l.starts == nullptr) return false;
    walk_stretches(include, omit, step, nullptr, [&](ipv6_addr v, ipv6_addr last) {
        const u128 after = divide(last - v, step).quotient;  // positions after v's
        l.starts[l.count++] = {l.n.low, v};
        count_add(l.n, after + 1);
        if (after + 1 == u128{}) ++l.n.over;  // the whole space at step 1
        return step_after(v + multiply_add(after, step, 0).value, step);
    });
    l.starts[l.count] = {};  // read by the lookups' first step, never used
    l.first = l.count > 0 ? l.starts[0].base : ipv6_addr{};
    return build_index(l, l.count, index_bits(l.count), position_bits(l.n),
                       [&](std::size_t i) { return position_of(l.starts[i].before); });
}

void addresses_at(const position_list6& l, const u128* at, std::size_t n, ipv6_addr* out) {
    const auto bucket = [&](u128 q) { return (q >> l.shift).lo; };
    if (l.plain) {
        look_up_batch(l, at, n, out, bucket,
                      [&](u128 q, std::size_t b) { return plain_address(l, q, b); });
        return;
    }
    // Most scans take one step or none, the first without a branch.
    look_up_batch(l, at, n, out, bucket, [&](u128 q, std::size_t i) {
        i += static_cast<std::size_t>((i + 1 < l.count) & (l.starts[i + 1].before <= q));
        while (i + 1 < l.count && l.starts[i + 1].before <= q) ++i;
        return l.starts[i].base + multiply_add(q - l.starts[i].before, l.step, 0).value;
    });
}

void addresses_at(const position_list6& l, const std::uint32_t* at, std::size_t n, ipv6_addr* out) {
    if (l.plain) {  // its blocks' positions are 128 bits: widened a few at a time
        constexpr std::size_t MOST = 64;
        u128 wide[MOST];
        for (std::size_t done = 0; done < n; done += MOST) {
            const std::size_t c = n - done < MOST ? n - done : MOST;
            for (std::size_t t = 0; t < c; ++t) wide[t] = u128_of(at[done + t]);
            addresses_at(l, wide, c, out + done);
        }
        return;
    }
    // Every stretch starts below n <= 2^32, and a position's offset in its
    // stretch times the step stays below 2^64.
    if (l.count == 1) {
        for (std::size_t t = 0; t < n; ++t)
            out[t] = l.starts[0].base + u128_of(std::uint64_t{at[t]} * l.step);
        return;
    }
    const auto bucket = [&](std::uint64_t q) { return q >> l.shift; };
    look_up_batch(l, at, n, out, bucket, [&](std::uint64_t q, std::size_t i) {
        i += static_cast<std::size_t>((i + 1 < l.count) & (l.starts[i + 1].before.lo <= q));
        while (i + 1 < l.count && l.starts[i + 1].before.lo <= q) ++i;
        return l.starts[i].base + u128_of((q - l.starts[i].before.lo) * l.step);
    });
}

void free_position_list(position_list6& l) {
    system_free_table(l.starts);
    system_free_table(l.index);
    system_free_table(l.block_before);
    l = position_list6{};
}

}  // namespace vozad
