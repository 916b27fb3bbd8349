#pragma once

#include <cstddef>
#include <cstdint>

#include "addr/addr_text.h"

// A set of addresses of one family as runs [first, last]. Targets are added
// in any order; the set sorts and merges what was added since its last
// merge, and merges itself as it grows, so its memory follows the merged
// runs, not what was added (at most about 24 bytes a merged IPv4 run and 48
// an IPv6 one, counting a merge's room).

namespace vozad {

// What may wait unmerged at the least, however few runs are merged.
inline constexpr std::size_t RUN_SET_MIN_PENDING = 65536;

template <typename Addr>
struct basic_run {
    Addr first;
    Addr last;  // first <= last
    friend bool operator==(const basic_run&, const basic_run&) = default;
};

// Points into itself: not to be copied.
template <typename Addr>
struct basic_run_set {
    using run = basic_run<Addr>;
    basic_run_set() = default;
    basic_run_set(const basic_run_set&) = delete;
    basic_run_set& operator=(const basic_run_set&) = delete;
    run* runs = nullptr;  // [0, merged): sorted, disjoint, never adjacent
    std::size_t merged = 0;
    std::size_t count = 0;  // [merged, count): added since, in any order
    std::size_t capacity = 0;
    run* scratch = nullptr;  // the sort's other half
    std::size_t scratch_capacity = 0;
    std::size_t merge_at = RUN_SET_MIN_PENDING;  // what may wait before the next add merges
    // A few runs in place, so a set of operands alone needs no allocation.
    run inline_runs[4];
    run inline_scratch[4];
};

using addr_run = basic_run<ipv4_addr>;
using run_set = basic_run_set<ipv4_addr>;
using addr_run6 = basic_run<ipv6_addr>;
using run_set6 = basic_run_set<ipv6_addr>;

// Adds [first, last] (first <= last). False when memory ran out; the set then
// holds what it held.
[[nodiscard]] bool run_set_add_slow(run_set& set, ipv4_addr first, ipv4_addr last);
[[nodiscard]] bool run_set_add_slow(run_set6& set, ipv6_addr first, ipv6_addr last);
template <typename Addr>
[[nodiscard]] inline bool run_set_add_inline(basic_run_set<Addr>& set, Addr first, Addr last) {
    // Most adds: room, and no merge due.
    if (set.count < set.capacity && set.count - set.merged < set.merge_at) {
        set.runs[set.count++] = {first, last};
        return true;
    }
    return run_set_add_slow(set, first, last);
}
// How many runs may be added before an add has to merge or grow the set:
// runs[count, count + room) may be written in place, count then raised past
// them, as a reader that adds many in a row does.
template <typename Addr>
inline std::size_t run_set_room(const basic_run_set<Addr>& set) {
    const std::size_t pending = set.count - set.merged;
    const std::size_t before_merge = set.merge_at > pending ? set.merge_at - pending : 0;
    const std::size_t free = set.capacity - set.count;
    return free < before_merge ? free : before_merge;
}
[[nodiscard]] inline bool run_set_add(run_set& set, ipv4_addr first, ipv4_addr last) {
    return run_set_add_inline(set, first, last);
}
[[nodiscard]] inline bool run_set_add(run_set6& set, ipv6_addr first, ipv6_addr last) {
    return run_set_add_inline(set, first, last);
}

// Merges what was added: afterwards runs[0, merged) is the whole set, sorted,
// disjoint and with no two runs adjacent, and count == merged. False when
// memory ran out.
[[nodiscard]] bool run_set_merge(run_set& set);
[[nodiscard]] bool run_set_merge(run_set6& set);

// Gives the memory back; the set is then empty.
void run_set_free(run_set& set);
void run_set_free(run_set6& set);

// The number of addresses of a merged set.
std::uint64_t run_set_size(const run_set& set);
address_count run_set_size(const run_set6& set);

// What a target list names: its IPv4 runs and its IPv6 runs.
struct target_set {
    run_set v4;
    run_set6 v6;
};

[[nodiscard]] bool run_set_merge(target_set& set);
void run_set_free(target_set& set);

}  // namespace vozad
