#include "walk/walk6.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "set/stretches.h"
#include "walk/blend.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "addr/x86_vectors.h"
#endif

namespace vozad {

namespace {

constexpr char HEX[] = "0123456789abcdef";

// Writes addresses one after another, keeping the text their top 112 bits
// share (the head) while the last group alone changes: most addresses cost a
// copy of the head and one group's digits.
// Fixed-size copies: a head is copied whole, its slack overwritten by what
// follows it.
constexpr unsigned HEAD_ROOM = 64;
static_assert(HEAD_ROOM + 8 + 1 <= ADDR_TEXT_MAX + 1, "an address's copies stay within its room");

// Adds d to the decimal text dec[0, len) in place; returns the new length.
unsigned add_decimal(char* dec, unsigned len, std::uint64_t d) {
    for (unsigned i = len; d != 0 && i-- > 0;) {
        const std::uint64_t digit = static_cast<std::uint64_t>(dec[i] - '0') + d % 10;
        d = d / 10 + digit / 10;
        dec[i] = static_cast<char>('0' + digit % 10);
    }
    if (d == 0) return len;
    // The carry reaches past the top digit: write it in front.
    char front[24];
    unsigned n = 0;
    for (; d != 0; d /= 10) front[n++] = static_cast<char>('0' + d % 10);
    std::memmove(dec + n, dec, len);
    for (unsigned i = 0; i < n; ++i) dec[i] = front[n - 1 - i];
    return len + n;
}

// Whether last groups are padded to four digits: where the head is
// (expanded text, hex).
bool pads_groups(const text_style& style) {
    return style.format == FMT_HEX || style.expanded;
}

// The text after the head of last group g, at t (8 bytes of room): for
// reverse names its four nibbles and their dots (8 bytes, the delimiter
// follows the head), otherwise its digits and the delimiter, padded to four
// digits where the head is (expanded text, hex). Returns its length.
unsigned put_group_text(const text_style& style, char delimiter, unsigned g, char* t) {
    unsigned n = 0;
    if (style.reverse) {
        for (unsigned shift = 0; shift < 16; shift += 4) {
            t[n++] = HEX[(g >> shift) & 15];
            t[n++] = '.';
        }
        return n;
    }
    if (pads_groups(style)) {
        for (int shift = 12; shift >= 0; shift -= 4) t[n++] = HEX[(g >> shift) & 15];
    } else {
        n = put_group(t, g);
    }
    t[n++] = delimiter;
    return n;
}

struct writer6 {
    text_style style;
    char delimiter = 0;
    blend_fn blend = nullptr;  // the block images' copy (walk_set6's)
    sentinels marks{};
    bool head_valid = false;
    ipv6_addr head_of{};  // the address whose top 112 bits the head holds
    char head[HEAD_ROOM] = {};
    unsigned head_len = 0;

    // Where the text is one whole put, not a head and a group: -f hex in the
    // chunk holding 0, which has no head to pad after, and in RFC 5952 text
    // the mapped ::ffff:a.b.c.d and a zero last group, whose "::" may reach
    // back into the head. (-f dec goes by write_decimals.)
    bool whole(ipv6_addr v) const { return whole(style, v); }
    static bool whole(const text_style& style, ipv6_addr v) {
        if (style.reverse || style.expanded) return false;
        if (style.format == FMT_HEX) return (v >> 16) == u128{};
        return (v.lo & 0xffffu) == 0 || (v.hi == 0 && v.lo >> 32 == 0xffffu);
    }

    void make_head(ipv6_addr v) {
        const ipv6_addr top = v & ~u128_of(0xffff);
        head_of = top;
        head_valid = true;
        char text[ADDR_TEXT_MAX];
        unsigned from = 0;
        if (style.reverse) {
            // "d.c.b.a." of the last group comes first: the head is the rest.
            head_len = put_reverse_ipv6(text, top) - 8;
            from = 8;
        } else if (style.format == FMT_HEX) {
            head_len = put_hex(text, top >> 16);
        } else if (style.expanded) {
            head_len = put_ipv6_expanded(text, top) - 4;
        } else {
            // Any last group but 0 leaves the same text before it.
            head_len = put_ipv6(text, top | u128_of(1)) - 1;
        }
        std::memcpy(head, text + from, head_len);
    }

