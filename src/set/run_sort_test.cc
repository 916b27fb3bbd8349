#include "set/run_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vozad {
namespace {

// The sort against std::sort: the same firsts in order, and the same runs.
template <typename Run>
void expect_sorts(std::vector<Run> runs, const char* what) {
    std::vector<Run> expected = runs;
    const auto by_run = [](const Run& a, const Run& b) {
        return a.first != b.first ? a.first < b.first : a.last < b.last;
    };
    std::sort(expected.begin(), expected.end(), by_run);
    std::vector<Run> other(runs.size());
    const Run* const sorted = sort_runs(runs.data(), other.data(), runs.size());
    ASSERT_TRUE(sorted == runs.data() || sorted == other.data()) << what;
    std::vector<Run> to(sorted, sorted + runs.size());
    for (std::size_t i = 0; i < to.size(); ++i)
        ASSERT_EQ(to[i].first, expected[i].first) << what << ", n " << to.size() << ", at " << i;
    // Runs of equal first in any order among themselves.
    std::sort(to.begin(), to.end(), by_run);
    EXPECT_EQ(to, expected) << what;
}

TEST(SortRuns, Ipv4AsStdSort) {
    std::mt19937 rng(41);
    const struct {
        const char* what;
        std::uint32_t mask;  // the bits that vary
        std::uint32_t base;
    } kinds[] = {{"the whole space", 0xffffffffu, 0},
                 {"a /20", 0xfffu, 0x0a000000u},
                 {"a /12 at the top", 0xfffffu, 0xfff00000u},
                 {"the top bit and the lowest", 0x80000001u, 0x12345670u},
                 {"one address", 0, 0x01020304u}};
    for (const auto& kind : kinds) {
        for (const std::size_t n : {0u, 1u, 2u, 16u, 17u, 100u, 5000u, 200000u}) {
            std::vector<addr_run> runs(n);
            for (auto& r : runs) {
                r.first = kind.base | (static_cast<std::uint32_t>(rng()) & kind.mask);
                r.last = r.first + (rng() % 4 == 0 ? 0 : static_cast<std::uint32_t>(rng() % 3));
                if (r.last < r.first) r.last = r.first;
            }
            expect_sorts(runs, kind.what);
        }
    }
}

TEST(SortRuns, Ipv6AsStdSort) {
    std::mt19937_64 rng(42);
    const auto u64 = [&] { return static_cast<std::uint64_t>(rng()); };
    const struct {
        const char* what;
        ipv6_addr mask;
        ipv6_addr base;
    } kinds[] = {
        {"a /32", {0xffffffffu, ~0ull}, {0x20010db800000000ull, 0}},
        {"the whole space", {~0ull, ~0ull}, {}},
        // Every run shares the 32 bits below the highest that differs, so
        // the groups that share them are sorted by the bits below, and below.
        {"the top bit and the low 20", {1ull << 63, 0xfffffu}, {0x0123456700000000ull, 0}},
        {"bits 100 and 5 to 0", {1ull << 36, 0x3fu}, {0, 0xab00}},
        {"the low 64 bits' top and bottom", {0, (1ull << 63) | 0xffu}, {0x20010db8ull << 32, 0}},
        {"/64s", {0xffffu, 0}, {0x20010db8ull << 32, 0}},
        {"one address", {}, {1, 2}}};
    for (const auto& kind : kinds) {
        for (const std::size_t n : {0u, 1u, 17u, 300u, 5000u, 100000u}) {
            std::vector<addr_run6> runs(n);
            for (auto& r : runs) {
                r.first = kind.base | (ipv6_addr{u64(), u64()} & kind.mask);
                r.last = r.first | u128_of(u64() % 2);
            }
            expect_sorts(runs, kind.what);
        }
    }
}

}  // namespace
}  // namespace vozad
