#pragma once

#include "out/out_buffer.h"
#include "set/run_set.h"
#include "walk/walk.h"

namespace vozad {

// Appends the IPv6 list: the included runs less the excluded ones, each run
// stepped by options.step from its first address, each address rendered
// (style_of(options)) and followed by the delimiter; only the walk from
// `from` to `to` (walk_stretches6). Both sets merged.
void walk_set6(const walk_options& options, const run_set6& include, const run_set6& omit,
               out_buffer& out, ipv6_addr from = {}, ipv6_addr to = U128_MAX);

}  // namespace vozad
