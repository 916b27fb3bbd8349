#include "addr/addr_text.h"

#include <bit>
#include <climits>
#include <cstring>
#include <iterator>
#if defined(__SSE2__)
#include "addr/dotted_ssse3.h"
#include "addr/x86_vectors.h"
#endif

namespace vozad {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Each byte's value as a hex digit, or 0xff.
struct hex_digits {
    unsigned char of[256];
};
constexpr hex_digits make_hex_digits() {
    hex_digits t{};
    for (int c = 0; c < 256; ++c)
        t.of[c] = c >= '0' && c <= '9'   ? static_cast<unsigned char>(c - '0')
                  : c >= 'a' && c <= 'f' ? static_cast<unsigned char>(c - 'a' + 10)
                  : c >= 'A' && c <= 'F' ? static_cast<unsigned char>(c - 'A' + 10)
                                         : 0xff;
    return t;
}
constexpr hex_digits HEX_DIGITS = make_hex_digits();

unsigned hex_value(char c) {
    return HEX_DIGITS.of[static_cast<unsigned char>(c)];
}

// The dotted form inet_pton(AF_INET) accepts on Linux and the BSDs: four
// octets of 1 to 3 digits, none with a leading zero or above 255, three dots
// between them and nothing else. vozad's own code, so no system links a
// socket library for it; held to the platform's by a test and a fuzzer.
bool read_dotted(std::string_view text, ipv4_addr& value) {
    if (text.size() < 7 || text.size() > 15) return false;
    std::size_t at = 0;
    ipv4_addr v = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
        unsigned n = 0, digits = 0;
        for (; at < text.size() && is_digit(text[at]) && digits < 3; ++digits)
            n = n * 10 + static_cast<unsigned>(text[at++] - '0');
        if (digits == 0 || n > 255 || (digits > 1 && text[at - digits] == '0')) return false;
        v = v << 8 | n;
    }
    if (at != text.size()) return false;
    value = v;
    return true;
}

// The address of n groups read, "::" before group gap (none for -1): the
// groups after the gap move to the end, and the gap between is zeros.
ipv6_addr place_groups(std::uint16_t (&groups)[8], int n, int gap) {
    if (gap >= 0) {
        const int after = n - gap;
        for (int i = 0; i < after; ++i) groups[7 - i] = groups[n - 1 - i];
        for (int i = gap; i < 8 - after; ++i) groups[i] = 0;
    }
    std::uint64_t half[2] = {};
    for (int i = 0; i < 8; ++i) half[i / 4] = half[i / 4] << 16 | groups[i];
    return {half[0], half[1]};
}

// RFC 4291's forms from p, up to the first byte that is neither a hex digit
// nor ':' (with tail, a dotted IPv4 tail runs to end): where they stop, or
// null where what was read is no address. parse_addr6 and the reader's fast
// path both read through here.
const char* read_groups(const char* p, const char* end, ipv6_addr& value, bool tail) {
    std::uint16_t groups[8] = {};
    int n = 0, gap = -1;
    if (end - p >= 2 && p[0] == ':' && p[1] == ':') {
        gap = 0;
        p += 2;
    }
    for (;;) {
        const char* const start = p;
        unsigned v = 0;
        for (unsigned d; p != end && (d = hex_value(*p)) != 0xff; ++p) v = v << 4 | d;
        if (tail && p != end && *p == '.') {
            // The last 32 bits as a dotted IPv4 address.
            ipv4_addr dotted = 0;
            if (n > 6 || !read_dotted({start, static_cast<std::size_t>(end - start)}, dotted))
                return nullptr;
            groups[n++] = static_cast<std::uint16_t>(dotted >> 16);
            groups[n++] = static_cast<std::uint16_t>(dotted);
            p = end;
            break;
        }
        if (p == start) {
            // Only right after "::", at the address's end.
            if (gap == n && (p == end || *p != ':')) break;
            return nullptr;
        }
        if (p - start > 4 || n == 8) return nullptr;  // a fifth digit, or a ninth group
        groups[n++] = static_cast<std::uint16_t>(v);
        if (p == end || *p != ':') break;
        if (++p != end && *p == ':') {
            if (gap >= 0) return nullptr;
            gap = n;
            ++p;
        }
    }
    if (gap < 0 ? n != 8 : n > 7) return nullptr;
    store_whole(value, place_groups(groups, n, gap));
    return p;
}