    // One address and its delimiter, at most ADDR_TEXT_MAX + 1 bytes.
    char* put(char* p, ipv6_addr v) {
        if (whole(v)) {
            p += render_address(p, v, style);
            *p++ = delimiter;
            return p;
        }
        if (!head_valid || (v & ~u128_of(0xffff)) != head_of) make_head(v);
        const auto g = static_cast<unsigned>(v.lo & 0xffffu);
        char t[8];
        const unsigned n = put_group_text(style, delimiter, g, t);
        if (style.reverse) {
            std::memcpy(p, t, n);
            std::memcpy(p + n, head, head_len);
            p += n + head_len;
            *p++ = delimiter;
            return p;
        }
        std::memcpy(p, head, head_len);
        std::memcpy(p + head_len, t, n);
        return p + head_len + n;
    }
};

// Every last group's text (put_group_text), made once per run for the style;
// 8 bytes a group so that one copy moves it, its length in the last (at most
// 5 bytes of text but in reverse names, which are 8 long).
struct group_texts {
    bool made = false;
    char text[65536][8];
};
group_texts groups;

void make_group_texts(const writer6& w) {
    groups.made = true;
    for (unsigned g = 0; g < 65536; ++g) {
        const unsigned n = put_group_text(w.style, w.delimiter, g, groups.text[g]);
        if (!w.style.reverse) groups.text[g][7] = static_cast<char>(n);
    }
}

// A chunk's addresses from group g to g_end, step apart, each its head and
// its group's text, the head copied ROOM bytes at once (ROOM >= its
// length); returns the group after the last written (past g_end).
template <unsigned ROOM, bool REVERSE>
std::uint64_t write_groups(const writer6& w, std::uint64_t g, std::uint64_t g_end,
                           std::uint32_t step, out_buffer& out) {
    // What one address may touch: its copies' whole widths.
    constexpr unsigned BATCH = OUT_RESERVE_MAX / (8 + ROOM + 8);
    static_assert(ROOM <= HEAD_ROOM, "the head holds what is copied");
    // A copy of its own, which no store through p can touch: the compiler
    // may keep it in registers.
    char head[ROOM];
    std::memcpy(head, w.head, ROOM);
    const unsigned head_len = w.head_len;
    const char delimiter = w.delimiter;
    while (g <= g_end) {
        const std::uint64_t left = (g_end - g) / step + 1;
        const auto n = static_cast<unsigned>(left < BATCH ? left : BATCH);
        char* p = out_reserve(out);
        for (unsigned k = 0; k < n; ++k, g += step) {
            const auto i = static_cast<std::size_t>(g);
            if (REVERSE) {
                std::memcpy(p, groups.text[i], 8);
                std::memcpy(p + 8, head, ROOM);
                p += 8 + head_len;
                *p++ = delimiter;
            } else {
                std::memcpy(p, head, ROOM);
                std::memcpy(p + head_len, groups.text[i], 8);
                p += head_len + static_cast<unsigned char>(groups.text[i][7]);
            }
        }
        out_commit(out, p);
    }
    return g;
}

// The copy width the head needs: a short head costs a short copy.
std::uint64_t write_table(const writer6& w, std::uint64_t g, std::uint64_t g_end,
                          std::uint32_t step, out_buffer& out) {
    if (w.style.reverse) return write_groups<HEAD_ROOM, true>(w, g, g_end, step, out);
    if (w.head_len <= 16) return write_groups<16, false>(w, g, g_end, step, out);
    if (w.head_len <= 32) return write_groups<32, false>(w, g, g_end, step, out);
    return write_groups<48, false>(w, g, g_end, step, out);
}

// A block's 256 lines, the last groups b * 256 to b * 256 + 255 after the
// chunk's head, where b's own digits are sentinels: in padded text (expanded,
// hex) and in RFC 5952 text from block 16 on, its two digits, and in blocks
// 1 to 15 its one. Made once per chunk from the table's lines of block 16
// (or 1), copied once per block with the block's digits put in, at the pace
// of a copy. Block 0, whose groups have one or two digits, goes by the
// table. Reverse names, too long for 256 lines in one reservation, take two
// images of 128 (the low half of a block's groups in two, the high half in
// one), the block's nibbles the third and fourth of each line's.
struct block_image {
    std::size_t len = 0;
    alignas(64) char text[OUT_RESERVE_MAX];  // room for the copy's slop past len
};
struct block_images {
    ipv6_addr head_of{};
    bool made = false;
    block_image two, one;
};
block_images images;

void make_images(const writer6& w) {
    images.head_of = w.head_of;
    images.made = true;
    if (w.style.reverse) {
        for (const bool high : {false, true}) {
            block_image& im = high ? images.one : images.two;
            char* t = im.text;
            for (unsigned low = high ? 128 : 0; low < (high ? 256u : 128u); ++low) {
                // "n0.n1.n2.n3.": the block's nibbles are n2 and n3.
                __builtin_memcpy(t, groups.text[low], 8);
                t[4] = w.marks.units;
                t[6] = w.marks.tens;
                std::memcpy(t + 8, w.head, w.head_len);
                t[8 + w.head_len] = w.delimiter;
                t += 8 + w.head_len + 1;
            }
            im.len = static_cast<std::size_t>(t - im.text);
        }
        return;
    }
    for (const bool two : {true, false}) {
        block_image& im = two ? images.two : images.one;
        const unsigned block = two ? 0x10 : 0x1;
        char* t = im.text;
        for (unsigned low = 0; low < 256; ++low) {
            const char* text = groups.text[block << 8 | low];
            // __builtin_memcpy: under _FORTIFY_SOURCE a copy to a computed
            // place in a struct is a checking call; this one's size is fixed.
            std::memcpy(t, w.head, w.head_len);
            __builtin_memcpy(t + w.head_len, text, 8);
            t[w.head_len] = two ? w.marks.tens : w.marks.units;
            if (two) t[w.head_len + 1] = w.marks.units;
            t += w.head_len + static_cast<unsigned char>(text[7]);
        }
        im.len = static_cast<std::size_t>(t - im.text);
    }
}

// Groups g to g_end of the chunk, step apart: whole blocks from their
// images, the rest from the table (made before).
std::uint64_t write_chunk(const writer6& w, std::uint64_t g, std::uint64_t g_end,
                          std::uint32_t step, out_buffer& out) {
    const bool padded = pads_groups(w.style);
    const bool reverse = w.style.reverse;
    // The longest image's text and the copy's slop in one reservation.
    const std::size_t longest =
        reverse ? 128 * (8 + std::size_t{w.head_len} + 1) : 256 * (std::size_t{w.head_len} + 5);
    const bool fits = longest + BLEND_SLOP <= OUT_RESERVE_MAX;
    std::uint64_t b = (g + 255) / 256;  // the first whole block
    if (b == 0 && !padded && !reverse) b = 1;
    const std::uint64_t b_end = (g_end + 1) / 256;  // past the last
    if (step != 1 || !fits || b >= b_end) return write_table(w, g, g_end, step, out);
    if (g < b * 256) write_table(w, g, b * 256 - 1, 1, out);
    if (!images.made || images.head_of != w.head_of) make_images(w);
    for (; b < b_end; ++b) {
        if (reverse) {
            for (const block_image* im : {&images.two, &images.one}) {
                char* p = out_reserve(out);
                w.blend(p, im->text, im->len, w.marks, HEX[b >> 4], HEX[b & 15]);
                out_commit(out, p + im->len);
            }
            continue;
        }
        const block_image& im = padded || b >= 16 ? images.two : images.one;
        char* p = out_reserve(out);
        w.blend(p, im.text, im.len, w.marks, HEX[b >> 4], HEX[b & 15]);
        out_commit(out, p + im.len);
    }
    return b_end * 256 <= g_end ? write_table(w, b_end * 256, g_end, 1, out) : g_end + 1;
}

// -f dec address by address, at any step: the digits but the last three
// kept as text (the high part, which changes once a thousand addresses at
// step 1) and the last three from a table with the delimiter, each address
// two fixed-size copies; the text being copied is never the one just stored
// to.
next6 write_each_decimal(writer6& w, ipv6_addr v, ipv6_addr last, std::uint32_t step,
                         out_buffer& out) {
    constexpr unsigned ROOM = 48;  // 39 digits at most, copied whole
    constexpr unsigned BATCH = OUT_RESERVE_MAX / (ROOM + 8);
    // Below 1000 there is no high part to pad after: one at a time.
    while (v < u128_of(1000)) {
        char* p = out_reserve(out);
        p += put_decimal(p, v);
        *p++ = w.delimiter;
        out_commit(out, p);
        if (last - v < u128_of(step)) return step_after(v, step);
        v = v + step;
    }
    char cells[1000][4];
    for (unsigned k = 0; k < 1000; ++k) {
        cells[k][0] = static_cast<char>('0' + k / 100);
        cells[k][1] = static_cast<char>('0' + k / 10 % 10);
        cells[k][2] = static_cast<char>('0' + k % 10);
        cells[k][3] = w.delimiter;
    }
    const u128_division split = divide(v, 1000);
    char high[64];
    unsigned len = put_decimal(high, split.quotient);
    std::uint64_t low = split.remainder;
    // Addresses after v in this stretch; a batch at a time, so that the
    // loop over a batch counts in plain integers.
    u128 left = divide(last - v, step).quotient;
    for (;;) {
        const bool final = left < u128_of(BATCH);
        const unsigned n = final ? static_cast<unsigned>(left.lo) + 1 : BATCH;
        char* p = out_reserve(out);
        // A high part of four digits or more (it only grows): its first 32
        // bytes, then its last four digits and the cell as one word, three
        // stores where the whole copy took four; 36 digits at most, so the
        // word starts within the first copy.
        const bool wide = len >= 4;
        for (unsigned k = 0;;) {
            if (wide) {
                std::uint32_t last4, cell;
                std::memcpy(&last4, high + len - 4, 4);
                std::memcpy(&cell, cells[low], 4);
                const std::uint64_t word = std::endian::native == std::endian::little
                                               ? last4 | std::uint64_t{cell} << 32
                                               : std::uint64_t{last4} << 32 | cell;
                std::memcpy(p, high, 32);
                std::memcpy(p + len - 4, &word, 8);
            } else {
                std::memcpy(p, high, ROOM);
                std::memcpy(p + len, cells[low], 4);
            }
            p += len + 4;
            if (++k == n) break;
            low += step;
            if (low >= 1000) {
                len = add_decimal(high, len, low / 1000);
                low %= 1000;
            }
        }
        out_commit(out, p);
        // v is the batch's last address.
        v = v + std::uint64_t{n - 1} * step;
        if (final) return step_after(v, step);
        left = left - n;
        v = v + step;
        low += step;
        if (low >= 1000) {
            len = add_decimal(high, len, low / 1000);
            low %= 1000;
        }
    }
}

// -f dec at step 1, from 10,000 on: whole hundreds copied from an image of
// a hundred lines, v / 10,000's digits, two sentinels for v / 100 % 100 and
// each line's own last two digits, made once per 10,000 addresses (all of
// which have as many digits). The edges go one address at a time.
struct decimal_image {
    bool made = false;
    ipv6_addr high{};  // v / 10,000 of the image's lines
    block_image lines;
};
decimal_image decimals;

void make_decimal_image(const writer6& w, ipv6_addr high) {
    decimals.made = true;
    decimals.high = high;
    char digits[ADDR_TEXT_MAX];
    const unsigned len = put_decimal(digits, high);
    char* t = decimals.lines.text;
    for (unsigned c = 0; c < 100; ++c) {
        std::memcpy(t, digits, len);
        t += len;
        *t++ = w.marks.tens;
        *t++ = w.marks.units;
        *t++ = static_cast<char>('0' + c / 10);
        *t++ = static_cast<char>('0' + c % 10);
        *t++ = w.delimiter;
    }
    decimals.lines.len = static_cast<std::size_t>(t - decimals.lines.text);
}

next6 write_decimals(writer6& w, ipv6_addr v, ipv6_addr last, std::uint32_t step, out_buffer& out) {
    constexpr std::uint32_t HUNDRED = 100;
    const ipv6_addr from = u128_of(10000);
    if (step != 1 || last < from + u128_of(2 * HUNDRED))
        return write_each_decimal(w, v, last, step, out);
    if (v < from) {
        write_each_decimal(w, v, from - 1u, 1, out);
        v = from;
    }
    // The hundreds [h, h_end) lie whole in [v, last].
    const u128_division at = divide(v, HUNDRED), to = divide(last, HUNDRED);
    ipv6_addr h = at.remainder == 0 ? at.quotient : at.quotient + 1u;
    const ipv6_addr h_end = to.remainder == HUNDRED - 1 ? to.quotient + 1u : to.quotient;
    if (h_end <= h) return write_each_decimal(w, v, last, 1, out);
    if (at.remainder != 0) write_each_decimal(w, v, v + (HUNDRED - 1 - at.remainder), 1, out);
    constexpr std::size_t LINE_MAX = 39 + 1;  // 2^128 - 1 has 39 digits
    static_assert(HUNDRED * LINE_MAX + BLEND_SLOP <= OUT_RESERVE_MAX,
                  "a reservation holds an image");
    while (h < h_end) {
        const u128_division hb = divide(h, HUNDRED);
        if (!decimals.made || decimals.high != hb.quotient) make_decimal_image(w, hb.quotient);
        unsigned b = hb.remainder;
        const unsigned b_stop =
            h_end - h < u128_of(HUNDRED - b) ? b + static_cast<unsigned>((h_end - h).lo) : HUNDRED;
        h = h + (b_stop - b);
        const block_image& im = decimals.lines;
        const std::size_t per_reserve = (OUT_RESERVE_MAX - BLEND_SLOP) / im.len;
        while (b < b_stop) {
            char* p = out_reserve(out);
            for (std::size_t k = 0; k < per_reserve && b < b_stop; ++k, ++b) {
                w.blend(p, im.text, im.len, w.marks, static_cast<char>('0' + b / 10),
                        static_cast<char>('0' + b % 10));
                p += im.len;
            }
            out_commit(out, p);
        }
    }
    if (to.remainder != HUNDRED - 1)
        return write_each_decimal(w, last - to.remainder, last, 1, out);
    return step_after(last, 1);
}

// The scattered writer's heads: one slot for each /112 by its low bits, as
// many slots as the list touches /112s (a power of two), so that a block's
// addresses always find theirs. 1024 in place, enough for a /104; more, up
// to a /98's, allocated once and kept, where each is met often enough to
// pay for its slot. An empty slot's top has a low bit set, which no /112's
// has.
constexpr std::size_t HEADS = 1024;
constexpr std::size_t MOST_HEADS = std::size_t{1} << 14;  // 1 MiB
constexpr std::uint64_t USES_A_HEAD = 16;                 // addresses a slot, at the least
constexpr ipv6_addr NO_TOP{0, 1};
// On a line of its own: the top, the length and a short head's 16 bytes are
// read from one line, never split across two.
// All zero at first, so that the slots in place need no writing at the
// program's start (128 KiB of them); a start empties the slots it uses.
struct alignas(64) cached_head {
    ipv6_addr top;
    unsigned len = 0;
    char text[HEAD_ROOM] = {};
};
struct scattered_state {
    writer6 w;
    bool all_whole = false;  // each address one whole put
    bool table = false;      // the group table is made
    cached_head* heads = nullptr;
    std::size_t head_mask = 0;          // slots less one
    cached_head* more_heads = nullptr;  // the allocated slots, if any
    std::size_t more_slots = 0;
    void* more_memory = nullptr;  // where they were allocated
    cached_head few_heads[HEADS];
    bool wide_based = false;  // put_based_rfc5952 writes a base's addresses
};
constinit scattered_state scattered;

// Whether the address of halves hi and lo is a whole put in this style: only
// a zero last group or a zero top half can be, which one test tells apart
// from nearly every address before the style is asked.
inline bool whole_put(const text_style& style, std::uint64_t hi, std::uint64_t lo) {
    if ((((lo & 0xffffu) == 0) | (hi == 0)) == 0) [[likely]]
        return false;
    return writer6::whole(style, ipv6_addr{hi, lo});
}

inline char* put_whole(char* p, ipv6_addr v) {
    p += render_address(p, v, scattered.w.style);
    *p++ = scattered.w.delimiter;
    return p;
}

// Fills v's slot with its /112's head.
[[gnu::noinline]] void refill_head(cached_head& h, ipv6_addr v) {
    scattered.w.make_head(v);
    h.top = v & ~u128_of(0xffff);
    h.len = scattered.w.head_len;
    std::memcpy(h.text, scattered.w.head, HEAD_ROOM);
}

// Where the addresses come from: a list of them, or a base and positions
// that carry out of no base's low half.
struct listed_addresses {
    const ipv6_addr* v;
    std::uint64_t hi(std::size_t t) const { return v[t].hi; }
    std::uint64_t lo(std::size_t t) const { return v[t].lo; }
};
struct based_addresses {
    std::uint64_t base_hi, base_lo;
    const std::uint32_t* at;
    std::uint64_t hi(std::size_t) const { return base_hi; }
    std::uint64_t lo(std::size_t t) const { return base_lo + at[t]; }
};

// Which of a batch's addresses may be whole puts: any (each is asked), none
// (reverse names, expanded text, and -f hex where no top half is zero), or
// exactly those of a zero last group (RFC 5952 text where no top half is
// zero). Then a zero last group is told by its slot: its key borrows from
// its top, and the top just below belongs to another slot.
enum whole_puts { ANY_WHOLE, NONE_WHOLE, ZERO_GROUPS_WHOLE };

// With RECORD, the end of each address's text, from where it began, in ends.
template <bool REVERSE, bool RECORD, whole_puts WHOLE = ANY_WHOLE, typename Source>
char* put_scattered(char* p, const Source& v, std::size_t n, std::uint16_t* ends = nullptr) {
    char* const start = p;
    // What the loop reads of the writer, in locals: a store through p might
    // otherwise be taken to change it, and it would be read again for each
    // address.
    const char delimiter = scattered.w.delimiter;
    const text_style style = scattered.w.style;
    cached_head* const heads = scattered.heads;
    const std::size_t head_mask = scattered.head_mask;
    // The group table is larger than the caches nearest: each address's
    // line is asked for a few addresses ahead.
    constexpr std::size_t AHEAD = 8;
    for (std::size_t t = 0; t < n; ++t) {
        if (t + AHEAD < n) __builtin_prefetch(groups.text[v.lo(t + AHEAD) & 0xffffu]);
        // The halves as words: the address whole lives in memory only on
        // the rare paths, where a copy of it on the stack would delay the
        // lookups of every address.
        const std::uint64_t hi = v.hi(t), lo = v.lo(t);
        if (WHOLE == ANY_WHOLE && whole_put(style, hi, lo)) [[unlikely]] {
            p = put_whole(p, ipv6_addr{hi, lo});
            if constexpr (RECORD) ends[t] = static_cast<std::uint16_t>(p - start);
            continue;
        }
        cached_head& h = heads[(lo >> 16) & head_mask];
        // The top compared by halves: as one, it would wait on a store.
        // (An empty slot's low bit is set, so that no top matches it.)
        const std::uint64_t key =
            (WHOLE == ZERO_GROUPS_WHOLE ? lo - 1 : lo) & ~std::uint64_t{0xffff};
        if (((h.top.hi ^ hi) | (h.top.lo ^ key)) != 0) [[unlikely]] {
            if (WHOLE == ZERO_GROUPS_WHOLE && (lo & 0xffffu) == 0) {
                p = put_whole(p, ipv6_addr{hi, lo});
                if constexpr (RECORD) ends[t] = static_cast<std::uint16_t>(p - start);
                continue;
            }
            refill_head(h, ipv6_addr{hi, lo});
        }
        const unsigned head_len = h.len;
        const char* group = groups.text[lo & 0xffffu];
        if (REVERSE) {
            std::memcpy(p, group, 8);
            std::memcpy(p + 8, h.text, HEAD_ROOM);
            p += 8 + head_len;
            *p++ = delimiter;
        } else {
            // 48 bytes hold any head but a reverse name's (35 at most); most
            // lists' heads are one length, so the branch is as a rule right.
            std::uint64_t group_text;
            std::memcpy(&group_text, group, 8);
            const auto group_len = static_cast<unsigned char>(group[7]);
            if (head_len <= 16)
                std::memcpy(p, h.text, 16);
            else
                std::memcpy(p, h.text, 48);
            std::memcpy(p + head_len, &group_text, 8);
            p += head_len + group_len;
        }
        if constexpr (RECORD) ends[t] = static_cast<std::uint16_t>(p - start);
    }
    return p;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// RFC 5952 text of a base's addresses sixteen at a time, where AVX-512 has
// byte permutes and compress. Sixteen that share their top 96 bits (no
// carry past the low 32) and have no zero seventh group have one text
// before their last two groups, the top's (its "prefix"), and then
// their two groups' digits without leading zeros, a colon between, the
// delimiter after: each pair of texts is put together in 64 bytes from the
// prefix and the digits, then squeezed to the bytes it keeps. A zero
// seventh group (with a last one that is not) either drops with its colon,
// where the prefix's "::" takes it in, or is one "0" like any other, or,
// where it would make a "::" of its own, sends its sixteen by the slots, as
// are any other sixteen and the last few.
enum seventh_zero { DROPPED, WRITTEN, BY_SLOTS };
struct based_prefix {
    bool made = false;
    std::uint64_t hi = 0, top = 0;  // the top 96 bits: hi, and lo's high half
    char delimiter = 0;
    unsigned len = 0;
    seventh_zero zero7 = BY_SLOTS;
    alignas(64) char text[64] = {};
};
based_prefix prefix;

// Each pair's 64 bytes by where they come from: the prefix and its colon
// and delimiter (0 to 63), or the pair's digits (64 on), for the pairs in
// each 16 bytes of digits.
struct pair_sources {
    alignas(64) unsigned char from[4][64];
};
constexpr pair_sources make_pair_sources() {
    pair_sources t{};
    for (unsigned lane = 0; lane < 4; ++lane) {
        for (unsigned a = 0; a < 2; ++a) {
            unsigned char* slot = t.from[lane] + 32 * a;
            const unsigned digits = 64 + 16 * lane + 8 * a;
            for (unsigned b = 0; b < 16; ++b) slot[b] = static_cast<unsigned char>(b);
            for (unsigned d = 0; d < 4; ++d) {
                slot[16 + d] = static_cast<unsigned char>(digits + d);
                slot[21 + d] = static_cast<unsigned char>(digits + 4 + d);
            }
            slot[20] = 16;
            for (unsigned b = 25; b < 32; ++b) slot[b] = 17;
        }
    }
    return t;
}
constexpr pair_sources PAIR_SOURCES = make_pair_sources();

__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2"))) char* put_based_rfc5952(
    char* p, const based_addresses& v, std::size_t n) {
    const std::uint32_t low = static_cast<std::uint32_t>(v.base_lo);
    const std::uint64_t top = v.base_lo >> 32;
    const char delimiter = scattered.w.delimiter;
    if (!prefix.made || prefix.hi != v.base_hi || prefix.top != top ||
        prefix.delimiter != delimiter) {
        char text[ADDR_TEXT_MAX];
        // Any last two groups but zeros leave the same text before them.
        const unsigned len = put_ipv6(text, {v.base_hi, top << 32 | 0x00010001u}) - 3;
        prefix = based_prefix{};
        prefix.made = true;
        prefix.hi = v.base_hi;
        prefix.top = top;
        prefix.delimiter = delimiter;
        prefix.len = len;
        // And with a zero seventh group, any last one but zero.
        char text0[ADDR_TEXT_MAX];
        const unsigned len0 = put_ipv6(text0, {v.base_hi, top << 32 | 1u}) - 1;
        if (len0 >= len && std::memcmp(text0, text, len) == 0)
            prefix.zero7 = len0 == len                                                 ? DROPPED
                           : len0 == len + 2 && std::memcmp(text0 + len, "0:", 2) == 0 ? WRITTEN
                                                                                       : BY_SLOTS;
        std::memcpy(prefix.text, text, len);
        prefix.text[16] = ':';
        prefix.text[17] = delimiter;
    }
    if (prefix.len > 16) return put_scattered<false, false, ZERO_GROUPS_WHOLE>(p, v, n);
    const __m512i constants = _mm512_load_si512(prefix.text);
    __m512i pair_of[4];
    for (unsigned lane = 0; lane < 4; ++lane)
        pair_of[lane] = _mm512_load_si512(PAIR_SOURCES.from[lane]);
    const __m512i hex =
        _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(HEX)));
    const __m512i high_first =
        _mm512_broadcast_i32x4(_mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
    const __m512i nibble = _mm512_set1_epi8(0x0f);
    const __m512i one = _mm512_set1_epi32(1);
    // A text keeps its prefix, the colon and the delimiter, and each group's
    // digits from its first that is not zero.
    const __m512i kept =
        _mm512_set1_epi32(static_cast<int>(((1u << prefix.len) - 1) | 1u << 20 | 1u << 25));
    std::size_t t = 0;
    for (; t + 16 <= n; t += 16) {
        const __m512i at = _mm512_loadu_si512(v.at + t);
        const __m512i lo = _mm512_add_epi32(at, _mm512_set1_epi32(static_cast<int>(low)));
        const __m512i g7 = _mm512_srli_epi32(lo, 16);
        const __m512i g8 = _mm512_and_si512(lo, _mm512_set1_epi32(0xffff));
        // A carry past the low 32 bits, a zero seventh group that the
        // prefix cannot take, or both last groups zero: by the slots. (A
        // zero eighth alone is one "0": a run of one zero is never "::".)
        const __mmask16 zero7 = _mm512_testn_epi32_mask(g7, g7);
        const __mmask16 zero8 = _mm512_testn_epi32_mask(g8, g8);
        if ((_mm512_cmplt_epu32_mask(lo, at) | (zero7 & zero8) |
             (prefix.zero7 == BY_SLOTS ? zero7 : 0)) != 0) {
            const based_addresses some{v.base_hi, v.base_lo, v.at + t};
            p = put_scattered<false, false, ZERO_GROUPS_WHOLE>(p, some, 16);
            continue;
        }
        __m512i keep = kept;
        for (const unsigned place : {16u, 21u}) {
            const __m512i g = place == 16 ? g7 : g8;
            __m512i zeros = _mm512_setzero_si512();
            for (const int below : {0x10, 0x100, 0x1000})
                zeros = _mm512_mask_add_epi32(
                    zeros, _mm512_cmplt_epu32_mask(g, _mm512_set1_epi32(below)), zeros, one);
            const __m512i digits = _mm512_and_si512(
                _mm512_sllv_epi32(_mm512_set1_epi32(0xf), zeros), _mm512_set1_epi32(0xf));
            keep = _mm512_or_si512(keep, _mm512_slli_epi32(digits, place));
        }
        // A zero seventh group that the prefix's "::" takes in: neither its
        // digit nor its colon.
        if (prefix.zero7 == DROPPED)
            keep = _mm512_mask_and_epi32(keep, zero7, keep, _mm512_set1_epi32(~(0x1f << 16)));
        // Each address's eight hex digits, high first: pairs of addresses
        // 4L, 4L + 1 in lane L of the first, 4L + 2, 4L + 3 of the second.
        const __m512i bytes = _mm512_shuffle_epi8(lo, high_first);
        const __m512i highs = _mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibble);
        const __m512i lows = _mm512_and_si512(bytes, nibble);
        const __m512i digits[2] = {_mm512_shuffle_epi8(hex, _mm512_unpacklo_epi8(highs, lows)),
                                   _mm512_shuffle_epi8(hex, _mm512_unpackhi_epi8(highs, lows))};
        alignas(64) std::uint64_t keeps[8];
        _mm512_store_si512(keeps, keep);
        for (unsigned k = 0; k < 8; ++k) {
            // Pair k: addresses 2k and 2k + 1, in lane k / 2 of digits[k % 2].
            const __m512i texts =
                _mm512_permutex2var_epi8(constants, pair_of[k / 2], digits[k % 2]);
            _mm512_storeu_si512(p, _mm512_maskz_compress_epi8(keeps[k], texts));
            p += std::popcount(keeps[k]);
        }
    }
    const based_addresses rest{v.base_hi, v.base_lo, v.at + t};
    return put_scattered<false, false, ZERO_GROUPS_WHOLE>(p, rest, n - t);
}

