#include "order/permutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "cpu_passes.h"
#include "order_model.h"

namespace vozad {
namespace {

// Every position comes exactly once, at sizes around powers of two and
// others, for seeds at both ends; the batch agrees with one at a time.
TEST(Permutation, IsAPermutationOfEverySize) {
    std::vector<std::uint64_t> sizes = {1, 2, 3, 5, 1000, 65536, 100003};
    for (unsigned k = 2; k <= 20; ++k)
        for (const std::uint64_t n : {(1ull << k) - 1, 1ull << k, (1ull << k) + 1})
            sizes.push_back(n);
    for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0}}) {
        for (const std::uint64_t n : sizes) {
            // The largest sizes with one seed: emulated machines are slow.
            if (n > (1u << 16) + 1 && seed != 1) continue;
            const permutation p = make_permutation(n, seed);
            const auto size = static_cast<std::size_t>(n);  // at most 2^20 + 1
            std::vector<bool> seen(size);
            std::vector<std::uint64_t> batch(size);
            std::vector<std::uint32_t> narrow(size);
            permute_batch(p, 0, 1, size, batch.data());
            permute_batch(p, 0, 1, size, narrow.data());
            for (std::uint64_t i = 0; i < n; ++i) {
                const std::uint64_t x = permute(p, i);
                ASSERT_LT(x, n) << "n " << n << " seed " << seed;
                const auto at = static_cast<std::size_t>(x);
                ASSERT_FALSE(seen[at]) << "n " << n << " seed " << seed << " repeats " << x;
                seen[at] = true;
                ASSERT_EQ(batch[static_cast<std::size_t>(i)], x);
                ASSERT_EQ(narrow[static_cast<std::size_t>(i)], x);
            }
        }
    }
}

TEST(Permutation, BatchesWithAStrideAgree) {
    const permutation p = make_permutation(1000003, 42);
    std::uint64_t out[64];
    std::uint32_t narrow[64];
    permute_batch(p, 17, 1001, 64, out);
    permute_batch(p, 17, 1001, 64, narrow);
    for (int j = 0; j < 64; ++j) {
        EXPECT_EQ(out[j], permute(p, 17 + 1001 * static_cast<unsigned>(j)));
        EXPECT_EQ(narrow[j], out[j]);
    }
}

// A base is added to every position of a 32-bit batch, walked ones too,
// modulo 2^32; which positions walk on is judged before it is added.
TEST(Permutation, ABatchAddsItsBaseToEveryPosition) {
    for (const std::uint64_t n :
         {std::uint64_t{100003}, (std::uint64_t{1} << 20) - 1, std::uint64_t{1} << 32}) {
        const permutation p = make_permutation(n, 9);
        for (const std::uint32_t base : {1u, 0xfffff000u}) {
            for (const std::uint64_t stride : {std::uint64_t{1}, std::uint64_t{3}}) {
                std::vector<std::uint32_t> out(1000);
                permute_batch(p, 5, stride, out.size(), out.data(), base);
                for (std::size_t j = 0; j < out.size(); ++j)
                    ASSERT_EQ(out[j], static_cast<std::uint32_t>(permute(p, 5 + j * stride) + base))
                        << "n " << n << " base " << base << " stride " << stride << " j " << j;
            }
        }
    }
}

TEST(Permutation, SeedsGiveOtherOrders) {
    const std::uint64_t n = 65536;
    const permutation a = make_permutation(n, 1), b = make_permutation(n, 2);
    int same = 0;
    for (std::uint64_t i = 0; i < n; ++i) same += permute(a, i) == permute(b, i);
    EXPECT_LT(same, 20) << "two seeds agree on " << same << " of " << n << " positions";
}

// The order of this version, written out: a change of the construction
// changes every shuffled list, and only a new minor version may.
TEST(Permutation, TheOrderOfThisVersion) {
    const permutation p = make_permutation(16777216, 1);
    std::vector<std::uint64_t> got;
    for (std::uint64_t i = 0; i < 6; ++i) got.push_back(permute(p, i));
    const permutation q = make_permutation(1000, 20261224);
    for (std::uint64_t i = 0; i < 6; ++i) got.push_back(permute(q, i));
    EXPECT_EQ(got, std::vector<std::uint64_t>({1644100, 3541733, 14826496, 2982904, 14586246,
                                               5755862, 118, 557, 96, 788, 92, 619}));
}