// The decimal text of 0 to 255, made by the compiler: an octet, or a
// block's prefix, is one copy.
struct octet_text {
    char text[4];
    unsigned len;
};
struct octet_texts {
    octet_text of[256];
};
constexpr octet_texts make_octet_texts() {
    octet_texts t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned n = 0;
        if (v >= 100) t.of[v].text[n++] = static_cast<char>('0' + v / 100);
        if (v >= 10) t.of[v].text[n++] = static_cast<char>('0' + v / 10 % 10);
        t.of[v].text[n++] = static_cast<char>('0' + v % 10);
        t.of[v].len = n;
    }
    return t;
}
constexpr octet_texts OCTETS = make_octet_texts();

constexpr char DIGITS[] = "0123456789abcdef";

// Digits of x in base, no leading zeros.
template <unsigned base>
unsigned put_digits(char* p, std::uint64_t x) {
    char tmp[24];
    unsigned n = 0;
    do {
        tmp[n++] = DIGITS[x % base];
        x /= base;
    } while (x != 0);
    for (unsigned i = 0; i < n; ++i) p[i] = tmp[n - 1 - i];
    return n;
}

unsigned group_of(ipv6_addr v, int i) {
    const std::uint64_t half = i < 4 ? v.hi : v.lo;
    return static_cast<unsigned>(half >> (48 - 16 * (i % 4))) & 0xffffu;
}

}  // namespace

namespace {

// Two hex digits for every byte, in text order.
struct hex_pairs {
    char pair[256][2];
};
constexpr hex_pairs make_hex_pairs() {
    hex_pairs t{};
    for (unsigned b = 0; b < 256; ++b) {
        t.pair[b][0] = DIGITS[b >> 4];
        t.pair[b][1] = DIGITS[b & 15];
    }
    return t;
}
constexpr hex_pairs HEX_PAIRS = make_hex_pairs();

// put_group, inline where put_ipv6 writes eight: the group's four digits
// as one word, its leading zeros shifted out (a copy from a temporary at an
// offset would wait on the stores that made it).
[[gnu::always_inline]] inline unsigned group_text(char* p, unsigned g) {
    const unsigned n = (static_cast<unsigned>(std::bit_width(g | 1)) + 3) / 4;
    char four[4];
    std::memcpy(four, HEX_PAIRS.pair[g >> 8], 2);
    std::memcpy(four + 2, HEX_PAIRS.pair[g & 0xff], 2);
    std::uint32_t word;
    std::memcpy(&word, four, 4);
    const unsigned drop = 8 * (4 - n);
    word = std::endian::native == std::endian::big ? word << drop : word >> drop;
    std::memcpy(p, &word, 4);
    return n;
}

}  // namespace

unsigned put_group(char* p, unsigned g) {
    return group_text(p, g);
}

parsed_addr parse_addr(std::string_view text) {
    ipv4_addr v = 0;
    if (!read_dotted(text, v)) return {false, 0};
    return {true, v};
}

parsed_addr6 parse_addr6(std::string_view text) {
    ipv6_addr v;
    const char* end = text.data() + text.size();
    // The longest form: six groups of four digits and a dotted tail.
    if (text.empty() || text.size() > 45 || read_groups(text.data(), end, v, true) != end)
        return {false, {}};
    return {true, v};
}