bool cpu_has_based_rfc5952() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2");
}
#endif

}  // namespace

void scattered_start6(const walk_options& options, std::uint64_t expected, std::uint64_t tops) {
    scattered.w = writer6{};
    scattered.w.style = style_of(options);
    scattered.w.delimiter = options.delimiter;
    // -f dec has no head to keep, nor are heads worth keeping that would
    // rarely be met again: then each address is one whole put. A few
    // addresses are not worth the table.
    const bool decimal = scattered.w.style.format == FMT_DEC && !scattered.w.style.reverse;
    std::size_t slots = HEADS;
    if (tops > HEADS && tops <= MOST_HEADS && expected / USES_A_HEAD >= tops) {
        slots = std::bit_ceil(static_cast<std::size_t>(tops));
        if (slots > scattered.more_slots) {
            // Aligned by hand: not every C library has aligned_alloc.
            void* more = std::malloc(slots * sizeof(cached_head) + alignof(cached_head) - 1);
            if (more != nullptr) {
                std::free(scattered.more_memory);
                scattered.more_memory = more;
                const auto at = reinterpret_cast<std::uintptr_t>(more);
                scattered.more_heads = reinterpret_cast<cached_head*>(
                    (at + alignof(cached_head) - 1) & ~std::uintptr_t{alignof(cached_head) - 1});
                scattered.more_slots = slots;
            }
        }
        if (slots > scattered.more_slots) slots = HEADS;  // memory ran out: whole puts
    }
    scattered.heads = slots > HEADS ? scattered.more_heads : scattered.few_heads;
    scattered.head_mask = slots - 1;
    for (std::size_t k = 0; k < slots; ++k) scattered.heads[k].top = NO_TOP;
    scattered.all_whole = decimal || tops > slots;
    scattered.table = !scattered.all_whole && expected >= 4096;
    if (scattered.table) make_group_texts(scattered.w);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    scattered.wide_based = cpu_has_based_rfc5952();
#endif
}

