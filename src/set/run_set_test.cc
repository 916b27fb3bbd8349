#include "set/run_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace vozad {
namespace {

std::uint32_t u32(std::mt19937& rng) {
    return static_cast<std::uint32_t>(rng());
}

std::vector<addr_run> runs_of(const run_set& s) {
    return {s.runs, s.runs + s.merged};
}

// The maximal runs of a set of addresses.
std::vector<addr_run> runs_of(const std::set<std::uint64_t>& addresses) {
    std::vector<addr_run> runs;
    for (const std::uint64_t v : addresses) {
        if (!runs.empty() && std::uint64_t{runs.back().last} + 1 == v) {
            runs.back().last = static_cast<ipv4_addr>(v);
        } else {
            runs.push_back({static_cast<ipv4_addr>(v), static_cast<ipv4_addr>(v)});
        }
    }
    return runs;
}

// Overlapping, adjacent, nested and repeated runs in any order, at the ends
// of the space too, merge to the runs of the same addresses kept one by one.
TEST(RunSet, MergesToTheRunsOfItsAddresses) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        run_set s;
        std::set<std::uint64_t> model;
        const std::uint32_t base = round % 3 == 0 ? 0xfffff000u : round % 3 == 1 ? 0 : u32(rng);
        const int adds = 1 + static_cast<int>(u32(rng) % 200);
        for (int i = 0; i < adds; ++i) {
            const std::uint64_t first = std::uint64_t{base} + u32(rng) % 3000;
            const std::uint64_t last = std::min<std::uint64_t>(first + u32(rng) % 40, 0xffffffffu);
            if (first > 0xffffffffu) continue;
            ASSERT_TRUE(
                run_set_add(s, static_cast<ipv4_addr>(first), static_cast<ipv4_addr>(last)));
            for (std::uint64_t v = first; v <= last; ++v) model.insert(v);
            if (u32(rng) % 50 == 0) {
                ASSERT_TRUE(run_set_merge(s));  // merges between adds
            }
        }
        ASSERT_TRUE(run_set_merge(s));
        EXPECT_EQ(runs_of(s), runs_of(model)) << "round " << round;
        EXPECT_EQ(run_set_size(s), model.size());
        run_set_free(s);
    }
}

// The same for IPv6, offsets from a base at the bottom, in the middle or at
// the top of the space.
TEST(RunSet6, MergesToTheRunsOfItsAddresses) {
    std::mt19937 rng(8);
    const ipv6_addr bases[] = {{}, {0x20010db800000000ull, ~0ull - 1500}, U128_MAX - 2999u};
    for (int round = 0; round < 300; ++round) {
        run_set6 s;
        std::set<std::uint64_t> model;  // offsets from base
        const ipv6_addr base = bases[round % 3];
        const int adds = 1 + static_cast<int>(u32(rng) % 200);
        for (int i = 0; i < adds; ++i) {
            const std::uint64_t first = u32(rng) % 3000;
            const std::uint64_t last = std::min<std::uint64_t>(first + u32(rng) % 40, 2999);
            ASSERT_TRUE(run_set_add(s, base + first, base + last));
            for (std::uint64_t v = first; v <= last; ++v) model.insert(v);
            if (u32(rng) % 50 == 0) {
                ASSERT_TRUE(run_set_merge(s));
            }
        }
        ASSERT_TRUE(run_set_merge(s));
        std::vector<addr_run6> expected;
        for (const addr_run& r : runs_of(model))
            expected.push_back({base + r.first, base + r.last});
        EXPECT_EQ(std::vector<addr_run6>(s.runs, s.runs + s.merged), expected) << "round " << round;
        run_set_free(s);
    }
}

// Past the point where a set merges as it grows, both families: random
// addresses, some repeated and some touching, against the same kept one by one.
TEST(RunSet, MergesAsItGrows) {
    std::mt19937 rng(9);
    run_set s;
    run_set6 s6;
    std::set<std::uint64_t> model;
    const ipv6_addr base6{0x20010db800000000ull, 0};
    for (int i = 0; i < 600000; ++i) {
        const std::uint64_t v = u32(rng) % (i % 3 == 0 ? 1000000u : 1u << 26);
        model.insert(v);
        ASSERT_TRUE(run_set_add(s, static_cast<ipv4_addr>(v), static_cast<ipv4_addr>(v)));
        ASSERT_TRUE(run_set_add(s6, base6 + v, base6 + v));
    }
    ASSERT_TRUE(run_set_merge(s));
    ASSERT_TRUE(run_set_merge(s6));
    const std::vector<addr_run> expected = runs_of(model);
    EXPECT_EQ(runs_of(s), expected);
    ASSERT_EQ(s6.merged, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(s6.runs[i], (addr_run6{base6 + expected[i].first, base6 + expected[i].last}))
            << i;
    }
    run_set_free(s);
    run_set_free(s6);
}

TEST(RunSet, TheWholeSpaceAndItsEnds) {
    run_set s;
    ASSERT_TRUE(run_set_add(s, 0xffffffffu, 0xffffffffu));
    ASSERT_TRUE(run_set_add(s, 0, 0));
    ASSERT_TRUE(run_set_add(s, 1, 0xfffffffeu));
    ASSERT_TRUE(run_set_merge(s));
    EXPECT_EQ(runs_of(s), std::vector<addr_run>({{0, 0xffffffffu}}));
    EXPECT_EQ(run_set_size(s), std::uint64_t{1} << 32);
    run_set_free(s);
    EXPECT_EQ(s.merged, 0u);
}

