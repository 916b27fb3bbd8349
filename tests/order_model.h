#pragma once

#include <cstdint>

// The shuffled order by its description, written apart from the code: a
// four-round Feistel network over the smallest power-of-two domain 2^k that
// holds n, its high half floor(k/2) bits and its low half ceil(k/2) bits
// wide, the halves trading places and widths every round; a round's new
// half is the old other half xor mix(this half, key), cut to its width, mix
// being the 32-bit multiply-xorshift; the keys the top halves of four
// splitmix64 outputs of the seed; positions at n or past it walked on
// through the network until they land below n.

namespace vozad_test {

struct order_model {
    std::uint64_t n;
    unsigned k;
    std::uint64_t keys[4];
};

order_model make_order_model(std::uint64_t n, std::uint64_t seed);

// The position that comes i-th (i < n).
std::uint64_t model_position(const order_model& m, std::uint64_t i);

}  // namespace vozad_test
