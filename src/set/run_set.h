#pragma once

#include <cstddef>
#include <cstdint>

#include "addr/addr_text.h"

// A set of addresses as runs [first, last]. Targets are added in any order;
// the set sorts and merges what was added since its last merge, and merges
// itself as it grows, so its memory follows the merged runs, not what was
// added (at most about 24 bytes a merged run, counting a merge's room).

namespace vozad {

struct addr_run {
    ipv4_addr first;
    ipv4_addr last;  // first <= last
    friend bool operator==(const addr_run&, const addr_run&) = default;
};

// Points into itself: not to be copied.
struct run_set {
    run_set() = default;
    run_set(const run_set&) = delete;
    run_set& operator=(const run_set&) = delete;
    addr_run* runs = nullptr;  // [0, merged): sorted, disjoint, never adjacent
    std::size_t merged = 0;
    std::size_t count = 0;  // [merged, count): added since, in any order
    std::size_t capacity = 0;
    addr_run* scratch = nullptr;  // the radix sort's other half
    std::size_t scratch_capacity = 0;
    // A few runs in place, so a set of operands alone needs no allocation.
    addr_run inline_runs[4];
    addr_run inline_scratch[4];
};

// Adds [first, last] (first <= last). False when memory ran out; the set then
// holds what it held.
[[nodiscard]] bool run_set_add(run_set& set, ipv4_addr first, ipv4_addr last);

// Merges what was added: afterwards runs[0, merged) is the whole set, sorted,
// disjoint and with no two runs adjacent, and count == merged. False when
// memory ran out.
[[nodiscard]] bool run_set_merge(run_set& set);

// Gives the memory back; the set is then empty.
void run_set_free(run_set& set);

// The number of addresses of a merged set.
std::uint64_t run_set_size(const run_set& set);

}  // namespace vozad