namespace {

#if defined(__SSE2__)
// Where every machine of the family has 16-byte vectors: the colons and the
// hex digits of 16 bytes as masks, and each digit's value in nibbles.
typedef char bytes16 __attribute__((vector_size(16)));
typedef unsigned char ubytes16 __attribute__((vector_size(16)));
void class_hex16(const char* p, unsigned char* nibbles, std::uint64_t& colons,
                 std::uint64_t& digits, unsigned at) {
    bytes16 x;
    std::memcpy(&x, p, 16);
    const ubytes16 u = reinterpret_cast<ubytes16>(x);
    const ubytes16 d = u - '0', l = (u | 0x20) - 'a';
    const bytes16 is_digit = reinterpret_cast<bytes16>(d < 10);
    const bytes16 is_letter = reinterpret_cast<bytes16>(l < 6);
    const ubytes16 v = (reinterpret_cast<ubytes16>(is_digit) & d) |
                       (reinterpret_cast<ubytes16>(is_letter) & (l + 10));
    std::memcpy(nibbles, &v, 16);
    const bytes16 colon = x == ':';
    colons |= std::uint64_t{static_cast<unsigned>(__builtin_ia32_pmovmskb128(colon))} << at;
    digits |= std::uint64_t{static_cast<unsigned>(__builtin_ia32_pmovmskb128(is_digit | is_letter))}
              << at;
}

#else
// Elsewhere, eight bytes at a time in a 64-bit word.

// Bit k set where byte k of word (in memory order) has its top bit set; the
// other bits of every byte clear.
unsigned byte_mask(std::uint64_t flags) {
    if constexpr (std::endian::native == std::endian::big) flags = __builtin_bswap64(flags);
    return static_cast<unsigned>(((flags >> 7) * 0x0102040810204080u) >> 56);
}

// Bytes equal to c, one bit a byte as byte_mask gives them, and the digits
// 0 to 9 likewise: per byte, with no carry from one byte to the next (top
// bits cleared first, and a byte with its top bit set is neither).
struct byte_kinds {
    unsigned equal;
    unsigned digit;
};
byte_kinds kinds_of(std::uint64_t x, unsigned char c) {
    constexpr std::uint64_t ONES = 0x0101010101010101u, LOW7 = 0x7f * ONES, HIGH = 0x80 * ONES;
    const std::uint64_t low = x & LOW7, upper = ~x & HIGH;
    const std::uint64_t y = (x ^ (c * ONES)) & LOW7;  // c gives 0
    const std::uint64_t digit = (low + (0x80 - 0x30) * ONES) & ~(low + (0x7f - 0x39) * ONES);
    return {byte_mask(~(y + LOW7) & upper), byte_mask(digit & upper)};
}
#endif

// Eight groups of one to four digits and single colons, the form most lists
// hold. The bytes are classed and turned into digit values many at a time,
// then the groups are read between the colons: no group's place waits on the
// length of the one before. 48 bytes must be there (the longest such text is
// 39). Null for anything else, which read_groups reads.
const char* scan_full_form(const char* p, ipv6_addr& value) {
    unsigned char nibbles[48];
    std::uint64_t colons = 0, digits = 0;
#if defined(__SSE2__)
    for (unsigned w = 0; w < 3; ++w)
        class_hex16(p + 16 * w, nibbles + 16 * w, colons, digits, 16 * w);
#else
    constexpr std::uint64_t ONES = 0x0101010101010101u, LOW7 = 0x7f * ONES, HIGH = 0x80 * ONES;
    for (unsigned w = 0; w < 6; ++w) {
        std::uint64_t x;
        std::memcpy(&x, p + 8 * w, 8);
        const byte_kinds k = kinds_of(x, ':');
        // Letters a to f in either case, by the same rule as the digits.
        const std::uint64_t c = (x & LOW7) | 0x20 * ONES;
        const std::uint64_t letter = (c + (0x80 - 0x61) * ONES) & ~(c + (0x7f - 0x66) * ONES);
        colons |= std::uint64_t{k.equal} << (8 * w);
        digits |= std::uint64_t{k.digit | byte_mask(letter & ~x & HIGH)} << (8 * w);
        // A digit's value: its low four bits, and 9 more for a letter.
        const std::uint64_t v = ((x & 0x0f * ONES) + 9 * ((x >> 6) & ONES)) & (0x0f * ONES);
        std::memcpy(nibbles + 8 * w, &v, 8);
    }
#endif
    // The text runs to the first byte that is neither.
    const unsigned len = static_cast<unsigned>(std::countr_zero(~(colons | digits)));
    if (len == 0 || len > 39) return nullptr;  // none, or longer than eight groups of four
    colons &= (std::uint64_t{1} << len) - 1;
    // Seven colons, none first or last, no two together.
    if ((colons & 1) != 0 || (colons >> (len - 1)) != 0 || (colons & colons >> 1) != 0)
        return nullptr;
    std::uint64_t half[2] = {};
    unsigned start = 0;
    for (unsigned g = 0; g < 8; ++g) {
        if ((colons == 0) != (g == 7)) return nullptr;  // not seven colons
        const unsigned end = g < 7 ? static_cast<unsigned>(std::countr_zero(colons)) : len;
        colons &= colons - 1;
        const unsigned n = end - start;
        if (n > 4) return nullptr;
        const unsigned v = (unsigned{nibbles[start]} << 12 | unsigned{nibbles[start + 1]} << 8 |
                            unsigned{nibbles[start + 2]} << 4 | nibbles[start + 3]) >>
                           (16 - 4 * n);
        half[g / 4] = half[g / 4] << 16 | v;
        start = end + 1;
    }
#if defined(__SSE2__)
    // In one store: the reader loads the address whole, which would wait on
    // two stores of its halves.
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(&value),
        _mm_set_epi64x(static_cast<long long>(half[1]), static_cast<long long>(half[0])));
#else
    value = {half[0], half[1]};
#endif
    return p + len;
}

}  // namespace

