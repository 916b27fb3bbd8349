#pragma once

#include <cstdint>

#include "addr/addr_text.h"
#include "exclude/exclusion.h"
#include "out/out_buffer.h"
#include "walk/format.h"

namespace vozad {

// What a walk writes: the rendering, the byte after every address, the step,
// and the -e table, null when there is none.
struct walk_options {
    addr_format format = FMT_DOT;  // FMT_COUNT renders dotted
    char delimiter = '\n';
    std::uint32_t step = 1;  // at least 1
    const exclude_table* exclude = nullptr;
};

// Appends every address from start to end, stepping by options.step without
// wrapping past 255.255.255.255, each in options.format and followed by the
// delimiter; with an exclude table, excluded addresses are left out and the
// walk jumps past their block. Output is left pending in out. Requires
// start <= end. Not reentrant: it rebuilds its tables in static storage on
// every call.
void walk_range(const walk_options& options, ipv4_addr start, ipv4_addr end, out_buffer& out);

// The same bytes, one address at a time through format_dotted, printf-style
// conversions and exclusion_skip: the reference the fast walk is held to.
// Same preconditions; reentrant.
void walk_range_plain(const walk_options& options, ipv4_addr start, ipv4_addr end, out_buffer& out);

}  // namespace vozad