// Many repeats of few runs: what is held follows the merged runs, not the
// number added, and a few runs need no allocation at all.
TEST(RunSet, StorageFollowsTheMergedRuns) {
    run_set s;
    for (unsigned i = 0; i < 3; ++i) ASSERT_TRUE(run_set_add(s, 10 * i, 10 * i + 1));
    ASSERT_TRUE(run_set_merge(s));
    EXPECT_EQ(s.runs, s.inline_runs) << "a few runs stay in place";
    for (unsigned i = 0; i < 2000000; ++i)
        ASSERT_TRUE(run_set_add(s, 100 * (i % 1000), 100 * (i % 1000)));
    ASSERT_TRUE(run_set_merge(s));
    EXPECT_EQ(s.merged, 1002u);  // 0 joins the first run
    EXPECT_LE(s.capacity, 200000u) << "storage grew with what was added";
    run_set_free(s);
}

// Runs sorted and joined where they touch or overlap, the slow way.
std::vector<addr_run> joined(std::vector<addr_run> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const addr_run& a, const addr_run& b) { return a.first < b.first; });
    std::vector<addr_run> out;
    for (const addr_run& r : runs) {
        if (!out.empty() && std::uint64_t{out.back().last} + 1 >= r.first) {
            out.back().last = std::max(out.back().last, r.last);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

// Large merges, which go in two chains split at a waiting run: runs of every
// length, some reaching over thousands of the merged ones below the split
// or over all of them, merge as their sorted union does.
TEST(RunSet, LargeMergesJoinRunsAcrossTheirSplit) {
    std::mt19937 rng(11);
    for (int round = 0; round < 12; ++round) {
        run_set s;
        std::vector<addr_run> all;
        const int batches = 2 + round % 4;
        for (int batch = 0; batch < batches; ++batch) {
            const int adds = 3000 + static_cast<int>(u32(rng) % 20000);
            for (int i = 0; i < adds; ++i) {
                const std::uint32_t kind = u32(rng) % 1000;
                const std::uint64_t first = u32(rng);
                const std::uint64_t length = kind == 0    ? u32(rng)
                                             : kind < 10  ? u32(rng) % (1u << 24)
                                             : kind < 300 ? u32(rng) % 200000
                                                          : u32(rng) % 4;
                const auto last =
                    static_cast<ipv4_addr>(std::min<std::uint64_t>(first + length, 0xffffffffu));
                all.push_back({static_cast<ipv4_addr>(first), last});
                ASSERT_TRUE(run_set_add(s, all.back().first, all.back().last));
            }
            if (round % 3 == 0) {  // one run over nearly all, in the middle of what waits
                all.push_back({0x00001000u, 0xfffff000u - static_cast<ipv4_addr>(batch)});
                ASSERT_TRUE(run_set_add(s, all.back().first, all.back().last));
            }
            ASSERT_TRUE(run_set_merge(s));
            ASSERT_EQ(runs_of(s), joined(all)) << "round " << round << ", batch " << batch;
        }
        run_set_free(s);
    }
    // The middle waiting run starts inside a merged run that ends below it:
    // the two join, from the merged run's first.
    run_set s;
    std::vector<addr_run> all;
    for (std::uint32_t i = 0; i < 5000; ++i) all.push_back({10000 * i, 10000 * i + 100});
    for (const addr_run& r : all) ASSERT_TRUE(run_set_add(s, r.first, r.last));
    ASSERT_TRUE(run_set_merge(s));
    for (std::uint32_t i = 0; i <= 1000; ++i) {
        const addr_run r = i == 500 ? addr_run{10000 * i + 50, 10000 * i + 6000}
                                    : addr_run{10000 * i + 5000, 10000 * i + 5000};
        all.push_back(r);
        ASSERT_TRUE(run_set_add(s, r.first, r.last));
    }
    ASSERT_TRUE(run_set_merge(s));
    EXPECT_EQ(runs_of(s), joined(all));
    run_set_free(s);
}

// Runs written into the room in place, an add where there is none (which
// merges or grows the set), as the target reader adds them: the same set as
// adds alone, and never a write past what the room allowed.
TEST(RunSet, RoomTakesRunsWrittenInPlace) {
    std::mt19937 rng(12);
    run_set s, added;
    EXPECT_EQ(run_set_room(s), 0u) << "an empty set has no storage yet";
    std::size_t through_room = 0;
    for (int i = 0; i < 300000; ++i) {
        const std::uint32_t first = u32(rng) % (1u << 24), last = first + u32(rng) % 3;
        ASSERT_TRUE(run_set_add(added, first, last));
        const std::size_t room = run_set_room(s);
        if (room == 0) {
            ASSERT_TRUE(run_set_add(s, first, last));
            continue;
        }
        ASSERT_LE(s.count + room, s.capacity);
        ASSERT_LE(s.count - s.merged + room, s.merge_at);
        s.runs[s.count++] = {first, last};
        ++through_room;
    }
    EXPECT_GT(through_room, 290000u);
    ASSERT_TRUE(run_set_merge(s));
    ASSERT_TRUE(run_set_merge(added));
    EXPECT_EQ(runs_of(s), runs_of(added));
    run_set_free(s);
    run_set_free(added);
}

}  // namespace
}  // namespace vozad
