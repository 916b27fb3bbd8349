#include "cli/walk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "exclude/exclusion.h"

// The fast walk renders chunks of consecutive addresses that share their
// leading text: a /24 for dotted ("a.b.c." + last octet), 4096 for
// hexadecimal (digits of v >> 12 + three digits), a thousand for decimal
// (digits of v / 1000 + three digits). The prefix is written once per chunk
// into a 16-byte template; each address then costs two fixed-size copies,
// the second from a table built for this run's delimiter. Nothing here
// allocates.

namespace vozad {

namespace {

// The text of one chunk position and the delimiter after it.
struct cell {
    char text[4];
    std::uint32_t len;
};

constexpr unsigned MAX_CHUNK = 4096;
constexpr unsigned SPAN = 256;  // positions rendered between two flush checks

struct renderer {
    int format;
    unsigned chunk;           // addresses per chunk
    cell lead[MAX_CHUNK];     // in the chunk holding 0: no prefix, no leading zeros
    cell follow[MAX_CHUNK];   // after a prefix: zero-padded to the chunk's width
    std::uint32_t keep[256];  // by last octet: all ones, or 0 where -e leaves it out
};

// Digits of x in the given base, no leading zeros; 0 gives no digits.
unsigned put_digits(char* p, std::uint32_t x, std::uint32_t base) {
    char tmp[16];
    unsigned n = 0;
    for (; x != 0; x /= base) tmp[n++] = "0123456789abcdef"[x % base];
    for (unsigned i = 0; i < n; ++i) p[i] = tmp[n - 1 - i];
    return n;
}

void set_cell(cell& c, std::uint32_t x, std::uint32_t base, unsigned width, char delimiter) {
    std::memset(c.text, 0, sizeof c.text);
    unsigned n = put_digits(c.text, x, base);
    if (n < width) {
        std::memmove(c.text + (width - n), c.text, n);
        std::memset(c.text, '0', width - n);
        n = width;
    }
    c.text[n] = delimiter;
    c.len = n + 1;
}

void build_renderer(renderer& r, const run_settings& settings, const exclude_lookup* lookup) {
    const char delimiter = static_cast<char>(settings.delimiter);
    // Every format but hex and dec renders dotted.
    r.format = settings.format == FMT_HEX || settings.format == FMT_DEC ? settings.format : FMT_DOT;
    const std::uint32_t base = r.format == FMT_HEX ? 16 : 10;
    const unsigned width = r.format == FMT_DOT ? 1 : 3;
    r.chunk = r.format == FMT_DEC ? 1000 : r.format == FMT_HEX ? 4096 : 256;
    for (unsigned i = 0; i < r.chunk; ++i) {
        set_cell(r.lead[i], i, base, 1, delimiter);
        set_cell(r.follow[i], i, base, width, delimiter);
    }
    for (unsigned d = 0; d < 256; ++d)
        r.keep[d] = lookup != nullptr && lookup->hit[3][d] ? 0 : ~std::uint32_t{0};
}

// Writes the leading text shared by the chunk starting at chunk_base; returns its length.
unsigned put_prefix(const renderer& r, char* p, std::uint32_t chunk_base) {
    if (r.format == FMT_DEC) return put_digits(p, chunk_base / 1000, 10);
    if (r.format == FMT_HEX) return put_digits(p, chunk_base >> 12, 16);
    unsigned n = 0;
    for (int shift = 24; shift >= 8; shift -= 8) {
        n += put_digits(p + n, (chunk_base >> shift) & 0xff, 10);
        if (((chunk_base >> shift) & 0xff) == 0) p[n++] = '0';
        p[n++] = '.';
    }
    return n;
}

// Writes v, v + step, ... up to last; returns the first value past last.
template <bool masked>
std::uint64_t render_run(const renderer& r, std::uint64_t v, std::uint64_t last, std::uint64_t step,
                         out_buffer& out) {
    while (v <= last) {
        const std::uint64_t chunk_base = v - v % r.chunk;
        const std::uint64_t chunk_last = std::min(last, chunk_base + r.chunk - 1) - chunk_base;
        char prefix[16] = {};
        const unsigned prefix_len = put_prefix(r, prefix, static_cast<std::uint32_t>(chunk_base));
        const cell* cells =
            prefix_len == 0 ? r.lead : r.follow;  // dotted never has an empty prefix
        std::uint64_t i = v - chunk_base;
        while (i <= chunk_last) {
            // One reservation per SPAN positions bounds what one pass can add.
            char* p = out_reserve(out);
            const std::uint64_t stop = std::min(chunk_last, i + SPAN - 1);
            for (; i <= stop; i += step) {
                std::memcpy(p, prefix, sizeof prefix);
                std::memcpy(p + prefix_len, cells[i].text, sizeof cells[i].text);
                std::uint32_t advance = prefix_len + cells[i].len;
                if constexpr (masked) advance &= r.keep[(chunk_base + i) & 0xff];
                p += advance;
            }
            out_commit(out, p);
        }
        v = chunk_base + i;
    }
    return v;
}

}  // namespace

void walk_range(const run_settings& settings, ipv4_addr start, ipv4_addr end, out_buffer& out) {
    static_assert(SPAN * 16 + 16 <= OUT_RESERVE_MAX, "one pass must fit in one reservation");
    static renderer r;
    const std::uint64_t step = static_cast<std::uint32_t>(settings.increment);
    if (!settings.exclude_on) {
        build_renderer(r, settings, nullptr);
        render_run<false>(r, start, end, step, out);
        return;
    }
    exclude_lookup lookup;
    build_exclude_lookup(settings.exclude_table, lookup);
    build_renderer(r, settings, &lookup);
    // The first three octets are fixed within a /24: test them once per /24,
    // jumping as exclusion_skip would; the last octet is masked per address.
    std::uint64_t v = start;
    while (v <= end) {
        auto current = static_cast<ipv4_addr>(v);
        if (exclusion_skip_fast(current, lookup, 3))
            v = std::uint64_t{current} + step;
        else
            v = render_run<true>(r, v, std::min<std::uint64_t>(end, current | 0xffu), step, out);
    }
}

}  // namespace vozad
