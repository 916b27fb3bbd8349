#include "order/permutation.h"

#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "addr/x86_vectors.h"
#endif

namespace vozad {

std::uint64_t next_key(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

namespace {

// One round's mix of a half (at most 16 bits) and its key.
inline std::uint32_t mix(std::uint32_t half, std::uint32_t key) {
    std::uint32_t h = (half ^ key) * 0x9e3779b1u;
    h ^= h >> 15;
    h *= 0x85ebca77u;
    h ^= h >> 13;
    return h;
}

inline std::uint32_t mask(unsigned bits) {
    return bits >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << bits) - 1;
}

// One pass of the network over the domain of 2^(left + right) positions.
inline std::uint64_t encrypt(const permutation& p, std::uint64_t x) {
    unsigned lb = p.left_bits, rb = p.right_bits;
    auto left = static_cast<std::uint32_t>(x >> rb);
    auto right = static_cast<std::uint32_t>(x) & mask(rb);
    for (const std::uint32_t key : p.keys) {
        // (L, R) -> (R, L ^ F(R)): the halves trade places and widths.
        const std::uint32_t next = (left ^ mix(right, key)) & mask(lb);
        left = right;
        right = next;
        const unsigned t = lb;
        lb = rb;
        rb = t;
    }
    return (std::uint64_t{left} << rb) | right;
}

}  // namespace

permutation make_permutation(std::uint64_t n, std::uint64_t seed) {
    permutation p;
    p.n = n;
    unsigned k = 0;
    while (k < 32 && (std::uint64_t{1} << k) < n) ++k;
    p.left_bits = k / 2;
    p.right_bits = k - k / 2;
    std::uint64_t state = seed;
    for (std::uint32_t& key : p.keys) key = static_cast<std::uint32_t>(next_key(state) >> 32);
    return p;
}

std::uint64_t permute(const permutation& p, std::uint64_t i) {
    std::uint64_t x = encrypt(p, i);
    while (x >= p.n) x = encrypt(p, x);
    return x;
}

namespace {

// The batch, written once: the halves of every position in arrays, each
// round a loop over them that the compiler turns into vector code (and, in
// the AVX2 and AVX-512 copies below, into 8 and 16 lanes at a time). The
// same integer steps as encrypt, so the order is the same on every
// machine. In 32 bits: every position below n <= 2^32 fits, and the lanes
// stay narrow (lanes past count compute garbage that is never used).
template <std::size_t N>
[[gnu::always_inline]] inline bool encrypt_batch(const permutation& p, const std::uint32_t* in,
                                                 std::size_t count, std::uint32_t* out,
                                                 std::uint32_t base) {
    static_assert(N >= 1, "a batch");
    const unsigned rb = p.right_bits, lb = p.left_bits;
    const std::uint32_t rmask = mask(rb), lmask = mask(lb);
    std::uint32_t left[N], right[N];
    for (std::size_t j = 0; j < N; ++j) {
        left[j] = rb >= 32 ? 0 : in[j] >> rb;
        right[j] = in[j] & rmask;
    }
    for (int round = 0; round < 4; ++round) {
        // Rounds 0 and 2 leave a new right half as wide as the left one was.
        const std::uint32_t keep = round % 2 == 0 ? lmask : rmask;
        const std::uint32_t key = p.keys[round];
        for (std::size_t j = 0; j < N; ++j) {
            std::uint32_t h = (right[j] ^ key) * 0x9e3779b1u;
            h ^= h >> 15;
            h *= 0x85ebca77u;
            h ^= h >> 13;
            const std::uint32_t next = (left[j] ^ h) & keep;
            left[j] = right[j];
            right[j] = next;
        }
    }
    std::uint32_t joined[N];
    for (std::size_t j = 0; j < N; ++j) joined[j] = (rb >= 32 ? 0 : left[j] << rb) | right[j];
    // Whether any landed at n or past it: the largest, which a full batch
    // finds in vector code too.
    std::uint32_t largest = 0;
    if (count == N) {
        for (std::size_t j = 0; j < N; ++j) {
            out[j] = joined[j] + base;
            largest = joined[j] > largest ? joined[j] : largest;
        }
    } else {
        for (std::size_t j = 0; j < count; ++j) {
            out[j] = joined[j] + base;
            largest = joined[j] > largest ? joined[j] : largest;
        }
    }
    return largest >= p.n;
}

constexpr std::size_t LANES = 64;
static_assert(LANES <= 64, "a lane a bit of the pass's answer");

// The lanes of out[0, count) whose position, less base, is at n or past it,
// a bit each.
std::uint64_t past_lanes(const std::uint32_t* out, std::size_t count, std::uint64_t n,
                         std::uint32_t base) {
    std::uint64_t past = 0;
    for (std::size_t j = 0; j < count; ++j)
        past |= std::uint64_t{static_cast<std::uint32_t>(out[j] - base) >= n} << j;
    return past;
}

std::uint64_t encrypt_64(const permutation& p, const std::uint32_t* in, std::size_t count,
                         std::uint32_t* out, std::uint32_t base) {
    return encrypt_batch<LANES>(p, in, count, out, base) ? past_lanes(out, count, p.n, base) : 0;
}

std::size_t gather_walkers(const std::uint32_t* passed, std::uint64_t past, std::uint32_t base,
                           const std::uint32_t* index_of, std::uint32_t offset,
                           std::uint32_t* values, std::uint32_t* indexes) {
    std::size_t w = 0;
    for (; past != 0; past &= past - 1) {
        const auto j = static_cast<std::size_t>(std::countr_zero(past));
        values[w] = passed[j] - base;
        indexes[w++] = index_of[j] + offset;
    }
    return w;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// past_lanes for a whole pass, eight lanes a compare (n < 2^32 here, or no
// lane is past it).
__attribute__((target("avx2"))) std::uint64_t past_lanes_avx2(const std::uint32_t* out,
                                                              std::uint64_t n, std::uint32_t base) {
    // Unsigned x > last as signed, both with the top bit flipped.
    const __m256i flip = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    const __m256i last = _mm256_xor_si256(
        _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(n - 1))), flip);
    const __m256i less = _mm256_set1_epi32(static_cast<int>(base));
    std::uint64_t past = 0;
    for (std::size_t j = 0; j < LANES; j += 8) {
        const __m256i x = _mm256_xor_si256(
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + j)), less),
            flip);
        const auto bits = static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(x, last))));
        past |= std::uint64_t{bits} << j;
    }
    return past;
}