const char* scan_ipv6(const char* p, const char* end, ipv6_addr& value) {
    if (end - p >= 48) {
        if (const char* after = scan_full_form(p, value)) return after;
    }
    return read_groups(p, end, value, false);
}

const char* scan_ipv4(const char* p, const char* end, ipv4_addr& value) {
    // Without branches on the octets' lengths, which vary from address to
    // address: each octet's three bytes are read at once.
    if (end - p < 16) return nullptr;
    ipv4_addr v = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (*p != '.') return nullptr;
            ++p;
        }
        const auto c0 = static_cast<unsigned>(static_cast<unsigned char>(p[0])) - '0';
        const auto c1 = static_cast<unsigned>(static_cast<unsigned char>(p[1])) - '0';
        const auto c2 = static_cast<unsigned>(static_cast<unsigned char>(p[2])) - '0';
        const unsigned d1 = c1 < 10, d2 = d1 & unsigned{c2 < 10};
        const unsigned two = c0 * 10 + c1, three = two * 10 + c2;
        // The value by its length, chosen by masks: a branch would miss on
        // about every other octet.
        unsigned x = c0;
        x ^= (x ^ two) & (0u - d1);
        x ^= (x ^ three) & (0u - d2);
        // No digit, a leading zero, or past 255.
        if ((unsigned{c0 >= 10} | (d1 & unsigned{c0 == 0}) | unsigned{x > 255}) != 0)
            return nullptr;
        p += 1 + d1 + d2;
        v = v << 8 | x;
    }
    if (is_digit(*p) || *p == '.') return nullptr;  // a fourth digit, or a fifth octet
    value = v;
    return p;
}

namespace {

// What the CPU runs past its family's baseline, for the vector passes below;
// right even before constructors ran.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
bool cpu_has_ssse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}
bool cpu_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
bool cpu_has_avx512_vbmi2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
}
#else
bool cpu_has_ssse3() {
    return false;
}
bool cpu_has_avx2() {
    return false;
}
bool cpu_has_avx512_vbmi2() {
    return false;
}
#endif

}  // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace {

constexpr dotted_scan EVERY_SCAN[] = {{"generic", scan_ipv4}, {"ssse3", scan_ipv4_ssse3}};

}  // namespace
#else
namespace {

constexpr dotted_scan EVERY_SCAN[] = {{"generic", scan_ipv4}};

}  // namespace
#endif

std::span<const dotted_scan> dotted_scans() {
    // Scans past the first need the CPU's say-so.
    return {EVERY_SCAN, cpu_has_ssse3() ? std::size(EVERY_SCAN) : 1};
}

bool looks_like_ipv6(std::string_view text) {
    return std::memchr(text.data(), ':', text.size()) != nullptr;
}

