#pragma once

#include <cstdint>

#include "out/out_buffer.h"
#include "set/run_set.h"
#include "walk/walk.h"

namespace vozad {

// Appends the IPv6 list: the included runs less the excluded ones, each run
// stepped by options.step from its first address, each address rendered
// (style_of(options)) and followed by the delimiter; only the walk from
// `from` to `to` (walk_stretches). Both sets merged.
void walk_set6(const walk_options& options, const run_set6& include, const run_set6& omit,
               out_buffer& out, ipv6_addr from = {}, ipv6_addr to = U128_MAX);

// Readies scattered_put6 for these options, about `expected` addresses and
// a list that touches `tops` /112s: IPv6 addresses in any order (a
// shuffle's), each costing a copy of its /112's text, kept for the recent
// ones where few are touched, and of its last group's.
void scattered_start6(const walk_options& options, std::uint64_t expected, std::uint64_t tops);

// The IPv6 addresses v[0, n) rendered (style_of(options)), each followed by
// the delimiter, at p, in any order after scattered_start6; returns the end
// (at most n * (ADDR_TEXT_MAX + 1) bytes on).
char* scattered_put6(char* p, const ipv6_addr* v, std::size_t n);
// The same, with the end of each address's text, counted from p, in
// ends[t] (n * (ADDR_TEXT_MAX + 1) bytes fit 16 bits).
char* scattered_put6(char* p, const ipv6_addr* v, std::size_t n, std::uint16_t* ends);
// The same for the addresses base + at[t], none of which carries out of
// base's low 64 bits (a block's, by position).
char* scattered_put6(char* p, ipv6_addr base, const std::uint32_t* at, std::size_t n);

}  // namespace vozad
