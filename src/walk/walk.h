#pragma once

#include "addr/addr_text.h"
#include "cli/settings.h"
#include "out/out_buffer.h"

namespace vozad {

// Appends every address from start to end, stepping by settings.increment
// without wrapping past 255.255.255.255, each in the rendering settings.format
// selects and followed by the delimiter byte; with exclude_on, excluded
// addresses are left out and the walk jumps past their block. Output is left
// pending in out. Requires start <= end and settings.increment >= 1. Not
// reentrant: it keeps its tables in static storage.
void walk_range(const run_settings& settings, ipv4_addr start, ipv4_addr end, out_buffer& out);

// The same bytes, one address at a time through format_dotted, printf-style
// conversions and exclusion_skip: the reference the fast walk is held to.
// Same preconditions; reentrant.
void walk_range_plain(const run_settings& settings, ipv4_addr start, ipv4_addr end,
                      out_buffer& out);

}  // namespace vozad
