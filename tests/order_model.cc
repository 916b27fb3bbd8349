/*
 * Computes the i-th position of a seeded shuffle by arithmetic alone: make_order_model fixes the
 * domain and keys once, and model_position only reads them, so calls may come in any order.
 */
#include "order_model.h"

namespace vozad_test {

namespace {

std::uint64_t low_bits(std::uint64_t x, unsigned bits) {
    // A shift by 64 is undefined, so width 0 is answered apart; k of 0 or 1 gives such a high
    // half.
    return bits == 0 ? 0 : x & (~std::uint64_t{0} >> (64 - bits));
}

std::uint64_t mix(std::uint64_t half, std::uint64_t key) {
    std::uint64_t h = low_bits((half ^ key) * 0x9e3779b1u, 32);
    h ^= h >> 15;
    h = low_bits(h * 0x85ebca77u, 32);
    h ^= h >> 13;
    return h;
}

// One pass through the network, the halves as a pair of (value, width).
std::uint64_t network(const order_model& m, std::uint64_t x) {
    unsigned wide[2] = {m.k / 2, m.k - m.k / 2};  // high, low
    std::uint64_t half[2] = {x >> wide[1], low_bits(x, wide[1])};
    for (const std::uint64_t key : m.keys) {
        const std::uint64_t fresh = low_bits(half[0] ^ mix(half[1], key), wide[0]);
        half[0] = half[1];
        half[1] = fresh;
        const unsigned w = wide[0];
        wide[0] = wide[1];
        wide[1] = w;
    }
    // Four swaps leave the widths as they began, so the result stays below 2^k.
    return half[0] << wide[1] | half[1];
}

}  // namespace

order_model make_order_model(std::uint64_t n, std::uint64_t seed) {
    order_model m{n, 0, {}};
    while ((std::uint64_t{1} << m.k) < n) ++m.k;
    std::uint64_t state = seed;
    for (std::uint64_t& key : m.keys) {
        state += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        key = (z ^ (z >> 31)) >> 32;
    }
    return m;
}

std::uint64_t model_position(const order_model& m, std::uint64_t i) {
    // The network permutes its domain, so a walk begun at i < n comes back to i at the latest and
    // must end.
    std::uint64_t x = network(m, i);
    while (x >= m.n) x = network(m, x);
    return x;
}

}  // namespace vozad_test
