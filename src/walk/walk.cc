#include "walk/walk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "exclude/exclusion.h"
#include "walk/blend.h"

// The fast walk renders chunks of consecutive addresses that share their
// leading text: a /24 for dotted ("a.b.c." + last octet), 256 for
// hexadecimal (digits of v >> 8 + two digits), a thousand for decimal
// (digits of v / 1000 + three digits).
//
// A whole chunk at step 1 is copied from an image: the chunk's text as it is
// written, but with two sentinel bytes where the prefix's last two digits go
// (a.b.c's last two digits of c; the last two digits of a hex or decimal
// prefix). One vector pass copies the image and puts the digits in
// (walk/blend.h). The image is keyed by the prefix with its sentinels and
// whether -e's last octets are left out of it: it is rebuilt only when an
// earlier digit or the number of digits changes, four times per /16 in dotted form, once per 256 or
// 100 chunks otherwise. The chunks that follow one on its image are copied
// from it in a row, their last two digits stepped, a few to a reservation. With -e, the last-octet
// exclusions are left out of the image's layout (dotted and hex chunks are /24s, so the layout is
// the same for every chunk; decimal chunks are not, and take the per-address loop).
//
// Everything else takes the per-address loop: partial chunks at the range's
// ends, any step above 1, and the chunk holding 0, whose prefix is empty.
// There the prefix is written once per chunk into a fixed-size template and
// each address costs two fixed-size copies, the second from a table built
// for this run's delimiter.
//
// Invariants: the sentinels are control bytes that differ from this run's
// delimiter, and rendered text holds only digits, 'a'-'f', '.' and the
// delimiter, so a sentinel in an image is always a prefix digit's place. A
// pass reads at most BLEND_SLOP bytes past an image (its buffer has that much
// more) and writes at most BLEND_SLOP past the chunk's text (inside its
// OUT_RESERVE_MAX reservation; the next text overwrites it). The tables and
// the image live in the caller's walk_state, prepared once for a run and kept
// across its ranges. Nothing here allocates.

