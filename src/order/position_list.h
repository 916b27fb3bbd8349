#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "addr/addr_text.h"
#include "exclude/exclusion.h"
#include "set/run_set.h"

namespace vozad {

// The list's addresses by their position in the walk's order, found without
// walking it. At step 1 the list is the included runs less the excluded ones
// and less what -e leaves out, ascending; -e's allowed octets form a product
// of four sets, so allowed addresses are counted and picked digit by digit.
// At a step above 1 with nothing left out, each included run is an
// arithmetic progression from its first address.
// Where a run of candidates starts: the positions before it, and its first
// candidate (with -e, that candidate's rank among the allowed addresses).
// Side by side, so that a lookup reads one place; 32 bits each, since every
// run starts below 2^32 positions in.
struct run_start {
    std::uint32_t before;
    std::uint32_t base;
};

// Runs a block of the plain lists' lookup: one for each block's position.
inline constexpr std::size_t RUN_BLOCK = 4;

struct position_list {
    std::uint64_t n = 0;  // addresses in the list
    std::uint64_t step = 1;
    std::size_t count = 0;  // runs of candidates
    ipv4_addr first = 0;    // the first run's first address
    // A plain list of many runs (step 1, no -e, nothing excluded): the
    // included runs themselves, borrowed, not copied, with the positions
    // before each block of RUN_BLOCK runs: little more memory than the
    // runs. The index names blocks.
    bool plain = false;
    const addr_run* runs = nullptr;
    std::uint32_t* block_before = nullptr;
    std::size_t blocks = 0;
    // Otherwise one start a run of candidates, ascending, and one more slot;
    // the index names runs.
    run_start* starts = nullptr;
    // The block or run holding position b << shift, for every b below a
    // power of two at least their number: a short scan away from a
    // position's. None where the bucket table below serves.
    std::uint32_t* index = nullptr;
    std::size_t index_bytes = 0;
    unsigned shift = 0;
    // Nothing masked, buckets of at most 2^15 positions: each of as many
    // buckets as runs or more says what to add to a position for its
    // address in the run the bucket starts in and in up to two more that
    // start in it, and where those start: a lookup reads one place. Where
    // more runs start, a bucket is MULTI and names its first run, scanned
    // from.
    struct bucket {
        std::uint32_t add[3];   // address - position * step in each run; or the first run
        std::uint16_t from[2];  // where in the bucket the second and third start, or NONE
    };
    static constexpr std::uint16_t NONE = 0x8000;   // past every position in a bucket
    static constexpr std::uint16_t MULTI = 0xffff;  // in from[0]
    bucket* buckets = nullptr;
    std::size_t bucket_bytes = 0;
    unsigned bucket_shift = 0;
    bool masked = false;  // -e leaves octets out
    // With masked: below[g][v], allowed values of octet g less than v;
    // nth[g][j], the j-th allowed value; weight[g], allowed addresses per
    // value of octet g (the product of the later octets' allowed counts).
    std::uint16_t below[4][257] = {};
    std::uint8_t nth[4][256] = {};
    std::uint64_t weight[4] = {};
};

// Whether the positions can be known without walking: at step 1, or with
// nothing left out (no -e, no excluded run).
bool positions_known(std::uint32_t step, const exclude_table* pattern, const run_set& omit);

// Whether the excluded runs or the -e pattern (null for none) take any
// address out of the included set (both merged).
bool leaves_out(const run_set& include, const run_set& omit, const exclude_table* pattern);

// Builds the positions of the list that walk_set writes for these sets (both
// merged), step and -e table (null for none); requires positions_known. The
// list may point into include, which must outlive it. False when memory ran
// out.
[[nodiscard]] bool build_position_list(position_list& list, const run_set& include,
                                       const run_set& omit, std::uint32_t step,
                                       const exclude_table* pattern);

// The address at position p (p < list.n), in constant expected time.
ipv4_addr address_at(const position_list& list, std::uint64_t p);

// The addresses at positions at[0, n) (each below list.n, so 32 bits), into
// out: the same as address_at one by one, with each lookup's memory asked
// for before it is read, so that the misses of a batch of random positions
// overlap.
void addresses_at(const position_list& list, const std::uint32_t* at, std::size_t n,
                  ipv4_addr* out);

// The batch lookups through a bucket table (list.buckets set), a generic
// one first, then any the CPU runs faster: each the same as address_at one
// by one; addresses_at takes the last.
using bucket_lookup_fn = void (*)(const position_list& list, const std::uint32_t* at, std::size_t n,
                                  ipv4_addr* out);
struct bucket_lookup {
    const char* name;
    bucket_lookup_fn look_up;
};
std::span<const bucket_lookup> bucket_lookups();

void free_position_list(position_list& list);

// The IPv6 list's addresses by position: the stretches of its walk (the
// included runs less the excluded ones, each stepped from where the walk
// enters it; -e never leaves IPv6 out), so any step and any excludes.
struct run_start6 {
    u128 before;
    ipv6_addr base;
};

struct position_list6 {
    address_count n;  // addresses in the list, up to 2^128
    std::uint32_t step = 1;
    std::size_t count = 0;  // stretches
    ipv6_addr first{};      // the first stretch's first address
    // As position_list's: many runs at step 1 with nothing excluded are
    // looked up in the included runs themselves, by blocks.
    bool plain = false;
    const addr_run6* runs = nullptr;
    u128* block_before = nullptr;
    std::size_t blocks = 0;
    run_start6* starts = nullptr;  // otherwise one a stretch, ascending
    std::uint32_t* index = nullptr;
    std::size_t index_bytes = 0;
    unsigned shift = 0;
};

// Builds the positions of the list walk_set6 writes for these sets (both
// merged) at step. False when memory ran out.
[[nodiscard]] bool build_position_list(position_list6& list, const run_set6& include,
                                       const run_set6& omit, std::uint32_t step);

// The addresses at positions at[0, n) (each below list.n), into out, the
// lookups' memory asked for ahead, in constant expected time each.
void addresses_at(const position_list6& list, const u128* at, std::size_t n, ipv6_addr* out);

// The same for a list of at most 2^32 addresses, whose positions fit 32
// bits: compared and counted in 64 bits, not 128.
void addresses_at(const position_list6& list, const std::uint32_t* at, std::size_t n,
                  ipv6_addr* out);

void free_position_list(position_list6& list);

}  // namespace vozad
