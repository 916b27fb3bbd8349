#include "walk/walk6.h"

#include <cstring>

#include "set/stretches.h"

namespace vozad {

namespace {

constexpr char HEX[] = "0123456789abcdef";

// Writes addresses one after another, keeping the text their top 112 bits
// share (the head) while the last group alone changes: most addresses cost a
// copy of the head and one group's digits.
struct writer6 {
    text_style style;
    char delimiter;
    bool head_valid = false;
    ipv6_addr head_of{};  // the address whose top 112 bits the head holds
    char head[ADDR_TEXT_MAX];
    unsigned head_len = 0;

    // Where the text is one whole put, not a head and a group: the
    // decimal value, the mapped ::ffff:a.b.c.d, and a zero last group,
    // whose "::" may reach back into the head.
    bool whole(ipv6_addr v) const {
        if (style.reverse) return false;
        if (style.format == FMT_DEC) return true;
        if (style.format == FMT_HEX || style.expanded) return false;
        return (v.lo & 0xffffu) == 0 || (v.hi == 0 && v.lo >> 32 == 0xffffu);
    }

    void make_head(ipv6_addr v) {
        const ipv6_addr top = v & ~u128_of(0xffff);
        head_of = top;
        head_valid = true;
        if (style.reverse) {
            // "d.c.b.a." of the last group comes first: the head is the rest.
            const unsigned n = put_reverse_ipv6(head, top);
            head_len = n - 8;
            std::memmove(head, head + 8, head_len);
        } else if (style.format == FMT_HEX) {
            const ipv6_addr chunk = top >> 16;
            head_len = chunk == u128{} ? 0 : put_hex(head, chunk);
        } else if (style.expanded) {
            head_len = put_ipv6_expanded(head, top) - 4;
        } else {
            // Any last group but 0 leaves the same text before it.
            head_len = put_ipv6(head, top | u128_of(1)) - 1;
        }
    }

    char* put(char* p, ipv6_addr v) {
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
            std::memcpy(p, head, head_len);
            p += head_len;
            if (head_len == 0 && style.format == FMT_HEX) {
                p += put_hex(p, std::uint64_t{g});
            } else if (style.format == FMT_HEX || style.expanded) {
                for (int shift = 12; shift >= 0; shift -= 4) *p++ = HEX[(g >> shift) & 15];
            } else {
                p += put_hex(p, std::uint64_t{g});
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
