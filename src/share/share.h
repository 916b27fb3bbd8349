#pragma once

#include <cstdint>

#include "out/out_buffer.h"
#include "set/run_set.h"
#include "walk/walk.h"
#include "walk/walk6.h"

namespace vozad {

// Which share of the list, in which order: the list's positions in the
// walk's order or shuffled; of those, the positions p with p mod shard_n ==
// shard_k - 1; of those, all but the first skip, at most limit.
struct share_request {
    bool shuffle = false;
    std::uint64_t seed = 0;
    std::uint64_t shard_k = 1, shard_n = 1;  // 1 <= shard_k <= shard_n <= 2^32
    std::uint64_t skip = 0;
    std::uint64_t limit = UINT64_MAX;
};

// Whether the request takes the whole list in the walk's order.
bool share_is_whole(const share_request& request);

// Appends the share of the list walk_set writes for these sets (merged),
// walk_options and state (prepared with them): its addresses (summary -1),
// their count, or, in the walk's order only, their CIDR blocks or ranges
// (a summary_mode). The cost follows the share where the list's positions
// are known without walking (positions_known); elsewhere the walk is taken
// address by address, and a shuffle is refused by the caller. False when
// memory ran out, before anything was written.
[[nodiscard]] bool write_share(const share_request& request, int summary, walk_state& state,
                               const run_set& include, const run_set& omit, out_buffer& out);

// The same for a list with an IPv6 part (both sets merged), in the walk's
// order or shuffled, positions counted IPv4 first: skip, and limit where
// limited, as the request's but up to 2^128 - 1 (the request's own are
// ignored). Unlimited, a count is the share's whole, up to 2^128 + 2^32.
// False when memory ran out.
[[nodiscard]] bool write_share(const share_request& request, u128 skip, u128 limit, bool limited,
                               int summary, walk_state& state, const target_set& include,
                               const target_set& omit, out_buffer& out);

}  // namespace vozad