// The same order at odd bit counts, where the domain's halves differ in
// width (the high one floor(k/2) bits, the low one ceil(k/2)): 5 positions
// (k = 3), 100000 (k = 17) and 2^25 - 3 (k = 25).
TEST(Permutation, TheOrderOfThisVersionAtOddBitCounts) {
    std::vector<std::uint64_t> got;
    const permutation five = make_permutation(5, 1);
    for (std::uint64_t i = 0; i < 5; ++i) got.push_back(permute(five, i));
    const permutation p = make_permutation(100000, 20261225);
    for (std::uint64_t i = 0; i < 6; ++i) got.push_back(permute(p, i));
    const permutation q = make_permutation((1u << 25) - 3, 7);
    for (std::uint64_t i = 0; i < 6; ++i) got.push_back(permute(q, i));
    EXPECT_EQ(got, std::vector<std::uint64_t>({2, 0, 1, 4, 3, 24615, 88967, 84713, 73031, 62347,
                                               73726, 20083446, 5109242, 20897073, 14244068,
                                               24460030, 6072493}));
}

// The order is the one its description gives (tests/order_model.h, written
// apart from the code), at sizes of every bit count and around each power
// of two, for seeds at both ends.
TEST(Permutation, IsTheDescribedNetwork) {
    for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{3}, ~std::uint64_t{0}}) {
        for (unsigned k = 0; k <= 32; ++k) {
            for (const std::int64_t off : {-1, 0, 1}) {
                const std::uint64_t n = (std::uint64_t{1} << k) + static_cast<std::uint64_t>(off);
                if (n == 0 || n > (std::uint64_t{1} << 32)) continue;
                const permutation p = make_permutation(n, seed);
                const vozad_test::order_model m = vozad_test::make_order_model(n, seed);
                for (std::uint64_t i = 0; i < n && i < 300; ++i)
                    ASSERT_EQ(permute(p, i), vozad_test::model_position(m, i))
                        << "n " << n << " seed " << seed << " position " << i;
                ASSERT_EQ(permute(p, n - 1), vozad_test::model_position(m, n - 1)) << n;
            }
        }
    }
}

// Every batch pass this CPU runs (the generic one on an AVX2 machine too)
// gives permute's order, full batches and partial ones, with strides.
TEST(Permutation, EveryBatchPassAgreesWithTheScalarRounds) {
    const auto passes = permutation_passes();
    ASSERT_FALSE(passes.empty());
    EXPECT_STREQ(passes.front().name, "generic");
    for (const permutation_pass& pass : passes) {
        for (const std::uint64_t n : {std::uint64_t{1}, std::uint64_t{100}, std::uint64_t{65537},
                                      (std::uint64_t{1} << 31) + 5, std::uint64_t{1} << 32}) {
            const permutation p = make_permutation(n, 77);
            for (const std::uint64_t stride : {std::uint64_t{1}, std::uint64_t{3}}) {
                // Thousands: at sizes just past a power of two half of them
                // walk, filling whole passes of walkers many times over.
                const std::size_t count = n < 5000 ? static_cast<std::size_t>(n) : 5000;
                const std::uint64_t first = n > 1000 ? n / 3 : 0;
                if ((count - 1) * stride + first >= n) continue;
                std::vector<std::uint64_t> out(count);
                permute_batch_with(pass, p, first, stride, count, out.data());
                for (std::size_t j = 0; j < count; ++j)
                    ASSERT_EQ(out[j], permute(p, first + j * stride))
                        << pass.name << " n " << n << " stride " << stride << " j " << j;
            }
        }
    }
}

// A pass names exactly the lanes it leaves at n or past, none past count:
// the walkers the batch takes on, and no other.
TEST(Permutation, EveryPassNamesTheLanesPastTheEnd) {
    std::mt19937 rng(3);
    for (const permutation_pass& pass : permutation_passes()) {
        for (const std::uint64_t n : {std::uint64_t{3}, std::uint64_t{600}, std::uint64_t{65537},
                                      (std::uint64_t{1} << 31) + 1, std::uint64_t{1} << 32}) {
            const permutation p = make_permutation(n, 5);
            const std::uint64_t domain = std::uint64_t{1} << (p.left_bits + p.right_bits);
            for (const std::size_t count : {std::size_t{64}, std::size_t{63}, std::size_t{1}}) {
                for (const std::uint32_t base : {0u, 0x80000001u}) {
                    std::uint32_t in[64], out[64] = {};
                    for (std::uint32_t& x : in) x = static_cast<std::uint32_t>(rng() % domain);
                    const std::uint64_t past = pass.pass(p, in, count, out, base);
                    for (std::size_t j = 0; j < 64; ++j) {
                        const std::uint32_t position = out[j] - base;
                        const bool want = j < count && position >= n;
                        ASSERT_EQ((past >> j & 1) != 0, want)
                            << pass.name << " n " << n << " count " << count << " lane " << j
                            << " base " << base;
                        if (j < count) {
                            ASSERT_LT(position, domain) << pass.name << " base " << base;
                        }
                    }
                }
            }
        }
    }
}

