#pragma once

#include <cstddef>
#include <cstdint>

#include "addr/addr_text.h"
#include "addr/u128.h"

// The shuffled order of a list too large for the 32-bit network: up to
// 2^128 + 2^32 positions (an IPv6 list beside an IPv4 one). The same shape
// as the narrow one: a four-round Feistel network on the smallest
// power-of-two domain that holds n (up to 2^129), halves floor(k/2) and
// ceil(k/2) bits wide (up to 65), each round a 64-bit multiply-xorshift mix
// of one half and the round's keys, cycle walking into 0 .. n - 1. Only
// 64-bit arithmetic: the same order on every target. Positions are counts
// of the positions before them (address_count: low + over * 2^128).

namespace vozad {

struct wide_permutation {
    address_count n;          // the positions permuted: 0 .. n - 1
    unsigned left_bits = 0;   // the domain's high half
    unsigned right_bits = 0;  // its low half
    std::uint64_t keys[4][2] = {};
};

// The order of n positions (n >= 1) for seed; any n, though lists of at
// most 2^32 positions take the narrow network.
wide_permutation make_wide_permutation(address_count n, std::uint64_t seed);

// The position that comes i-th in the order (i < n).
address_count permute(const wide_permutation& p, address_count i);

// The same for count positions stride apart: out[j] = permute(p, first +
// j * stride), their rounds side by side.
void permute_batch(const wide_permutation& p, address_count first, std::uint64_t stride,
                   std::size_t count, address_count* out);

// The order's index of position x (x < n): permute's inverse.
address_count unpermute(const wide_permutation& p, address_count x);

// Whether a < b, and a + b (both below 2^129).
constexpr bool position_below(const address_count& a, const address_count& b) {
    return a.over != b.over ? a.over < b.over : a.low < b.low;
}
constexpr address_count position_plus(address_count a, u128 b) {
    count_add(a, b);
    return a;
}

}  // namespace vozad
