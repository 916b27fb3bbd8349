#pragma once

#include <bit>
#include <cstdint>

#include "addr/addr_text.h"
#include "addr/x86_vectors.h"

// scan_ipv4 with 16-byte shuffles, inline for callers that read many
// addresses in a loop of their own (built for SSSE3 where they are).

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace vozad {

// The octets' lengths of dotted shape k (0 to 80), the high octet's first:
// the lengths less one are k's digits in base 3.
struct dotted_lengths {
    unsigned of[4];
};
constexpr dotted_lengths lengths_of(unsigned k) {
    return {{k / 27 + 1, k / 9 % 3 + 1, k / 3 % 3 + 1, k % 3 + 1}};
}

// A dotted address by its octets' lengths: the shuffle that puts each
// octet's digits at the end of the first three of its own four bytes, and
// the least value each may have (10 or 100 where less has a leading zero).
struct dotted_shape {
    unsigned char shuffle[16];
    std::int32_t least[4];
};
struct dotted_shapes {
    dotted_shape of[81];  // by the lengths less one, in base 3
};
constexpr dotted_shapes make_dotted_shapes() {
    dotted_shapes t{};
    for (unsigned k = 0; k < 81; ++k) {
        const dotted_lengths n = lengths_of(k);
        unsigned start = 0;
        for (unsigned o = 0; o < 4; ++o) {
            for (unsigned b = 0; b < 4; ++b) {
                const unsigned digit = b + n.of[o];  // less 3: the octet's digit in byte b
                t.of[k].shuffle[4 * o + b] =
                    b < 3 && digit >= 3 ? static_cast<unsigned char>(start + digit - 3) : 0x80;
            }
            t.of[k].least[o] = n.of[o] == 3 ? 100 : n.of[o] == 2 ? 10 : 0;
            start += n.of[o] + 1;
        }
    }
    return t;
}
inline constexpr dotted_shapes DOTTED_SHAPES = make_dotted_shapes();

// A text's shape key: a bit for each dot before the address's end, and one
// for its end. The 81 keys of sound shapes hash to slots of their own.
struct dotted_slot {
    std::uint16_t key;  // 0 where no shape hashes
    std::uint8_t shape;
};
struct dotted_slots {
    dotted_slot of[256];
    bool perfect;
};
inline constexpr std::uint32_t DOTTED_HASH = 0x86e5b70du;
constexpr unsigned dotted_slot_of(std::uint32_t key) {
    return (key * DOTTED_HASH) >> 24;
}
constexpr dotted_slots make_dotted_slots() {
    dotted_slots t{};
    t.perfect = true;
    for (unsigned k = 0; k < 81; ++k) {
        // The three dots' places and the end's.
        const dotted_lengths n = lengths_of(k);
        const unsigned d1 = n.of[0], d2 = d1 + 1 + n.of[1], d3 = d2 + 1 + n.of[2];
        const unsigned key = 1u << d1 | 1u << d2 | 1u << d3 | 1u << (d3 + 1 + n.of[3]);
        dotted_slot& s = t.of[dotted_slot_of(key)];
        t.perfect = t.perfect && s.key == 0;
        s = {static_cast<std::uint16_t>(key), static_cast<std::uint8_t>(k)};
    }
    return t;
}
inline constexpr dotted_slots DOTTED_SLOTS = make_dotted_slots();
static_assert(DOTTED_SLOTS.perfect);

// The dots' places and the end give the octets' lengths, which pick a
// shuffle that lines the octets up, and all four are read at once. Nothing
// waits on the length of the octet before.
[[gnu::always_inline]] __attribute__((target("ssse3"))) inline const char* scan_ipv4_ssse3(
    const char* p, const char* end, ipv4_addr& value) {
    if (end - p < 16) return nullptr;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    const auto dots =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('.'))));
    // 16 where all 16 bytes are digits and dots: a key no shape has.
    const auto len = static_cast<unsigned>(
        std::countr_zero(~(dots | static_cast<unsigned>(_mm_movemask_epi8(is_digit)))));
    const unsigned key = (dots & ((1u << len) - 1)) | 1u << len;
    const dotted_slot slot = DOTTED_SLOTS.of[dotted_slot_of(key)];
    if (slot.key != key) return nullptr;  // not three dots between octets of one to three digits
    const dotted_shape& shape = DOTTED_SHAPES.of[slot.shape];
    const __m128i lined =
        _mm_shuffle_epi8(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shape.shuffle)));
    // Bytes 100, 10, 1, 0 a lane: each octet's value in its 32 bits.
    const __m128i octets = _mm_madd_epi16(_mm_maddubs_epi16(lined, _mm_set1_epi32(0x00010a64)),
                                          _mm_set1_epi32(0x00010001));
    const __m128i least = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shape.least));
    const __m128i bad =
        _mm_or_si128(_mm_cmpgt_epi32(octets, _mm_set1_epi32(255)), _mm_cmplt_epi32(octets, least));
    if (_mm_movemask_epi8(bad) != 0) return nullptr;
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(octets, octets), octets);
    value = __builtin_bswap32(static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes)));
    return p + len;
}

}  // namespace vozad
#endif
