#include "order/permutation.h"

namespace vozad {

namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// One round's mix of a half (at most 16 bits) and its key.
inline std::uint32_t mix(std::uint32_t half, std::uint32_t key) {
    std::uint32_t h = (half ^ key) * 0x9e3779b1u;
    h ^= h >> 15;
    h *= 0x85ebca77u;
    h ^= h >> 13;
    return h;
}

inline std::uint32_t mask(unsigned bits) {
    return bits >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << bits) - 1;
}

// One pass of the network over the domain of 2^(left + right) positions.
inline std::uint64_t encrypt(const permutation& p, std::uint64_t x) {
    unsigned lb = p.left_bits, rb = p.right_bits;
    auto left = static_cast<std::uint32_t>(x >> rb);
    auto right = static_cast<std::uint32_t>(x) & mask(rb);
    for (const std::uint32_t key : p.keys) {
        // (L, R) -> (R, L ^ F(R)): the halves trade places and widths.
        const std::uint32_t next = (left ^ mix(right, key)) & mask(lb);
        left = right;
        right = next;
        const unsigned t = lb;
        lb = rb;
        rb = t;
    }
    return (std::uint64_t{left} << rb) | right;
}

}  // namespace

permutation make_permutation(std::uint64_t n, std::uint64_t seed) {
    permutation p;
    p.n = n;
    unsigned k = 0;
    while (k < 32 && (std::uint64_t{1} << k) < n) ++k;
    p.left_bits = k / 2;
    p.right_bits = k - k / 2;
    std::uint64_t state = seed;
    for (std::uint32_t& key : p.keys) key = static_cast<std::uint32_t>(splitmix64(state) >> 32);
    return p;
}

std::uint64_t permute(const permutation& p, std::uint64_t i) {
    std::uint64_t x = encrypt(p, i);
    while (x >= p.n) x = encrypt(p, x);
    return x;
}

void permute_batch(const permutation& p, std::uint64_t first, std::uint64_t stride,
                   std::size_t count, std::uint64_t* out) {
    // One pass for all first: independent, so the rounds overlap; the few
    // that land past n walk on alone.
    for (std::size_t j = 0; j < count; ++j) out[j] = encrypt(p, first + j * stride);
    for (std::size_t j = 0; j < count; ++j)
        while (out[j] >= p.n) out[j] = encrypt(p, out[j]);
}

}  // namespace vozad
