#pragma once

#include "out/out_buffer.h"
#include "set/run_set.h"
#include "walk/walk.h"

namespace vozad {

// Appends the list of the included set less the excluded one: each included
// run walked as walk_range walks one range (state's options: rendering,
// delimiter, step, -e), with the excluded runs left out (walk_stretches).
// Both sets must be merged and state prepared. Only the walk from `from` to
// `to` is written (walk_stretches: `from` an address the whole walk writes).
void walk_set(walk_state& state, const run_set& include, const run_set& omit, out_buffer& out,
              ipv4_addr from = 0, ipv4_addr to = 0xffffffffu);

}  // namespace vozad