namespace vozad {

namespace {

constexpr int FIXED_OCTETS = 3;  // octets shared by a /24, tested once per /24
constexpr unsigned SPAN = 256;   // positions rendered per output reservation
// The shortest part of a chunk copied from its image: shorter ones cost
// less address by address than a new image or the copy's setup would.
constexpr std::uint64_t MIN_PART = 16;

// The chunks that are /24s: a chunk of this size starts at a multiple of it,
// so its last-octet layout under -e is the same for every chunk and one
// masked image serves them all.
constexpr unsigned SLASH_24_CHUNK = 1u << 8;
constexpr bool chunk_is_slash_24(const format_row& row) {
    return row.chunk == SLASH_24_CHUNK;
}
constexpr bool octet_rows_are_slash_24s() {
    for (const format_row& row : FORMAT_ROWS)
        if (row.octet_prefix && !chunk_is_slash_24(row)) return false;
    return true;
}
static_assert(octet_rows_are_slash_24s(), "an octet prefix is the first three octets of a /24");

constexpr bool rows_fit() {
    for (const format_row& row : FORMAT_ROWS)
        if (row.chunk > WALK_MAX_CHUNK || row.cell_width + 1 > WALK_CELL_TEXT) return false;
    return true;
}
static_assert(rows_fit(), "every rendering's chunk and cell fit the tables");
static_assert(WALK_MAX_PREFIX + 1 < WALK_MASKED_KEY, "the masked mark is no prefix length");
static_assert(WALK_MAX_CHUNK_TEXT + BLEND_SLOP <= OUT_RESERVE_MAX,
              "a chunk's pass fits in one reservation");

// All ones where address v is written, 0 where -e leaves its last octet out:
// the one lookup of the last-octet mask.
[[gnu::always_inline]] inline std::uint32_t keep_mask(const walk_state& r, std::uint64_t v) {
    return r.keep[v & 0xff];
}

constexpr char DIGITS[] = "0123456789abcdef";

// Digits of x in base, no leading zeros; 0 gives no digits.
template <std::uint32_t base>
unsigned put_digits_in(char* p, std::uint32_t x) {
    static_assert(base >= 2 && base <= 16, "digits 0-9 and a-f");
    char tmp[16];
    unsigned n = 0;
    for (; x != 0; x /= base) tmp[n++] = DIGITS[x % base];
    for (unsigned i = 0; i < n; ++i) p[i] = tmp[n - 1 - i];
    return n;
}

// The same for any base, each with a constant divisor: a division by a base
// known only at run time would cost a hardware divide per digit.
unsigned put_digits(char* p, std::uint32_t x, digit_base base) {
    switch (base) {  // no default: a new base without its case does not compile
        case BASE_HEX:
            return put_digits_in<BASE_HEX>(p, x);
        case BASE_DEC:
            return put_digits_in<BASE_DEC>(p, x);
    }
    return 0;
}

void set_cell(walk_cell& c, std::uint32_t x, digit_base base, unsigned width, char delimiter) {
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

// Writes the leading text shared by the chunk starting at chunk_base into p,
// zeros past it (p's WALK_PREFIX_SLOT bytes zeroed before); returns its
// length. Inlined: as a call it costs 2% of a dotted walk with a step.
// Requires chunk_base to be a multiple of r.how.chunk.
[[gnu::always_inline]] inline unsigned put_prefix(const walk_state& r, char* p,
                                                  std::uint32_t chunk_base) {
    if (!r.how.octet_prefix) return put_digits(p, chunk_base / r.how.chunk, r.how.base);
    // Each octet's digits from its lead cell (zero-padded past its
    // delimiter, which the dot overwrites): a list's many runs each write a
    // prefix or two.
    // __builtin_memcpy: under _FORTIFY_SOURCE a copy to a computed place in
    // the caller's array is a checking call; this one's size is fixed.
    unsigned n = 0;
    for (int shift = 24; shift >= 8; shift -= 8) {
        const walk_cell& c = r.lead[(chunk_base >> shift) & 0xff];
        __builtin_memcpy(p + n, c.text, sizeof c.text);
        n += c.len - 1;
        p[n++] = '.';
    }
    return n;
}

// Where the last two digits of a prefix of len bytes stand: units, and tens
// or -1 when the last number of the prefix has one digit.
struct digit_places {
    int units;
    int tens;
};
// Requires len >= 1 (an octet prefix: len >= 6).
digit_places last_digits(const format_row& how, const char* prefix, unsigned len) {
    // An octet prefix ends in '.', after the third octet's digits.
    const int units = static_cast<int>(len) - (how.octet_prefix ? 2 : 1);
    const bool two = units >= 1 && prefix[units - 1] != '.';
    return {units, two ? units - 1 : -1};
}

// Fills the image for a chunk whose prefix, with its sentinels, is keyed.
// masked: addresses whose last octet -e excludes are left out of the layout
// (only for chunks that are /24s).
void build_image(walk_state& r, const char* keyed, unsigned len, unsigned key_len, bool masked) {
    walk_image& im = r.image;
    std::memcpy(im.key, keyed, sizeof im.key);
    im.key_len = key_len;
    char* t = im.text;
    // __builtin_memcpy: under _FORTIFY_SOURCE, memcpy to a computed place in
    // a struct is a checking call per row; these sizes are constant.
    for (unsigned i = 0; i < r.how.chunk; ++i) {
        if (masked && keep_mask(r, i) == 0) continue;
        __builtin_memcpy(t, keyed, WALK_PREFIX_SLOT);
        __builtin_memcpy(t + len, r.follow[i].text, sizeof r.follow[i].text);
        t += len + r.follow[i].len;
    }
    im.len = static_cast<std::size_t>(t - im.text);
    ++r.counters.images_built;
}

// Writes positions first to last of the chunk whose prefix is given, from
// the image: the whole chunk, or (unmasked only, where every position has
// its line) the lines of a part of it. Requires a non-empty prefix and, when
// masked, a whole chunk that is a /24.
template <bool masked, bool part>
[[gnu::always_inline]] inline void render_chunk(walk_state& r, const char* prefix, unsigned len,
                                                unsigned first, unsigned last, out_buffer& out) {
    char keyed[WALK_PREFIX_SLOT];
    std::memcpy(keyed, prefix, sizeof keyed);
    const digit_places at = last_digits(r.how, prefix, len);
    const char units = prefix[at.units];
    keyed[at.units] = r.marks.units;
    char tens = '0';
    if (at.tens >= 0) {
        tens = prefix[at.tens];
        keyed[at.tens] = r.marks.tens;
    }
    const unsigned key_len = len | (masked ? WALK_MASKED_KEY : 0);
    if (r.image.key_len != key_len || std::memcmp(r.image.key, keyed, sizeof keyed) != 0)
        build_image(r, keyed, len, key_len, masked);
    // A whole chunk is the whole image; a part (never masked) its lines from
    // first to last, line i after i prefixes and the cells before it.
    std::size_t from = 0, n = r.image.len;
    if constexpr (part) {
        from = std::size_t{first} * len + r.cells_before[first];
        n = std::size_t{last + 1} * len + r.cells_before[last + 1] - from;
        ++r.counters.parts_copied;
    } else {
        ++r.counters.chunks_copied;
    }
    char* p = out_reserve(out);
    r.blend(p, r.image.text + from, n, r.marks, tens, units);
    out_commit(out, p + n);
}

// The next of a prefix's last two digits in base, where the prefix keeps
// its length and every digit before them: false where it would not.
bool next_digits(char& tens, char& units, bool has_tens, unsigned base) {
    const auto value = [](char c) { return c <= '9' ? unsigned(c - '0') : unsigned(c - 'a') + 10; };
    const unsigned u = value(units) + 1;
    if (u < base) {
        units = DIGITS[u];
        return true;
    }
    if (!has_tens) return false;
    const unsigned t = value(tens) + 1;
    if (t == base) return false;
    tens = DIGITS[t];
    units = '0';
    return true;
}

// The whole chunks from v, the one after a chunk copied to its end whose
// prefix was given, up to last, as long as their prefixes differ from it in
// the last two digits alone (and, dotted, not past its /16's last /24,
// whose third octet the next would carry): the same image with the digits
// stepped, as many to a reservation as fit. Returns the first value past
// what it wrote.
std::uint64_t copy_next_chunks(walk_state& r, const char* prefix, unsigned len, std::uint64_t v,
                               std::uint64_t last, out_buffer& out) {
    if (v > last) return v;
    std::uint64_t count = (last + 1 - v) / r.how.chunk;
    if (r.how.octet_prefix) count = std::min(count, 0xffu - (((v >> 8) - 1) & 0xffu));
    const digit_places at = last_digits(r.how, prefix, len);
    char units = prefix[at.units];
    char tens = at.tens >= 0 ? prefix[at.tens] : '0';
    const std::size_t n = r.image.len;
    std::uint64_t done = 0;
    bool more = true;
    while (more && done < count) {
        char* p = out_reserve(out);
        char* const room_end = p + (OUT_RESERVE_MAX - BLEND_SLOP);
        while (done < count && static_cast<std::size_t>(room_end - p) >= n) {
            more = next_digits(tens, units, at.tens >= 0, r.how.base);
            if (!more) break;
            r.blend(p, r.image.text, n, r.marks, tens, units);
            p += n;
            ++done;
            ++r.counters.chunks_copied;
        }
        out_commit(out, p);
    }
    return v + done * r.how.chunk;
}

// Writes v, v + step, ... up to last; returns the first value past last.
// masked: an address whose last octet -e excludes is still written, but the
// output does not advance past it, so the next address overwrites it; then
// v to last must lie in one /24.
template <bool masked>
std::uint64_t render_run(walk_state& r, std::uint64_t v, std::uint64_t last, std::uint64_t step,
                         out_buffer& out) {
    // Decimal chunks are not /24s: with -e their layout would change from
    // chunk to chunk.
    const bool images = step == 1 && (!masked || chunk_is_slash_24(r.how));
    while (v <= last) {
        const std::uint64_t chunk_base = v - v % r.how.chunk;
        // Positions within the chunk, from v's to the last one to write.
        const std::uint64_t last_pos = std::min(last, chunk_base + r.how.chunk - 1) - chunk_base;
        char prefix[WALK_PREFIX_SLOT] = {};
        const unsigned prefix_len = put_prefix(r, prefix, static_cast<std::uint32_t>(chunk_base));
        if (images && v == chunk_base && last_pos == r.how.chunk - 1 && prefix_len != 0) {
            render_chunk<masked, false>(r, prefix, prefix_len, 0, r.how.chunk - 1, out);
            v = copy_next_chunks(r, prefix, prefix_len, chunk_base + r.how.chunk, last, out);
            continue;
        }
        // A long part of a chunk, as a list's runs leave between excludes:
        // its lines of the image (masked images have no line per position).
        const std::uint64_t from_pos = v - chunk_base;
        if (!masked && images && prefix_len != 0 && last_pos - from_pos + 1 >= MIN_PART) {
            render_chunk<false, true>(r, prefix, prefix_len, static_cast<unsigned>(from_pos),
                                      static_cast<unsigned>(last_pos), out);
            v = chunk_base + last_pos + 1;
            // A part to its chunk's end: the whole chunks after it as after
            // a whole one.
            if (last_pos == r.how.chunk - 1)
                v = copy_next_chunks(r, prefix, prefix_len, v, last, out);
            continue;
        }
        const walk_cell* cells =
            prefix_len == 0 ? r.lead : r.follow;  // dotted never has an empty prefix
        std::uint64_t i = v - chunk_base;
        while (i <= last_pos) {
            char* p = out_reserve(out);
            const std::uint64_t stop = std::min(last_pos, i + SPAN - 1);
            for (; i <= stop; i += step) {
                std::memcpy(p, prefix, sizeof prefix);
                std::memcpy(p + prefix_len, cells[i].text, sizeof cells[i].text);
                std::uint32_t advance = prefix_len + cells[i].len;
                if constexpr (masked) advance &= keep_mask(r, chunk_base + i);
                p += advance;
            }
            out_commit(out, p);
        }
        v = chunk_base + i;
    }
    return v;
}

// Writes one dotted address from the lead cells (each octet's digits, then
// the delimiter): a lone target costs no chunk's setup.
void render_one_dotted(const walk_state& r, ipv4_addr v, out_buffer& out) {
    char* p = out_reserve(out);
    for (int shift = 24; shift > 0; shift -= 8) {
        const walk_cell& c = r.lead[(v >> shift) & 0xff];
        std::memcpy(p, c.text, sizeof c.text);
        p += c.len - 1;
        *p++ = '.';
    }
    const walk_cell& c = r.lead[v & 0xff];
    std::memcpy(p, c.text, sizeof c.text);
    out_commit(out, p + c.len);
}

}  // namespace

void walk_prepare(walk_state& r, const walk_options& options, blend_fn pass) {
    const char delimiter = options.delimiter;
    r.options = options;
    r.counters = {};
    r.how = format_row_of(options.format);
    std::uint32_t before = 0;
    for (unsigned i = 0; i < r.how.chunk; ++i) {
        set_cell(r.lead[i], i, r.how.base, 1, delimiter);
        set_cell(r.follow[i], i, r.how.base, r.how.cell_width, delimiter);
        r.cells_before[i] = before;
        before += r.follow[i].len;
    }
    r.cells_before[r.how.chunk] = before;
    if (options.exclude != nullptr) build_exclude_lookup(*options.exclude, r.lookup);
    for (unsigned d = 0; d < 256; ++d)
        r.keep[d] = options.exclude != nullptr && r.lookup.hit[3][d] ? 0 : ~std::uint32_t{0};
    r.marks = choose_sentinels(delimiter);
    r.blend = pass;
    r.image.key_len = 0;
}

std::uint64_t walk_range(walk_state& r, ipv4_addr start, ipv4_addr end, out_buffer& out) {
    static_assert(SPAN * WALK_PREFIX_SLOT + WALK_PREFIX_SLOT <= OUT_RESERVE_MAX,
                  "one pass must fit in one reservation");
    const std::uint64_t step = r.options.step;
    if (end - start < step && r.how.octet_prefix) {
        auto current = start;
        if (r.options.exclude != nullptr && exclusion_skip_fast(current, r.lookup))
            return std::uint64_t{current} + step;
        render_one_dotted(r, start, out);
        return std::uint64_t{start} + step;
    }
    if (r.options.exclude == nullptr) return render_run<false>(r, start, end, step, out);
    // The leading octets are fixed within a /24: test them once per /24,
    // jumping as exclusion_skip would; the last octet is masked per address.
    std::uint64_t v = start;
    while (v <= end) {
        auto current = static_cast<ipv4_addr>(v);
        if (exclusion_skip_fast(current, r.lookup, FIXED_OCTETS))
            v = std::uint64_t{current} + step;
        else
            v = render_run<true>(r, v, std::min<std::uint64_t>(end, current | 0xffu), step, out);
    }
    return v;
}

}  // namespace vozad