const char* format_dotted(ipv4_addr value) {
    static char text[22];
    text[put_dotted(text, value)] = '\0';
    return text;
}

unsigned put_octet(char* p, unsigned value) {
    std::memcpy(p, OCTETS.of[value].text, 4);
    return OCTETS.of[value].len;
}

unsigned put_dotted(char* p, ipv4_addr value) {
    unsigned n = 0;
    for (int shift = 24; shift > 0; shift -= 8) {
        n += put_octet(p + n, (value >> shift) & 0xff);
        p[n++] = '.';
    }
    return n + put_octet(p + n, value & 0xff);
}

namespace {

char* write_dotted(char* p, const ipv4_addr* values, std::size_t count, char delimiter) {
    for (std::size_t j = 0; j < count; ++j) {
        p += put_dotted(p, values[j]);
        *p++ = delimiter;
    }
    return p;
}

}  // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace {

// An address's text by its octets' lengths: the shuffle that takes the
// digits and separators it needs from four slots of "htu." (the low octet's
// slot first, its separator the delimiter), and the text's length.
struct dotted_molds {
    unsigned char shuffle[81][16];  // by the lengths less one, in base 3, the high octet first
    unsigned char len[81];
};
constexpr dotted_molds make_molds() {
    dotted_molds t{};
    for (unsigned k = 0; k < 81; ++k) {
        const dotted_lengths n = lengths_of(k);
        unsigned at = 0;
        for (unsigned o = 0; o < 4; ++o) {
            const unsigned slot = 4 * (3 - o);
            for (unsigned d = 3 - n.of[o]; d < 4; ++d)
                t.shuffle[k][at++] = static_cast<unsigned char>(slot + d);
        }
        t.len[k] = static_cast<unsigned char>(at);
        while (at < 16) t.shuffle[k][at++] = 0x80;
    }
    return t;
}
constexpr dotted_molds MOLDS = make_molds();

// Four octets a 64-bit quarter (two addresses to a 128-bit lane, the low
// octet first) to the addresses' slots: "htu" digits and a separator each,
// leading zeros kept. first has each lane's first address, second the other.
__attribute__((target("avx2"))) inline void dotted_slots(__m256i x, __m256i separators,
                                                         __m256i& first, __m256i& second) {
    // x / 100 and x / 10 as multiplies, exact for x < 256.
    const __m256i h = _mm256_mulhi_epu16(x, _mm256_set1_epi16(656));
    const __m256i q = _mm256_mulhi_epu16(x, _mm256_set1_epi16(6554));
    // Hidden from the compiler, which would make the multiplies by ten
    // three shifts and adds each: one multiply is cheaper.
    __m256i ten = _mm256_set1_epi16(10);
    __asm__("" : "+x"(ten));
    const __m256i t = _mm256_sub_epi16(q, _mm256_mullo_epi16(h, ten));
    const __m256i u = _mm256_sub_epi16(x, _mm256_mullo_epi16(q, ten));
    const __m256i ht =
        _mm256_add_epi16(_mm256_or_si256(h, _mm256_slli_epi16(t, 8)), _mm256_set1_epi16(0x3030));
    const __m256i us = _mm256_add_epi16(u, separators);
    first = _mm256_unpacklo_epi16(ht, us);
    second = _mm256_unpackhi_epi16(ht, us);
}

// Each octet's length less one, 0 to 2, weighed by its place in base 3: a
// multiply-add sums them in pairs.
__attribute__((target("avx2"))) inline __m256i dotted_shape_pairs(__m256i x) {
    const __m256i less = _mm256_add_epi16(_mm256_cmpgt_epi16(x, _mm256_set1_epi16(9)),
                                          _mm256_cmpgt_epi16(x, _mm256_set1_epi16(99)));
    return _mm256_madd_epi16(
        less, _mm256_set_epi16(-27, -9, -3, -1, -27, -9, -3, -1, -27, -9, -3, -1, -27, -9, -3, -1));
}

