#include "addr/u128.h"

#include <gtest/gtest.h>

#include <random>

namespace vozad {
namespace {

// Values where carries and borrows cross the halves, and random ones.
std::vector<u128> sample_values() {
    std::vector<u128> v;
    const std::uint64_t edges[] = {0,
                                   1,
                                   2,
                                   0x7fffffffffffffffu,
                                   0x8000000000000000u,
                                   0xfffffffffffffffeu,
                                   0xffffffffffffffffu,
                                   0xffffffffu,
                                   0x100000000u};
    for (std::uint64_t hi : edges)
        for (std::uint64_t lo : edges) v.push_back({hi, lo});
    std::mt19937_64 rng(128);
    for (int i = 0; i < 300; ++i) {
        const unsigned bits = static_cast<unsigned>(rng() % 129);
        v.push_back(u128{rng(), rng()} & low_bits(bits));
    }
    return v;
}

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 native;
native to_native(u128 a) {
    return static_cast<native>(a.hi) << 64 | a.lo;
}
u128 from_native(native a) {
    return {static_cast<std::uint64_t>(a >> 64), static_cast<std::uint64_t>(a)};
}

// Every operation, held to the compiler's own 128-bit arithmetic.
TEST(U128, AgreesWithTheCompilersInt128) {
    const std::vector<u128> values = sample_values();
    for (u128 a : values) {
        const native x = to_native(a);
        ASSERT_EQ(to_native(~a), static_cast<native>(~x));
        for (unsigned n = 0; n < 130; ++n) {
            ASSERT_EQ(to_native(a << n), n < 128 ? x << n : 0) << n;
            ASSERT_EQ(to_native(a >> n), n < 128 ? x >> n : 0) << n;
        }
        unsigned width = 0;
        for (native t = x; t != 0; t >>= 1) ++width;
        ASSERT_EQ(bit_width(a), width);
        unsigned zeros = 0;
        for (native t = x; zeros < 128 && (t & 1) == 0; t >>= 1) ++zeros;
        ASSERT_EQ(countr_zero(a), zeros);
        for (std::uint32_t d : {1u, 3u, 10u, 1000000000u, 0xffffffffu}) {
            const u128_division q = divide(a, d);
            ASSERT_EQ(to_native(q.quotient), x / d);
            ASSERT_EQ(q.remainder, static_cast<std::uint32_t>(x % d));
        }
        for (std::uint32_t m : {0u, 1u, 10u, 16u, 0xffffffffu}) {
            const u128_product r = multiply_add(a, m, 7);
            const native low = x * m + 7;
            ASSERT_EQ(to_native(r.value), low);
            // The carry is the product's top: (x * m + 7) >> 128.
            const native top = (x >> 64) * m +
                               ((static_cast<native>(static_cast<std::uint64_t>(x)) * m + 7) >> 64);
            ASSERT_EQ(r.carry, static_cast<std::uint64_t>(top >> 64));
        }
        for (u128 b : values) {
            const native y = to_native(b);
            ASSERT_EQ(to_native(a + b), static_cast<native>(x + y));
            ASSERT_EQ(to_native(a - b), static_cast<native>(x - y));
            ASSERT_EQ(to_native(a & b), x & y);
            ASSERT_EQ(to_native(a | b), x | y);
            ASSERT_EQ(to_native(a ^ b), x ^ y);
            ASSERT_EQ(a < b, x < y);
            ASSERT_EQ(a == b, x == y);
        }
    }
    EXPECT_EQ(from_native(~native{0}), U128_MAX);
}
#endif

// Inverses that hold without a native type, so every target checks them over
// the same values (armhf has no __int128).
TEST(U128, OperationsUndoEachOther) {
    const std::vector<u128> values = sample_values();
    for (u128 a : values) {
        for (std::uint32_t d : {1u, 3u, 10u, 1000000000u, 0xffffffffu}) {
            const u128_division q = divide(a, d);
            ASSERT_LT(q.remainder, d);
            const u128_product back = multiply_add(q.quotient, d, q.remainder);
            ASSERT_EQ(back.value, a);
            ASSERT_EQ(back.carry, 0u);
        }
        for (unsigned n = 0; n < 128; ++n) ASSERT_EQ((a << n) >> n, a & low_bits(128 - n)) << n;
        for (u128 b : values) {
            ASSERT_EQ((a + b) - b, a);
            ASSERT_EQ((a ^ b) ^ b, a);
            ASSERT_EQ((a & b) | (a & ~b), a);
            ASSERT_EQ(a < b, !(b <= a));
        }
    }
}

// Facts that hold without a native type, so every target checks them.
TEST(U128, KnownValues) {
    EXPECT_EQ(U128_MAX + u128_of(1), u128{});
    EXPECT_EQ(u128{} - u128_of(1), U128_MAX);
    EXPECT_EQ((u128{0, 0xffffffffffffffffu} + u128_of(1)), (u128{1, 0}));
    EXPECT_EQ((u128{1, 0} - u128_of(1)), (u128{0, 0xffffffffffffffffu}));
    EXPECT_EQ(u128_of(1) << 64, (u128{1, 0}));
    EXPECT_EQ(u128_of(1) << 127, (u128{0x8000000000000000u, 0}));
    EXPECT_EQ((u128{1, 0} >> 1), (u128{0, 0x8000000000000000u}));
    EXPECT_EQ(low_bits(0), u128{});
    EXPECT_EQ(low_bits(64), (u128{0, ~std::uint64_t{0}}));
    EXPECT_EQ(low_bits(128), U128_MAX);
    EXPECT_EQ(bit_width(u128{}), 0u);
    EXPECT_EQ(bit_width(U128_MAX), 128u);
    EXPECT_EQ(countr_zero(u128{}), 128u);
    EXPECT_EQ(countr_zero(u128{1, 0}), 64u);
    const u128_division q = divide(U128_MAX, 10);
    EXPECT_EQ(q.remainder, 5u);  // 340282366920938463463374607431768211455
    EXPECT_EQ(multiply_add(q.quotient, 10, 5).value, U128_MAX);
    EXPECT_EQ(multiply_add(U128_MAX, 2, 2).carry, 2u);
    EXPECT_TRUE((u128{1, 0}) > (u128{0, ~std::uint64_t{0}}));
}

}  // namespace
}  // namespace vozad