__attribute__((target("avx2"))) std::uint64_t encrypt_64_avx2(const permutation& p,
                                                              const std::uint32_t* in,
                                                              std::size_t count, std::uint32_t* out,
                                                              std::uint32_t base) {
    if (!encrypt_batch<LANES>(p, in, count, out, base)) return 0;
    return count == LANES ? past_lanes_avx2(out, p.n, base) : past_lanes(out, count, p.n, base);
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same rounds sixteen lanes a vector, written out so that the halves
// of all 64 lanes stay in registers from the first round to the last (the
// compiler's form of the loops keeps them in memory between rounds), and
// the lanes past the end found by compares straight into masks.
__attribute__((target("avx512f"))) std::uint64_t encrypt_64_avx512(const permutation& p,
                                                                   const std::uint32_t* in,
                                                                   std::size_t count,
                                                                   std::uint32_t* out,
                                                                   std::uint32_t base) {
    static_assert(LANES == 64, "four vectors of sixteen");
    const __m128i rb = _mm_cvtsi32_si128(static_cast<int>(p.right_bits));
    const __m512i rmask = _mm512_set1_epi32(static_cast<int>(mask(p.right_bits)));
    const __m512i lmask = _mm512_set1_epi32(static_cast<int>(mask(p.left_bits)));
    const __m512i m1 = _mm512_set1_epi32(static_cast<int>(0x9e3779b1u));
    const __m512i m2 = _mm512_set1_epi32(static_cast<int>(0x85ebca77u));
    __m512i left[4], right[4];
    for (int v = 0; v < 4; ++v) {
        const __m512i x = _mm512_loadu_si512(in + 16 * v);
        left[v] = _mm512_srl_epi32(x, rb);  // 0 where rb is 32 or more
        right[v] = _mm512_and_si512(x, rmask);
    }
    for (int round = 0; round < 4; ++round) {
        const __m512i keep = round % 2 == 0 ? lmask : rmask;
        const __m512i key = _mm512_set1_epi32(static_cast<int>(p.keys[round]));
        for (int v = 0; v < 4; ++v) {
            __m512i h = _mm512_mullo_epi32(_mm512_xor_si512(right[v], key), m1);
            h = _mm512_xor_si512(h, _mm512_srli_epi32(h, 15));
            h = _mm512_mullo_epi32(h, m2);
            h = _mm512_xor_si512(h, _mm512_srli_epi32(h, 13));
            const __m512i next = _mm512_and_si512(_mm512_xor_si512(left[v], h), keep);
            left[v] = right[v];
            right[v] = next;
        }
    }
    const __m512i last = _mm512_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(p.n - 1)));
    const __m512i less = _mm512_set1_epi32(static_cast<int>(base));
    const std::uint64_t lanes =
        count >= LANES ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    std::uint64_t past = 0;
    for (int v = 0; v < 4; ++v) {
        const __m512i joined = _mm512_or_si512(_mm512_sll_epi32(left[v], rb), right[v]);
        const auto here = static_cast<__mmask16>(lanes >> (16 * v));
        _mm512_mask_storeu_epi32(out + 16 * v, here, _mm512_add_epi32(joined, less));
        // n is at most 2^32: past its last where it is below that.
        if (p.n <= 0xffffffffu)
            past |= std::uint64_t{_mm512_mask_cmpgt_epu32_mask(here, joined, last)} << (16 * v);
    }
    return past;
}