char* scattered_put6(char* p, const ipv6_addr* v, std::size_t n) {
    if (scattered.all_whole) {
        for (std::size_t t = 0; t < n; ++t) p = put_whole(p, v[t]);
        return p;
    }
    if (!scattered.table) {
        for (std::size_t t = 0; t < n; ++t)
            p = whole_put(scattered.w.style, v[t].hi, v[t].lo) ? put_whole(p, v[t])
                                                               : scattered.w.put(p, v[t]);
        return p;
    }
    const listed_addresses listed{v};
    return scattered.w.style.reverse ? put_scattered<true, false>(p, listed, n)
                                     : put_scattered<false, false>(p, listed, n);
}

char* scattered_put6(char* p, const ipv6_addr* v, std::size_t n, std::uint16_t* ends) {
    if (scattered.all_whole || !scattered.table) {
        char* const start = p;
        for (std::size_t t = 0; t < n; ++t) {
            p = scattered_put6(p, v + t, 1);
            ends[t] = static_cast<std::uint16_t>(p - start);
        }
        return p;
    }
    const listed_addresses listed{v};
    return scattered.w.style.reverse ? put_scattered<true, true>(p, listed, n, ends)
                                     : put_scattered<false, true>(p, listed, n, ends);
}

char* scattered_put6(char* p, ipv6_addr base, const std::uint32_t* at, std::size_t n) {
    if (scattered.all_whole || !scattered.table) {
        ipv6_addr v[64];
        for (std::size_t done = 0; done < n; done += 64) {
            const std::size_t c = n - done < 64 ? n - done : 64;
            for (std::size_t t = 0; t < c; ++t) v[t] = {base.hi, base.lo + at[done + t]};
            p = scattered_put6(p, v, c);
        }
        return p;
    }
    const based_addresses based{base.hi, base.lo, at};
    const text_style& style = scattered.w.style;
    if (style.reverse) return put_scattered<true, false, NONE_WHOLE>(p, based, n);
    if (base.hi == 0) return put_scattered<false, false>(p, based, n);
    // With a top half, only RFC 5952 text has whole puts: its zero last groups.
    if (style.expanded || style.format == FMT_HEX)
        return put_scattered<false, false, NONE_WHOLE>(p, based, n);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (scattered.wide_based) return put_based_rfc5952(p, based, n);
#endif
    return put_scattered<false, false, ZERO_GROUPS_WHOLE>(p, based, n);
}