__attribute__((target("avx2"))) inline char* put_molded(char* p, __m128i slots, std::uint32_t k) {
    const __m128i mold = _mm_loadu_si128(reinterpret_cast<const __m128i*>(MOLDS.shuffle[k]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(slots, mold));
    return p + MOLDS.len[k];
}

// Eight addresses at a time: every octet's digits at once, then each text
// shuffled out of its slots by its shape.
__attribute__((target("avx2"))) char* write_dotted_avx2(char* p, const ipv4_addr* values,
                                                        std::size_t count, char delimiter) {
    const auto d = static_cast<short>(static_cast<unsigned char>(delimiter) << 8 | '0');
    const short dot = '.' << 8 | '0';
    const __m256i separators =
        _mm256_set_epi16(dot, dot, dot, d, dot, dot, dot, d, dot, dot, dot, d, dot, dot, dot, d);
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        // Lane by lane: addresses 0, 1 and 4, 5 in lo; 2, 3 and 6, 7 in hi.
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + j));
        const __m256i lo = _mm256_unpacklo_epi8(x, _mm256_setzero_si256());
        const __m256i hi = _mm256_unpackhi_epi8(x, _mm256_setzero_si256());
        alignas(32) std::uint32_t k[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(k),
                           _mm256_hadd_epi32(dotted_shape_pairs(lo), dotted_shape_pairs(hi)));
        __m256i s0, s1, s2, s3;
        dotted_slots(lo, separators, s0, s1);
        dotted_slots(hi, separators, s2, s3);
        p = put_molded(p, _mm256_castsi256_si128(s0), k[0]);
        p = put_molded(p, _mm256_castsi256_si128(s1), k[1]);
        p = put_molded(p, _mm256_castsi256_si128(s2), k[2]);
        p = put_molded(p, _mm256_castsi256_si128(s3), k[3]);
        p = put_molded(p, _mm256_extracti128_si256(s0, 1), k[4]);
        p = put_molded(p, _mm256_extracti128_si256(s1, 1), k[5]);
        p = put_molded(p, _mm256_extracti128_si256(s2, 1), k[6]);
        p = put_molded(p, _mm256_extracti128_si256(s3, 1), k[7]);
    }
    return write_dotted(p, values + j, count - j, delimiter);
}

// Sixteen addresses at a time where AVX-512 has byte compress: the octets
// put in text order and the addresses four to a vector, every octet's
// "htu" digits and separator at once, then four texts at a time squeezed
// out of their slots by a mask of the bytes they keep (no leading zeros).
__attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi2"))) char* write_dotted_avx512(
    char* p, const ipv4_addr* values, std::size_t count, char delimiter) {
    // Address 4k + L to lane L's dword k, so that each lane's k-th address
    // lands in the k-th vector of slots; each address's octets high first.
    const __m512i transpose =
        _mm512_set_epi32(15, 11, 7, 3, 14, 10, 6, 2, 13, 9, 5, 1, 12, 8, 4, 0);
    const __m512i text_order =
        _mm512_broadcast_i32x4(_mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3));
    const auto d = static_cast<std::uint64_t>(static_cast<unsigned char>(delimiter) << 8 | '0');
    const std::uint64_t dot = '.' << 8 | '0';
    const __m512i separators =
        _mm512_set1_epi64(static_cast<long long>(dot | dot << 16 | dot << 32 | d << 48));
    const __m512i kept = _mm512_set1_epi16(-1);  // a slot's units and separator
    // Hidden from the compiler, which would make the multiplies by ten
    // shifts and adds.
    __m512i ten = _mm512_set1_epi16(10);
    __asm__("" : "+v"(ten));
    for (std::size_t j = 0; j + 16 <= count; j += 16) {
        const __m512i x = _mm512_shuffle_epi8(
            _mm512_permutexvar_epi32(transpose, _mm512_loadu_si512(values + j)), text_order);
        __m512i slots[4], keeps[4];
        for (int half = 0; half < 2; ++half) {
            const __m512i o = half == 0 ? _mm512_unpacklo_epi8(x, _mm512_setzero_si512())
                                        : _mm512_unpackhi_epi8(x, _mm512_setzero_si512());
            // o / 100 and o / 10 as multiplies, exact for o < 256.
            const __m512i h = _mm512_mulhi_epu16(o, _mm512_set1_epi16(656));
            const __m512i q = _mm512_mulhi_epu16(o, _mm512_set1_epi16(6554));
            const __m512i t = _mm512_sub_epi16(q, _mm512_mullo_epi16(h, ten));
            const __m512i u = _mm512_sub_epi16(o, _mm512_mullo_epi16(q, ten));
            const __m512i ht = _mm512_add_epi16(_mm512_or_si512(h, _mm512_slli_epi16(t, 8)),
                                                _mm512_set1_epi16(0x3030));
            const __m512i us = _mm512_add_epi16(u, separators);
            // A hundreds digit is kept where it is not 0, a tens digit where
            // o / 10 is not.
            const __m512i hq = _mm512_or_si512(h, _mm512_slli_epi16(q, 8));
            slots[2 * half] = _mm512_unpacklo_epi16(ht, us);
            slots[2 * half + 1] = _mm512_unpackhi_epi16(ht, us);
            keeps[2 * half] = _mm512_unpacklo_epi16(hq, kept);
            keeps[2 * half + 1] = _mm512_unpackhi_epi16(hq, kept);
        }
        // Four texts of 32 bytes at least: each store's tail lies within
        // the next's texts, and only the very last is cut.
        const bool final = j + 32 > count;
        for (int k = 0; k < 4; ++k) {
            const __mmask64 keep = _mm512_test_epi8_mask(keeps[k], keeps[k]);
            const __m512i text = _mm512_maskz_compress_epi8(keep, slots[k]);
            const auto len = static_cast<unsigned>(std::popcount(keep));
            if (final && k == 3)
                _mm512_mask_storeu_epi8(p, _bzhi_u64(~std::uint64_t{0}, len), text);
            else
                _mm512_storeu_si512(p, text);
            p += len;
        }
    }
    return write_dotted_avx2(p, values + (count & ~std::size_t{15}), count & 15, delimiter);
}

