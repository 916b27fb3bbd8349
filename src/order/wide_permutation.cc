#include "order/wide_permutation.h"

#include <bit>

#include "order/permutation.h"

namespace vozad {

namespace {

inline std::uint64_t fmix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// One round's mix of a half (at most 65 bits) and its keys: 65 bits, of
// which the caller keeps as many as the other half has. One finalizer on
// the low word, the 65th input bit choosing a key, the 65th output bit the
// top of one more product: a short chain, since the rounds run one after
// another.
inline u128 mix(u128 half, const std::uint64_t key[2]) {
    const std::uint64_t low = fmix(half.lo ^ key[0] ^ (half.hi != 0 ? key[1] : 0));
    return {((low ^ key[1]) * 0x9e3779b97f4a7c15ull) >> 63, low};
}

struct halves {
    u128 left, right;
};

// The halves of x in a domain whose low half is rb bits (up to 65).
inline halves split(const address_count& x, unsigned rb) {
    const u128 over = u128_of(x.over);
    return {(x.low >> rb) | (over << (128 - rb)), x.low & low_bits(rb)};
}

inline address_count join(u128 left, u128 right, unsigned rb) {
    return {(left << rb) | right, (left >> (128 - rb)).lo};
}

inline address_count encrypt(const wide_permutation& p, const address_count& x) {
    unsigned lb = p.left_bits, rb = p.right_bits;
    halves h = split(x, rb);
    for (const auto& key : p.keys) {
        // (L, R) -> (R, L ^ F(R)): the halves trade places and widths.
        const u128 next = (h.left ^ mix(h.right, key)) & low_bits(lb);
        h.left = h.right;
        h.right = next;
        const unsigned t = lb;
        lb = rb;
        rb = t;
    }
    return join(h.left, h.right, rb);
}

inline address_count decrypt(const wide_permutation& p, const address_count& x) {
    // After four rounds the widths are back where they began.
    unsigned lb = p.left_bits, rb = p.right_bits;
    halves h = split(x, rb);
    for (int round = 3; round >= 0; --round) {
        // (L, R) = (R', L' ^ F(R')): undo one round; widths trade back.
        const u128 before = (h.right ^ mix(h.left, p.keys[round])) & low_bits(rb);
        h.right = h.left;
        h.left = before;
        const unsigned t = lb;
        lb = rb;
        rb = t;
    }
    return join(h.left, h.right, rb);
}

// encrypt over several positions, round by round, so that their chains of
// multiplies overlap.
constexpr std::size_t LANES = 16;
void encrypt_lanes(const wide_permutation& p, const address_count* in, std::size_t count,
                   address_count* out) {
    halves h[LANES];
    for (std::size_t j = 0; j < count; ++j) h[j] = split(in[j], p.right_bits);
    unsigned lb = p.left_bits, rb = p.right_bits;
    for (const auto& key : p.keys) {
        const u128 keep = low_bits(lb);
        for (std::size_t j = 0; j < count; ++j) {
            const u128 next = (h[j].left ^ mix(h[j].right, key)) & keep;
            h[j].left = h[j].right;
            h[j].right = next;
        }
        const unsigned t = lb;
        lb = rb;
        rb = t;
    }
    for (std::size_t j = 0; j < count; ++j) out[j] = join(h[j].left, h[j].right, rb);
}

}  // namespace

wide_permutation make_wide_permutation(address_count n, std::uint64_t seed) {
    wide_permutation p;
    p.n = n;
    // k: the bits of n - 1.
    address_count last = n;
    if (last.low == u128{}) --last.over;
    last.low = last.low - 1;
    const unsigned k = last.over != 0 ? 128 + static_cast<unsigned>(std::bit_width(last.over))
                                      : bit_width(last.low);
    p.left_bits = k / 2;
    p.right_bits = k - k / 2;
    std::uint64_t state = seed;
    for (auto& key : p.keys)
        for (std::uint64_t& word : key) word = next_key(state);
    return p;
}

address_count permute(const wide_permutation& p, address_count i) {
    address_count x = encrypt(p, i);
    while (!position_below(x, p.n)) x = encrypt(p, x);
    return x;
}

void permute_batch(const wide_permutation& p, address_count first, std::uint64_t stride,
                   std::size_t count, address_count* out) {
    address_count in[LANES], done_in[LANES];
    std::size_t at[LANES];  // where each position still walking belongs
    for (std::size_t done = 0; done < count; done += LANES) {
        const std::size_t c = count - done < LANES ? count - done : LANES;
        for (std::size_t j = 0; j < c; ++j) {
            in[j] = first;
            first = position_plus(first, u128_of(stride));
        }
        encrypt_lanes(p, in, c, out + done);
        // Those past n walk on, gathered into passes of their own.
        std::size_t walking = 0;
        for (std::size_t j = 0; j < c; ++j) {
            if (position_below(out[done + j], p.n)) continue;
            at[walking] = j;
            in[walking++] = out[done + j];
        }
        while (walking > 0) {
            encrypt_lanes(p, in, walking, done_in);
            std::size_t still = 0;
            for (std::size_t w = 0; w < walking; ++w) {
                out[done + at[w]] = done_in[w];
                if (position_below(done_in[w], p.n)) continue;
                at[still] = at[w];
                in[still++] = done_in[w];
            }
            walking = still;
        }
    }
}

address_count unpermute(const wide_permutation& p, address_count x) {
    address_count i = decrypt(p, x);
    while (!position_below(i, p.n)) i = decrypt(p, i);
    return i;
}

}  // namespace vozad
