#include "walk/walk6.h"

#include <cstring>

#include "set/stretches.h"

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

// One group's hex digits without leading zeros, written as four bytes of
// which the first n count.
unsigned put_group(char* p, unsigned g) {
    const unsigned n = g >= 0x1000 ? 4 : g >= 0x100 ? 3 : g >= 0x10 ? 2 : 1;
    char t[8] = {HEX[g >> 12], HEX[(g >> 8) & 15], HEX[(g >> 4) & 15], HEX[g & 15]};
    std::memcpy(p, t + 4 - n, 4);
    return n;
}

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

struct writer6 {
    text_style style;
    char delimiter;
    bool head_valid = false;
    ipv6_addr head_of{};  // the address whose top 112 bits the head holds
    char head[HEAD_ROOM];
    unsigned head_len = 0;
    // -f dec: the last value's digits, stepped on by decimal addition.
    bool dec_valid = false;
    ipv6_addr dec_of{};
    char dec[64];
    unsigned dec_len = 0;

    // Where the text is one whole put, not a head and a group: the
    // decimal value, the mapped ::ffff:a.b.c.d, and a zero last group,
    // whose "::" may reach back into the head.
    bool whole(ipv6_addr v) const {
        if (style.reverse || style.format == FMT_HEX || style.expanded) return false;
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
            const ipv6_addr chunk = top >> 16;
            head_len = chunk == u128{} ? 0 : put_hex(text, chunk);
        } else if (style.expanded) {
            head_len = put_ipv6_expanded(text, top) - 4;
        } else {
            // Any last group but 0 leaves the same text before it.
            head_len = put_ipv6(text, top | u128_of(1)) - 1;
        }
        std::memcpy(head, text + from, head_len);
    }

    char* put_dec(char* p, ipv6_addr v) {
        const ipv6_addr delta = v - dec_of;
        if (dec_valid && v > dec_of && delta.hi == 0) {
            dec_len = add_decimal(dec, dec_len, delta.lo);
        } else {
            dec_len = put_decimal(dec, v);
        }
        dec_valid = true;
        dec_of = v;
        std::memcpy(p, dec, dec_len);
        p += dec_len;
        *p++ = delimiter;
        return p;
    }

    char* put(char* p, ipv6_addr v) {
        if (style.format == FMT_DEC && !style.reverse) return put_dec(p, v);
        if (whole(v)) {
            p += render_address(p, v, style);
            *p++ = delimiter;
            return p;
        }
        if (!head_valid || (v & ~u128_of(0xffff)) != head_of) make_head(v);
        const auto g = static_cast<unsigned>(v.lo & 0xffffu);
        if (style.reverse) {
            for (unsigned shift = 0; shift < 16; shift += 4) {
                *p++ = HEX[(g >> shift) & 15];
                *p++ = '.';
            }
            std::memcpy(p, head, head_len);
            p += head_len;
        } else {
            std::memcpy(p, head, HEAD_ROOM);
            p += head_len;
            if ((head_len == 0 && style.format == FMT_HEX) ||
                (style.format != FMT_HEX && !style.expanded)) {
                p += put_group(p, g);
            } else {
                const char t[4] = {HEX[g >> 12], HEX[(g >> 8) & 15], HEX[(g >> 4) & 15],
                                   HEX[g & 15]};
                std::memcpy(p, t, 4);
                p += 4;
            }
        }
        *p++ = delimiter;
        return p;
    }
};

}  // namespace

void walk_set6(const walk_options& options, const run_set6& include, const run_set6& omit,
               out_buffer& out, ipv6_addr from, ipv6_addr to) {
    writer6 w;
    w.style = style_of(options);
    w.delimiter = options.delimiter;
    const std::uint32_t step = options.step;
    // Addresses per reservation: each at most ADDR_TEXT_MAX and a delimiter.
    constexpr unsigned BATCH = OUT_RESERVE_MAX / (ADDR_TEXT_MAX + 1);
    walk_stretches6(
        include, omit, step,
        [&](ipv6_addr v, ipv6_addr last) -> next6 {
            for (;;) {
                char* p = out_reserve(out);
                for (unsigned k = 0; k < BATCH; ++k) {
                    p = w.put(p, v);
                    if (last - v < u128_of(step)) {
                        out_commit(out, p);
                        return step_after(v, step);
                    }
                    v = v + step;
                }
                out_commit(out, p);
            }
        },
        from, to);
}

}  // namespace vozad