constexpr dotted_write EVERY_WRITE[] = {
    {"generic", write_dotted}, {"avx2", write_dotted_avx2}, {"avx512_vbmi2", write_dotted_avx512}};

}  // namespace
#else
namespace {

constexpr dotted_write EVERY_WRITE[] = {{"generic", write_dotted}};

}  // namespace
#endif

std::span<const dotted_write> dotted_writes() {
    return {EVERY_WRITE, !cpu_has_avx2() ? 1 : cpu_has_avx512_vbmi2() ? 3 : std::size_t{2}};
}

unsigned put_decimal(char* p, std::uint64_t value) {
    return put_digits<10>(p, value);
}

unsigned put_hex(char* p, std::uint64_t value) {
    return put_digits<16>(p, value);
}

unsigned put_hex(char* p, u128 value) {
    if (value.hi == 0) return put_hex(p, value.lo);
    const unsigned n = put_hex(p, value.hi);
    for (unsigned shift = 64; shift-- > 0;)
        if (shift % 4 == 0) p[n + 15 - shift / 4] = DIGITS[(value.lo >> shift) & 15];
    return n + 16;
}

unsigned put_decimal(char* p, u128 value) {
    return put_count(p, address_count{value, 0});
}

unsigned put_count(char* p, address_count value) {
    // Nine digits at a time from the low end: at most 58 digits.
    std::uint32_t parts[7];
    int n = 0;
    u128 low = value.low;
    std::uint64_t over = value.over;
    do {
        // (over * 2^128 + low) / 10^9, over < 2^64.
        const std::uint64_t over_q = over / 1000000000u;
        const std::uint64_t over_r = over % 1000000000u;
        // over_r * 2^128 + low: divide the 160-bit value limb by limb.
        const std::uint64_t limbs[4] = {low.hi >> 32, low.hi & 0xffffffffu, low.lo >> 32,
                                        low.lo & 0xffffffffu};
        std::uint64_t q[4];
        std::uint64_t r = over_r;
        for (int i = 0; i < 4; ++i) {
            const std::uint64_t t = r << 32 | limbs[i];
            q[i] = t / 1000000000u;
            r = t % 1000000000u;
        }
        low = {q[0] << 32 | q[1], q[2] << 32 | q[3]};
        over = over_q;
        parts[n++] = static_cast<std::uint32_t>(r);
    } while (over != 0 || low != u128{});
    unsigned len = put_digits<10>(p, parts[n - 1]);
    for (int i = n - 2; i >= 0; --i) {
        std::uint32_t x = parts[i];
        for (int k = 8; k >= 0; --k, x /= 10) p[len + static_cast<unsigned>(k)] = DIGITS[x % 10];
        len += 9;
    }
    return len;
}

