#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The shuffled order: a keyed bijection on the positions 0 .. n-1 of a list
// (n up to 2^32), computed per position in constant memory. A four-round
// Feistel network permutes the smallest power-of-two domain that holds n,
// its halves floor(k/2) and ceil(k/2) bits wide, each round a 32-bit
// multiply-xorshift mix of one half and a round key; positions that land at
// n or past it are walked on through the same network until they land below
// n (cycle walking, fewer than two steps on average). The round keys come
// from splitmix64 of the seed. A fast, well-spread scan order, not a secret:
// anyone with the seed, or enough of the output, can recover the order.

namespace vozad {

// The seed's stream of round keys (splitmix64): the next word of it.
std::uint64_t next_key(std::uint64_t& state);

struct permutation {
    std::uint64_t n = 0;      // the positions permuted: 0 .. n - 1
    unsigned left_bits = 0;   // the domain's high half
    unsigned right_bits = 0;  // its low half
    std::uint32_t keys[4] = {};
};

// The order of n positions (n >= 1) for seed.
permutation make_permutation(std::uint64_t n, std::uint64_t seed);

// The position that comes i-th in the order (i < n).
std::uint64_t permute(const permutation& p, std::uint64_t i);

// The same for count positions stride apart: out[j] = permute(p, first +
// j * stride). The batch lets the rounds of many positions overlap.
void permute_batch(const permutation& p, std::uint64_t first, std::uint64_t stride,
                   std::size_t count, std::uint64_t* out);
// The same in 32 bits, which every position below n <= 2^32 fits, each plus
// base modulo 2^32: a block's addresses, with no pass of their own.
void permute_batch(const permutation& p, std::uint64_t first, std::uint64_t stride,
                   std::size_t count, std::uint32_t* out, std::uint32_t base = 0);

// A pass of the batch: one pass of the network over up to 64 positions at
// once, in[j] to out[j] plus base (in holds 64, those past count ignored);
// returns the lanes whose position landed at n or past it (bit j for out[j],
// j < count), to be walked on by further passes.
using permutation_pass_fn = std::uint64_t (*)(const permutation&, const std::uint32_t* in,
                                              std::size_t count, std::uint32_t* out,
                                              std::uint32_t base);

// A pass's walkers gathered: for each lane j set in past (j < 64), in
// ascending order, values[w] = passed[j] - base and indexes[w] = index_of[j]
// + offset; returns how many. Reads only the lanes in past; may write up to
// 16 entries past the last, and in place (values or indexes at or below
// passed or index_of) each entry is read before it is written.
using permutation_gather_fn = std::size_t (*)(const std::uint32_t* passed, std::uint64_t past,
                                              std::uint32_t base, const std::uint32_t* index_of,
                                              std::uint32_t offset, std::uint32_t* values,
                                              std::uint32_t* indexes);

struct permutation_pass {
    const char* name;
    permutation_pass_fn pass;
    permutation_gather_fn gather;
};

// Every batch pass this CPU runs, the generic one first; permute_batch takes
// the last. Each gives the same order as permute.
std::span<const permutation_pass> permutation_passes();

// permute_batch through the given pass.
void permute_batch_with(const permutation_pass& pass, const permutation& p, std::uint64_t first,
                        std::uint64_t stride, std::size_t count, std::uint64_t* out);

}  // namespace vozad
