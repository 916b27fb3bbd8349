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

constexpr permutation_pass EVERY_PASS[] = {
    {"generic", encrypt_64}, {"avx2", encrypt_64_avx2}, {"avx512f", encrypt_64_avx512}};

// How many of EVERY_PASS this CPU runs.
std::size_t passes_here() {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return 1;
    return __builtin_cpu_supports("avx512f") ? 3 : 2;
}
#else
constexpr permutation_pass EVERY_PASS[] = {{"generic", encrypt_64}};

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

// Positions still walking, gathered from a whole batch's passes: walked on
// together, since a pass of 64 lanes costs the same for one walker.
constexpr std::size_t WALKERS = 4 * LANES;

template <typename Position>
void batch_through(permutation_pass_fn pass, const permutation& p, std::uint64_t first,
                   std::uint64_t stride, std::size_t count, Position* out, std::uint32_t base = 0) {
    std::uint32_t in[LANES], done_in[LANES];
    std::uint32_t walk_from[WALKERS];  // each walker's value, read only below walking
    std::size_t walk_to[WALKERS];      // where each walker belongs in out
    std::size_t walking = 0;
    const auto walk_on = [&] {
        while (walking > 0) {
            std::size_t still = 0;
            for (std::size_t s = 0; s < walking; s += LANES) {
                const std::size_t c = walking - s < LANES ? walking - s : LANES;
                // Into in, which a first pass has filled: the lanes past c
                // the pass ignores are never left unset.
                std::memcpy(in, walk_from + s, c * sizeof in[0]);
                pass(p, in, c, done_in, 0);
                // Compacted in place: a walker moves down, never past one unread.
                for (std::size_t w = 0; w < c; ++w) {
                    out[walk_to[s + w]] = static_cast<Position>(done_in[w] + base);
                    walk_to[still] = walk_to[s + w];
                    walk_from[still] = done_in[w];
                    still += done_in[w] >= p.n;
                }
            }
            walking = still;
        }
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
        const std::uint64_t past = pass(p, in, c, passed, base);
        if constexpr (!std::is_same_v<Position, std::uint32_t>)
            for (std::size_t j = 0; j < c; ++j) out[done + j] = done_in[j];
        if (past != 0) {
            // Just the lanes that walk on, by their bits. Room for a whole
            // pass is left below WALKERS.
            for (std::uint64_t left = past; left != 0; left &= left - 1) {
                const auto j = static_cast<std::size_t>(std::countr_zero(left));
                walk_to[walking] = done + j;
                walk_from[walking++] = passed[j] - base;
            }
            if (walking > WALKERS - LANES) walk_on();
        }
    }
    walk_on();
}

// What permute_batch takes: the widest pass, chosen once; a plain pointer,
// no guarded static.
permutation_pass_fn chosen_pass = nullptr;

}  // namespace

void permute_batch_with(const permutation_pass& pass, const permutation& p, std::uint64_t first,
                        std::uint64_t stride, std::size_t count, std::uint64_t* out) {
    batch_through(pass.pass, p, first, stride, count, out);
}

void permute_batch(const permutation& p, std::uint64_t first, std::uint64_t stride,
                   std::size_t count, std::uint64_t* out) {
    if (chosen_pass == nullptr) chosen_pass = permutation_passes().back().pass;
    batch_through(chosen_pass, p, first, stride, count, out);
}

void permute_batch(const permutation& p, std::uint64_t first, std::uint64_t stride,
                   std::size_t count, std::uint32_t* out, std::uint32_t base) {
    if (chosen_pass == nullptr) chosen_pass = permutation_passes().back().pass;
    batch_through(chosen_pass, p, first, stride, count, out, base);
}

}  // namespace vozad
