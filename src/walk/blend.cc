#include "walk/blend.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "addr/x86_vectors.h"
#endif

#include "walk/format.h"

namespace vozad {

namespace {

// The pass for vectors of V bytes. Written once; the compiler maps it to the
// vector unit of the target (SSE2 or AVX2, NEON, VSX) or to scalar code.
template <std::size_t V>
[[gnu::always_inline]] inline void blend_v(char* out, const char* image, std::size_t n, sentinels s,
                                           char tens, char units) {
    typedef unsigned char vec __attribute__((vector_size(V), aligned(1), may_alias));
    typedef unsigned char aligned_vec __attribute__((vector_size(V), may_alias));
    static_assert(2 * V <= BLEND_SLOP, "a round writes two vectors");
    const auto tens_s = static_cast<unsigned char>(s.tens);
    const auto units_s = static_cast<unsigned char>(s.units);
    const vec want_tens = vec{} + tens_s;
    const vec want_units = vec{} + units_s;
    // x ^ (sentinel ^ digit) is the digit where x is the sentinel.
    const vec flip_tens =
        vec{} + static_cast<unsigned char>(tens_s ^ static_cast<unsigned char>(tens));
    const vec flip_units =
        vec{} + static_cast<unsigned char>(units_s ^ static_cast<unsigned char>(units));
    // One unaligned vector first; from then on stores start on V-byte
    // boundaries of out, the first overlapping it with the same bytes.
    const std::size_t head =
        static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(out)) & (V - 1);
    std::size_t k = 0;
    if (head != 0) {
        vec x = *reinterpret_cast<const vec*>(image);
        x ^= (reinterpret_cast<vec>(x == want_tens) & flip_tens) |
             (reinterpret_cast<vec>(x == want_units) & flip_units);
        *reinterpret_cast<vec*>(out) = x;
        k = head;
    }
    // Two vectors a round: the loop's own count and branch cost as much as a
    // vector's work.
    for (; k < n; k += 2 * V) {
        vec x = *reinterpret_cast<const vec*>(image + k);
        vec y = *reinterpret_cast<const vec*>(image + k + V);
        x ^= (reinterpret_cast<vec>(x == want_tens) & flip_tens) |
             (reinterpret_cast<vec>(x == want_units) & flip_units);
        y ^= (reinterpret_cast<vec>(y == want_tens) & flip_tens) |
             (reinterpret_cast<vec>(y == want_units) & flip_units);
        *reinterpret_cast<aligned_vec*>(out + k) = reinterpret_cast<aligned_vec>(x);
        *reinterpret_cast<aligned_vec*>(out + k + V) = reinterpret_cast<aligned_vec>(y);
    }
}

void blend_16(char* out, const char* image, std::size_t n, sentinels s, char tens, char units) {
    blend_v<16>(out, image, n, s, tens, units);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) void blend_32(char* out, const char* image, std::size_t n,
                                              sentinels s, char tens, char units) {
    blend_v<32>(out, image, n, s, tens, units);
}
// AVX-512BW's byte masks put the digits in with two masked moves, where
// the generic form's compares and ands cost more than the copy. Always
// inlined: no vector goes by the stack (mingw's is not aligned for it).
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void blend_vector_64(
    char* to, const char* from, __m512i want_tens, __m512i want_units, __m512i tens,
    __m512i units) {
    __m512i x = _mm512_loadu_si512(from);
    x = _mm512_mask_mov_epi8(x, _mm512_cmpeq_epi8_mask(x, want_tens), tens);
    x = _mm512_mask_mov_epi8(x, _mm512_cmpeq_epi8_mask(x, want_units), units);
    _mm512_storeu_si512(to, x);
}
__attribute__((target("avx512f,avx512bw"))) void blend_64(char* out, const char* image,
                                                          std::size_t n, sentinels s, char tens,
                                                          char units) {
    const __m512i wt = _mm512_set1_epi8(s.tens), wu = _mm512_set1_epi8(s.units);
    const __m512i t = _mm512_set1_epi8(tens), u = _mm512_set1_epi8(units);
    // The first vector unaligned, then aligned stores, the first of them
    // overlapping it with the same bytes; two a round while both end within
    // the slop.
    std::size_t k = static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(out)) & 63;
    if (k != 0) blend_vector_64(out, image, wt, wu, t, u);
    for (; k + 64 < n; k += 128) {
        blend_vector_64(out + k, image + k, wt, wu, t, u);
        blend_vector_64(out + k + 64, image + k + 64, wt, wu, t, u);
    }
    if (k < n) blend_vector_64(out + k, image + k, wt, wu, t, u);
}
#endif

// Whether c can stand in rendered text: a digit of some rendering's base,
// the dotted form's '.', or the delimiter.
bool renders(unsigned char c, char delimiter) {
    if (c == '.' || c == static_cast<unsigned char>(delimiter)) return true;
    for (const format_row& row : FORMAT_ROWS) {
        const unsigned base = row.base;
        if ((c >= '0' && c < '0' + (base < 10 ? base : 10)) ||
            (base > 10 && c >= 'a' && c < 'a' + (base - 10)))
            return true;
    }
    return false;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// How many of every_pass this CPU runs.
std::size_t passes_here() {
    __builtin_cpu_init();  // so the answer is right even before constructors ran
    if (!__builtin_cpu_supports("avx2")) return 1;
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? 3 : 2;
}
const blend_choice every_pass[] = {
    {"16", 16, blend_16}, {"32", 32, blend_32}, {"64", 64, blend_64}};
#else
std::size_t passes_here() {
    return 1;
}
const blend_choice every_pass[] = {{"16", 16, blend_16}};
#endif

}  // namespace

sentinels choose_sentinels(char delimiter) {
    // Control bytes: never rendered, so only the delimiter can take one.
    unsigned char c = 1;
    while (renders(c, delimiter)) ++c;
    unsigned char d = static_cast<unsigned char>(c + 1);
    while (renders(d, delimiter)) ++d;
    return {static_cast<char>(c), static_cast<char>(d)};
}

std::span<const blend_choice> blend_passes() {
    // Passes past the first need the CPU's say-so.
    return {every_pass, passes_here()};
}

blend_fn blend_pass() {
    return blend_passes().back().pass;
}

}  // namespace vozad