void walk_set6(const walk_options& options, const run_set6& include, const run_set6& omit,
               out_buffer& out, ipv6_addr from, ipv6_addr to) {
    writer6 w;
    w.style = style_of(options);
    w.delimiter = options.delimiter;
    w.blend = blend_pass();
    w.marks = choose_sentinels(options.delimiter);
    groups.made = false;
    images.made = false;
    decimals.made = false;
    const std::uint32_t step = options.step;
    // A chunk this long is worth the table; shorter ones go one address at a time.
    constexpr std::uint64_t TABLE_AFTER = 4096;
    walk_stretches(
        include, omit, step, nullptr,
        [&](ipv6_addr v, ipv6_addr last) -> next6 {
            if (w.style.format == FMT_DEC && !w.style.reverse)
                return write_decimals(w, v, last, step, out);
            for (;;) {
                const ipv6_addr top = v & ~u128_of(0xffff);
                const std::uint64_t g = v.lo & 0xffffu;
                const std::uint64_t g_end =
                    (last & ~u128_of(0xffff)) == top ? last.lo & 0xffffu : 0xffffu;
                // The table serves a chunk from an address that is no whole put
                // on; past the start, only the mapped block has whole puts.
                if (g_end - g >= TABLE_AFTER && !w.whole(v) && !w.whole(top | u128_of(1))) {
                    if (!groups.made) make_group_texts(w);
                    if (!w.head_valid || w.head_of != top) w.make_head(v);
                    const std::uint64_t past = write_chunk(w, g, g_end, step, out);
                    const ipv6_addr written = top + (past - step);  // the chunk's last
                    if (last - written < u128_of(step)) return step_after(written, step);
                    v = written + step;
                    continue;
                }
                char* p = out_reserve(out);
                out_commit(out, w.put(p, v));
                if (last - v < u128_of(step)) return step_after(v, step);
                v = v + step;
            }
        },
        from, to);
}

}  // namespace vozad