// Every pass's gather keeps exactly the lanes named, in order, less the
// base and indexed from the offset, also in place over its own input.
TEST(Permutation, EveryGatherTakesTheNamedLanesInOrder) {
    std::mt19937_64 rng(11);
    for (const permutation_pass& pass : permutation_passes()) {
        for (int round = 0; round < 200; ++round) {
            std::uint64_t past = rng();
            if (round % 4 == 1) past &= rng() & rng();  // sparse
            if (round % 4 == 2) past = round < 100 ? 0 : ~std::uint64_t{0};
            const auto base = static_cast<std::uint32_t>(rng());
            const auto offset = static_cast<std::uint32_t>(rng());
            std::uint32_t passed[64], index_of[64];
            for (std::size_t j = 0; j < 64; ++j) {
                passed[j] = static_cast<std::uint32_t>(rng());
                index_of[j] = static_cast<std::uint32_t>(rng());
            }
            std::vector<std::uint32_t> want_values, want_indexes;
            for (std::size_t j = 0; j < 64; ++j) {
                if ((past >> j & 1) == 0) continue;
                want_values.push_back(passed[j] - base);
                want_indexes.push_back(index_of[j] + offset);
            }
            std::uint32_t values[64 + 16], indexes[64 + 16];
            ASSERT_EQ(pass.gather(passed, past, base, index_of, offset, values, indexes),
                      want_values.size())
                << pass.name;
            for (std::size_t w = 0; w < want_values.size(); ++w) {
                ASSERT_EQ(values[w], want_values[w]) << pass.name << " walker " << w;
                ASSERT_EQ(indexes[w], want_indexes[w]) << pass.name << " walker " << w;
            }
            // In place: each written over the lanes it came from.
            std::uint32_t own_values[64 + 16], own_indexes[64 + 16];
            std::copy(passed, passed + 64, own_values);
            std::copy(index_of, index_of + 64, own_indexes);
            pass.gather(own_values, past, base, own_indexes, offset, own_values, own_indexes);
            for (std::size_t w = 0; w < want_values.size(); ++w) {
                ASSERT_EQ(own_values[w], want_values[w]) << pass.name << " in place " << w;
                ASSERT_EQ(own_indexes[w], want_indexes[w]) << pass.name << " in place " << w;
            }
        }
    }
}

// The AVX2 pass exactly where the CPU has AVX2, the AVX-512 one where it
// has that too.
TEST(Permutation, TheWiderPassesExactlyWhereTheCpuHasThem) {
    vozad_test::expect_passes_where_cpu_lists(permutation_passes(), {"avx2", "avx512f"});
}

// The first 1% of a shuffled /16 falls evenly over its 256 /24s: chi-square
// with 255 degrees of freedom under its 99.9% bound (330.5).
TEST(Permutation, AnEarlyShareSpreadsOverEvery24) {
    for (const std::uint64_t seed : {1ull, 2ull, 3ull}) {
        const permutation p = make_permutation(65536, seed);
        const int taken = 655;
        int in[256] = {};
        for (int i = 0; i < taken; ++i) ++in[permute(p, static_cast<std::uint64_t>(i)) >> 8];
        const double expected = taken / 256.0;
        double chi = 0;
        for (const int c : in) chi += (c - expected) * (c - expected) / expected;
        EXPECT_LT(chi, 330.5) << "seed " << seed;
    }
}

// Consecutive addresses of the order share a /24 no more often than chance
// (1 in 256 for a /16) allows, with four standard deviations to spare.
TEST(Permutation, NeighboursRarelyShareA24) {
    const std::uint64_t n = 65536;
    const permutation p = make_permutation(n, 7);
    int same = 0;
    for (std::uint64_t i = 0; i + 1 < n; ++i)
        same += (permute(p, i) >> 8) == (permute(p, i + 1) >> 8);
    const double mean = (n - 1) / 256.0, sigma = std::sqrt(mean * (1 - 1 / 256.0));
    EXPECT_LT(same, mean + 4 * sigma);
}

}  // namespace
}  // namespace vozad
