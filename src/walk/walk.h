#pragma once

#include <cstddef>
#include <cstdint>

#include "addr/addr_text.h"
#include "exclude/exclusion.h"
#include "out/out_buffer.h"
#include "walk/blend.h"
#include "walk/format.h"
#include "walk/render.h"

namespace vozad {

// What a walk writes: the rendering, the byte after every address, the step,
// and the -e table, null when there is none.
struct walk_options {
    addr_format format = FMT_DOT;  // FMT_COUNT renders dotted
    char delimiter = '\n';
    std::uint32_t step = 1;  // at least 1
    const exclude_table* exclude = nullptr;
    bool expanded = false;  // IPv6 as eight groups of four digits
    bool reverse = false;   // reverse-DNS names, which the fast walk does not write
};

constexpr text_style style_of(const walk_options& options) {
    return {options.format, options.expanded, options.reverse};
}

// What the fast walk did: images built, and whole chunks and long parts of
// chunks copied from them.
struct walk_counters {
    std::uint64_t images_built = 0;
    std::uint64_t chunks_copied = 0;
    std::uint64_t parts_copied = 0;  // long parts of chunks, lines of an image
};

inline constexpr unsigned WALK_MAX_PREFIX = 12;  // "255.255.255."; "ffffff", "4294967" are shorter
inline constexpr unsigned WALK_CELL_TEXT = 4;    // three digits and the delimiter
// A prefix and one cell after it, never spilling past it.
inline constexpr unsigned WALK_PREFIX_SLOT = WALK_MAX_PREFIX + WALK_CELL_TEXT;
inline constexpr unsigned WALK_MAX_CHUNK = 1000;  // the largest chunk of FORMAT_ROWS
// A chunk's text: at most a slot per address.
inline constexpr std::size_t WALK_MAX_CHUNK_TEXT = std::size_t{WALK_MAX_CHUNK} * WALK_PREFIX_SLOT;

// The text of one chunk position and the delimiter after it.
struct walk_cell {
    char text[WALK_CELL_TEXT];
    std::uint32_t len;
};

// A chunk's text with sentinels for its prefix's last two digits.
struct walk_image {
    char key[WALK_PREFIX_SLOT];  // the prefix with its sentinels, as the image holds it
    unsigned key_len;            // the prefix's length, WALK_MASKED_KEY if masked; 0: none yet
    std::size_t len;
    alignas(64) char text[WALK_MAX_CHUNK_TEXT + BLEND_SLOP];
};
inline constexpr unsigned WALK_MASKED_KEY = 0x100;  // in key_len: -e's last octets left out

// The fast walk's tables and image, owned by the caller and prepared once for
// one walk_options; walks with it may follow each other (over many ranges).
struct walk_state {
    walk_options options;
    walk_counters counters;
    format_row how;
    exclude_lookup lookup;
    walk_cell lead[WALK_MAX_CHUNK];    // in the chunk holding 0: no prefix, no leading zeros
    walk_cell follow[WALK_MAX_CHUNK];  // after a prefix: zero-padded to the cell width
    std::uint32_t cells_before[WALK_MAX_CHUNK + 1];  // follow's lengths before each position
    std::uint32_t keep[256];  // by last octet: all ones, or 0 where -e leaves it out
    sentinels marks;          // for this run's delimiter
    blend_fn blend;
    walk_image image;
};

// Prepares state for walks with options (which must outlive them), rendering
// whole chunks with pass; zeroes the counters.
void walk_prepare(walk_state& state, const walk_options& options, blend_fn pass = blend_pass());

// Appends every address from start to end, stepping by the step without
// wrapping past 255.255.255.255, each rendered and followed by the delimiter;
// with an exclude table, excluded addresses are left out and the walk jumps
// past their block. Returns the next address the walk would have looked at
// (past end, up to 2^32 + step). Output is left pending in out. Requires
// start <= end and a prepared state.
std::uint64_t walk_range(walk_state& state, ipv4_addr start, ipv4_addr end, out_buffer& out);

// The same bytes, one address at a time through format_dotted, printf-style
// conversions and exclusion_skip: the reference the fast walk is held to.
// Requires start <= end.
void walk_range_plain(const walk_options& options, ipv4_addr start, ipv4_addr end, out_buffer& out);

}  // namespace vozad