unsigned put_ipv6(char* p, ipv6_addr value) {
    if (value.hi == 0 && value.lo >> 32 == 0xffffu) {
        std::memcpy(p, "::ffff:", 7);
        return 7 + put_dotted(p + 7, static_cast<ipv4_addr>(value.lo));
    }
    unsigned groups[8], zeros = 0;  // bit i: group i is 0
    for (int i = 0; i < 8; ++i) {
        groups[i] = group_of(value, i);
        zeros |= (groups[i] == 0 ? 1u : 0u) << i;
    }
    if ((zeros & (zeros >> 1)) == 0) {
        // No two zero groups side by side, as most addresses: no "::".
        unsigned n = 0;
        for (int i = 0; i < 7; ++i) {
            n += group_text(p + n, groups[i]);
            p[n++] = ':';
        }
        return n + group_text(p + n, groups[7]);
    }
    // The longest run of zero groups, two or more, the first of equal runs.
    int best = -1, best_len = 1;
    for (int i = 0; i < 8 && (zeros >> i) != 0;) {
        if ((zeros >> i & 1) == 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && (zeros >> j & 1) != 0) ++j;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j;
    }
    // Groups are written four bytes wide, their slack overwritten by what
    // follows, or past the text's end.
    unsigned n = 0;
    for (int i = 0; i < 8;) {
        if (i == best) {
            p[n++] = ':';
            p[n++] = ':';
            i += best_len;
            continue;
        }
        if (i > 0 && i != best + best_len) p[n++] = ':';
        n += group_text(p + n, groups[i]);
        ++i;
    }
    return n;
}

unsigned put_ipv6_expanded(char* p, ipv6_addr value) {
    unsigned n = 0;
    for (int i = 0; i < 8; ++i) {
        if (i > 0) p[n++] = ':';
        const unsigned g = group_of(value, i);
        for (int shift = 12; shift >= 0; shift -= 4) p[n++] = DIGITS[(g >> shift) & 15];
    }
    return n;
}

unsigned put_reverse_ipv4(char* p, ipv4_addr value) {
    unsigned n = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        n += put_octet(p + n, (value >> shift) & 0xff);
        p[n++] = '.';
    }
    std::memcpy(p + n, "in-addr.arpa", 12);
    return n + 12;
}

unsigned put_reverse_ipv6(char* p, ipv6_addr value) {
    unsigned n = 0;
    for (unsigned shift = 0; shift < 128; shift += 4) {
        p[n++] = DIGITS[(value >> shift).lo & 15];
        p[n++] = '.';
    }
    std::memcpy(p + n, "ip6.arpa", 8);
    return n + 8;
}

int read_number(std::string_view text) {
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
    // The C locale's white space, as atoi skips it.
    while (at(i) == ' ' || (at(i) >= '\t' && at(i) <= '\r')) ++i;
    const bool negative = at(i) == '-';
    if (at(i) == '-' || at(i) == '+') ++i;
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; at(i) >= '0' && at(i) <= '9'; ++i) {
        magnitude = magnitude * 10 + (at(i) - '0');
        if (magnitude > limit) magnitude = limit;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

bool read_wide_number(std::string_view text, u128& value) {
    if (text.empty()) return false;
    u128 v;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const u128_product next = multiply_add(v, 10, static_cast<std::uint32_t>(c - '0'));
        if (next.carry != 0) return false;
        v = next.value;
    }
    value = v;
    return true;
}

bool read_strict_number(std::string_view text, std::uint64_t max, std::uint64_t& value) {
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (max - d) / 10) return false;
        v = v * 10 + d;
    }
    value = v;
    return true;
}

}  // namespace vozad
