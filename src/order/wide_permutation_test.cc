#include "order/wide_permutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vozad {
namespace {

address_count small(std::uint64_t v) {
    return {u128_of(v), 0};
}

// 2^k + off, for k up to 129.
address_count power_plus(unsigned k, std::int64_t off) {
    address_count n{k >= 128 ? u128{} : u128_of(1) << k,
                    k >= 128 ? std::uint64_t{1} << (k - 128) : 0};
    if (off >= 0) return position_plus(n, u128_of(static_cast<std::uint64_t>(off)));
    const u128 minus = u128_of(static_cast<std::uint64_t>(-off));
    if (n.low < minus) --n.over;
    n.low = n.low - minus;
    return n;
}

// Small domains, where the halves are narrow and unequal, taken whole:
// every position once, each undone by unpermute.
TEST(WidePermutation, IsAPermutationOfSmallSizesWhole) {
    for (unsigned k = 0; k <= 14; ++k) {
        for (const std::int64_t off : {-1, 0, 1}) {
            const address_count n = power_plus(k, off);
            if (n.low == u128{}) continue;
            const auto size = static_cast<std::size_t>(n.low.lo);  // at most 2^14 + 1
            const wide_permutation p = make_wide_permutation(n, 5);
            std::vector<bool> seen(size);
            for (std::size_t i = 0; i < size; ++i) {
                const address_count x = permute(p, small(i));
                ASSERT_TRUE(position_below(x, n)) << "n " << size << " i " << i;
                const auto at = static_cast<std::size_t>(x.low.lo);
                ASSERT_FALSE(seen[at]) << "n " << size << " repeats " << at;
                seen[at] = true;
                ASSERT_EQ(unpermute(p, x).low, u128_of(i)) << "n " << size;
            }
        }
    }
}

// Large sizes, sampled: around every power of two from 2^33 to 2^70 and at
// the top (2^128 and 2^128 + 2^32, an IPv6 ::/0 beside 0.0.0.0/0), windows
// of positions at the start, middle and end map below n without repeats,
// and back.
TEST(WidePermutation, WindowsOfLargeSizesMapBelowNWithoutRepeats) {
    std::vector<address_count> sizes;
    for (unsigned k = 33; k <= 70; ++k)
        for (const std::int64_t off : {-1, 0, 1}) sizes.push_back(power_plus(k, off));
    for (const std::int64_t off :
         {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, std::int64_t{1} << 32})
        sizes.push_back(power_plus(128, off));
    for (const address_count& n : sizes) {
        const wide_permutation p = make_wide_permutation(n, 0x5eed);
        const address_count half{n.low >> 1 | u128_of(n.over) << 127, 0};
        const address_count end = power_plus(0, 0);  // 1, to step back from n
        std::vector<address_count> starts = {small(0), half};
        address_count tail = n;
        for (int j = 0; j < 512; ++j) {
            if (tail.low < end.low) --tail.over;
            tail.low = tail.low - end.low;
        }
        starts.push_back(tail);
        std::vector<std::pair<std::uint64_t, u128>> image;
        for (const address_count& first : starts) {
            for (std::uint64_t j = 0; j < 512; ++j) {
                const address_count i = position_plus(first, u128_of(j));
                const address_count x = permute(p, i);
                ASSERT_TRUE(position_below(x, n)) << "bits " << bit_width(n.low) << " j " << j;
                const address_count back = unpermute(p, x);
                ASSERT_TRUE(back.low == i.low && back.over == i.over);
                image.emplace_back(x.over, x.low);
            }
        }
        std::sort(image.begin(), image.end());
        EXPECT_EQ(std::adjacent_find(image.begin(), image.end()), image.end())
            << "repeats at bits " << bit_width(n.low) << " over " << n.over;
    }
}

// The batch gives permute's order, full batches and partial ones, with
// strides, where many positions walk on (n just past a power of two) and
// none do.
TEST(WidePermutation, TheBatchAgreesWithOneAtATime) {
    for (const address_count& n : {power_plus(33, 1), power_plus(64, 0), power_plus(100, -1),
                                   power_plus(128, 0), power_plus(128, std::int64_t{1} << 32)}) {
        const wide_permutation p = make_wide_permutation(n, 77);
        for (const std::uint64_t stride :
             {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{1} << 32}) {
            for (const std::size_t count : {std::size_t{1}, std::size_t{16}, std::size_t{203}}) {
                const address_count first = small(12345);
                std::vector<address_count> out(count);
                permute_batch(p, first, stride, count, out.data());
                for (std::size_t j = 0; j < count; ++j) {
                    const address_count want =
                        permute(p, position_plus(first, u128_of(j * stride)));
                    ASSERT_TRUE(out[j].low == want.low && out[j].over == want.over)
                        << "stride " << stride << " count " << count << " j " << j;
                }
            }
        }
    }
}

// The wide order of this version, written out: a change of the construction
// changes every shuffled list past 2^32 positions.
TEST(WidePermutation, TheOrderOfThisVersion) {
    std::vector<std::uint64_t> got;
    const wide_permutation p = make_wide_permutation(power_plus(40, 3), 1);
    for (std::uint64_t i = 0; i < 4; ++i) got.push_back(permute(p, small(i)).low.lo);
    const wide_permutation q = make_wide_permutation(power_plus(128, std::int64_t{1} << 32), 9);
    for (std::uint64_t i = 0; i < 2; ++i) {
        const address_count x = permute(q, small(i));
        got.push_back(x.over);
        got.push_back(x.low.hi);
        got.push_back(x.low.lo);
    }
    EXPECT_EQ(got, std::vector<std::uint64_t>({279378509339ull, 82756520987ull, 606211739179ull,
                                               638321806678ull, 0, 17828080032098732715ull,
                                               14012533954006245656ull, 0, 7763002650971284174ull,
                                               11236224812991808818ull}));
}

// The first positions of a 2^40-position order fall evenly over its 256
// top blocks, and of the 2^128 + 2^32 one over its 128 halves' top bits:
// chi-square under the 99.9% bounds (330.5 for 255 degrees, 181.99 for 127).
TEST(WidePermutation, AnEarlyShareSpreadsEvenly) {
    struct spread {
        address_count n;
        unsigned buckets, shift;
        double bound;
    };
    for (const spread& s : {spread{power_plus(40, 0), 256, 32, 330.5},
                            spread{power_plus(128, std::int64_t{1} << 32), 128, 121, 181.99}}) {
        for (const std::uint64_t seed : {1ull, 2ull}) {
            const wide_permutation p = make_wide_permutation(s.n, seed);
            const int taken = static_cast<int>(s.buckets) * 40;
            std::vector<int> in(s.buckets);
            for (int i = 0; i < taken; ++i) {
                const address_count x = permute(p, small(static_cast<std::uint64_t>(i)));
                if (x.over != 0) continue;  // 2^32 of 2^128 + 2^32: never, in practice
                ++in[static_cast<std::size_t>((x.low >> s.shift).lo)];
            }
            const double expected = taken / static_cast<double>(s.buckets);
            double chi = 0;
            for (const int c : in) chi += (c - expected) * (c - expected) / expected;
            EXPECT_LT(chi, s.bound) << "buckets " << s.buckets << " seed " << seed;
        }
    }
}

}  // namespace
}  // namespace vozad