// gather_walkers with AVX-512: each vector of lanes compressed in a
// register and stored whole, every lane read before the first store.
__attribute__((target("avx512f,popcnt"))) std::size_t gather_walkers_avx512(
    const std::uint32_t* passed, std::uint64_t past, std::uint32_t base,
    const std::uint32_t* index_of, std::uint32_t offset, std::uint32_t* values,
    std::uint32_t* indexes) {
    const __m512i less = _mm512_set1_epi32(static_cast<int>(base));
    const __m512i more = _mm512_set1_epi32(static_cast<int>(offset));
    __m512i value[4], index[4];
    __mmask16 lanes[4];
    for (int v = 0; v < 4; ++v) {
        lanes[v] = static_cast<__mmask16>(past >> (16 * v));
        value[v] = _mm512_maskz_loadu_epi32(lanes[v], passed + 16 * v);
        index[v] = _mm512_maskz_loadu_epi32(lanes[v], index_of + 16 * v);
    }
    std::size_t w = 0;
    for (int v = 0; v < 4; ++v) {
        _mm512_storeu_si512(
            values + w, _mm512_maskz_compress_epi32(lanes[v], _mm512_sub_epi32(value[v], less)));
        _mm512_storeu_si512(
            indexes + w, _mm512_maskz_compress_epi32(lanes[v], _mm512_add_epi32(index[v], more)));
        w += static_cast<std::size_t>(_mm_popcnt_u32(lanes[v]));
    }
    return w;
}

constexpr permutation_pass EVERY_PASS[] = {{"generic", encrypt_64, gather_walkers},
                                           {"avx2", encrypt_64_avx2, gather_walkers},
                                           {"avx512f", encrypt_64_avx512, gather_walkers_avx512}};

// How many of EVERY_PASS this CPU runs.
std::size_t passes_here() {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return 1;
    return __builtin_cpu_supports("avx512f") ? 3 : 2;
}
#else
constexpr permutation_pass EVERY_PASS[] = {{"generic", encrypt_64, gather_walkers}};

std::size_t passes_here() {
    return 1;
}
#endif

}  // namespace

std::span<const permutation_pass> permutation_passes() {
    // Passes past the first need the CPU's say-so.
    return {EVERY_PASS, passes_here()};
}

namespace {

// Each lane's own number, what a first pass's walkers are indexed from.
constexpr auto LANE_NUMBERS = [] {
    struct numbers {
        std::uint32_t at[LANES];
    } n{};
    for (std::uint32_t j = 0; j < LANES; ++j) n.at[j] = j;
    return n;
}();

// Positions at most this many a call, so that where each belongs in out
// fits 32 bits.
constexpr std::size_t MOST_A_CALL = std::size_t{1} << 30;

// Positions that land at n or past walk on, gathered from the passes as
// they come and walked on 64 at a time as soon as that many wait: a pass
// costs the same for one lane as for 64, and a walker's bookkeeping is a
// few vector steps, not a branch of its own. The few left at the end go
// in smaller passes.
template <typename Position>
void batch_through(const permutation_pass& pass, const permutation& p, std::uint64_t first,
                   std::uint64_t stride, std::size_t count, Position* out, std::uint32_t base) {
    std::uint32_t in[LANES], done_in[LANES];
    // Fewer than 2 * LANES wait, and a gather may write 16 past its last.
    constexpr std::size_t ROOM = 2 * LANES + 16;
    std::uint32_t walk_from[ROOM];  // each walker's position
    std::uint32_t walk_to[ROOM];    // where each walker belongs in out
    std::size_t walking = 0;
    // A pass over the last c walkers: each written out, those still past n
    // gathered back in their places.
    const auto walk_last = [&](std::size_t c) {
        const std::size_t s = walking - c;
        // A pass reads 64 lanes whatever its count: fewer go through in,
        // which the first pass filled, so that none is read unset.
        const std::uint32_t* walkers = walk_from + s;
        if (c < LANES)
            walkers = static_cast<std::uint32_t*>(std::memcpy(in, walkers, c * sizeof in[0]));
        const std::uint64_t past = pass.pass(p, walkers, c, done_in, base);
        for (std::size_t w = 0; w < c; ++w) out[walk_to[s + w]] = static_cast<Position>(done_in[w]);
        walking = s + pass.gather(done_in, past, base, walk_to + s, 0, walk_from + s, walk_to + s);
    };
    for (std::size_t done = 0; done < count; done += LANES) {
        const std::size_t c = count - done < LANES ? count - done : LANES;
        const auto from = static_cast<std::uint32_t>(first + done * stride);
        const auto step = static_cast<std::uint32_t>(stride);
        for (std::size_t j = 0; j < LANES; ++j) in[j] = from + static_cast<std::uint32_t>(j) * step;
        // Positions of 32 bits are written in place: a copy of each pass
        // cost a third as much as the pass.
        std::uint32_t* passed = done_in;
        if constexpr (std::is_same_v<Position, std::uint32_t>) passed = out + done;
        const std::uint64_t past = pass.pass(p, in, c, passed, base);
        if constexpr (!std::is_same_v<Position, std::uint32_t>)
            for (std::size_t j = 0; j < c; ++j) out[done + j] = done_in[j];
        if (past != 0) {
            walking +=
                pass.gather(passed, past, base, LANE_NUMBERS.at, static_cast<std::uint32_t>(done),
                            walk_from + walking, walk_to + walking);
            while (walking >= LANES) walk_last(LANES);
        }
    }
    while (walking > 0) walk_last(walking);
}

// batch_through a share of MOST_A_CALL positions at a time.
template <typename Position>
void batch_all(const permutation_pass& pass, const permutation& p, std::uint64_t first,
               std::uint64_t stride, std::size_t count, Position* out, std::uint32_t base = 0) {
    for (std::size_t done = 0; done < count; done += MOST_A_CALL) {
        const std::size_t c = count - done < MOST_A_CALL ? count - done : MOST_A_CALL;
        batch_through(pass, p, first + done * stride, stride, c, out + done, base);
    }
}

// What permute_batch takes: the widest pass, chosen once; a plain pointer,
// no guarded static.
const permutation_pass* chosen_pass = nullptr;

const permutation_pass& widest_pass() {
    if (chosen_pass == nullptr) chosen_pass = &permutation_passes().back();
    return *chosen_pass;
}

}  // namespace

void permute_batch_with(const permutation_pass& pass, const permutation& p, std::uint64_t first,
                        std::uint64_t stride, std::size_t count, std::uint64_t* out) {
    batch_all(pass, p, first, stride, count, out);
}

void permute_batch(const permutation& p, std::uint64_t first, std::uint64_t stride,
                   std::size_t count, std::uint64_t* out) {
    batch_all(widest_pass(), p, first, stride, count, out);
}

void permute_batch(const permutation& p, std::uint64_t first, std::uint64_t stride,
                   std::size_t count, std::uint32_t* out, std::uint32_t base) {
    batch_all(widest_pass(), p, first, stride, count, out, base);
}

}  // namespace vozad
