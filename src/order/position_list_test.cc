#include "order/position_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cpu_passes.h"
#include "set_model.h"

namespace vozad {
namespace {

// Every position of list one by one, then the positions at looked up in
// batches of 1 to most (all at once for most 0), name what list has there.
void expect_lookups(const position_list& positions, const std::vector<ipv4_addr>& list,
                    const std::vector<std::uint32_t>& at, std::mt19937& rng, std::size_t most,
                    const std::string& what) {
    for (std::size_t p = 0; p < list.size(); ++p)
        ASSERT_EQ(address_at(positions, p), list[p]) << what << " position " << p;
    std::vector<ipv4_addr> found(at.size());
    for (std::size_t done = 0; done < at.size();) {
        const std::size_t n =
            most == 0 ? at.size() : std::min<std::size_t>(1 + rng() % most, at.size() - done);
        addresses_at(positions, at.data() + done, n, found.data() + done);
        done += n;
    }
    for (std::size_t t = 0; t < at.size(); ++t)
        ASSERT_EQ(found[t], list[static_cast<std::size_t>(at[t])]) << what << " position " << at[t];
}

// Wherever the positions are known without walking, every position names
// the address the model's walk writes there.
TEST(PositionList, AddressAtIsTheWalksPosition) {
    std::mt19937 rng(5);
    static vozad_test::model_case c;
    static run_set include, omit;
    int checked = 0;
    while (checked < VOZAD_PROPERTY_CASES / 2) {  // fewer on a slow machine
        random_model_case(rng, c);
        model_sets(rng, c, include, omit);
        if (!positions_known(c.options.step, c.options.exclude, omit)) continue;
        ++checked;
        const std::vector<std::uint32_t> list = model_list(c);
        static position_list positions;
        ASSERT_TRUE(
            build_position_list(positions, include, omit, c.options.step, c.options.exclude));
        ASSERT_EQ(positions.n, list.size()) << describe(c);
        // The batch lookup, over positions in any order and batches of any size.
        std::vector<std::uint32_t> at(list.size());
        for (std::size_t p = 0; p < at.size(); ++p) at[p] = static_cast<std::uint32_t>(p);
        std::shuffle(at.begin(), at.end(), rng);
        expect_lookups(positions, list, at, rng, 150, describe(c));
        if (HasFatalFailure()) return;
        free_position_list(positions);
    }
}

// A list of over a million runs, looked up in the included runs themselves:
// every position names the address a brute-force listing has there, one by
// one and in batches, where runs of one to four addresses fall across the
// blocks' edges and the last block is short.
TEST(PositionList, ManyRunsAreLookedUpInPlace) {
    std::mt19937 rng(28);
    static run_set include, omit;
    run_set_free(include);
    std::vector<ipv4_addr> list;
    ipv4_addr v = 0x01000000u;
    for (std::size_t r = 0; r < (std::size_t{1} << 20) + 3; ++r) {
        const ipv4_addr last = v + static_cast<ipv4_addr>(rng() % 4);
        ASSERT_TRUE(run_set_add(include, v, last));
        for (ipv4_addr a = v; a <= last; ++a) list.push_back(a);
        v = last + 2 + static_cast<ipv4_addr>(rng() % 3);
    }
    ASSERT_TRUE(run_set_merge(include) && run_set_merge(omit));
    static position_list positions;
    ASSERT_TRUE(build_position_list(positions, include, omit, 1, nullptr));
    ASSERT_TRUE(positions.plain) << "a list this long is looked up in place";
    ASSERT_EQ(positions.n, list.size());
    std::vector<std::uint32_t> at(200000);
    for (std::uint32_t& p : at) p = static_cast<std::uint32_t>(rng() % list.size());
    at.push_back(static_cast<std::uint32_t>(list.size() - 1));
    expect_lookups(positions, list, at, rng, 0, "");
    if (HasFatalFailure()) return;
    free_position_list(positions);
    run_set_free(include);
}

// Lists read through the bucket table: where many runs start in one bucket
// (a scan), where up to three do, where runs start on buckets' edges, at a
// step, and over the whole space less many addresses. Each position's
// address is the brute listing's, or for the whole space, the count of
// excluded addresses below it added.
TEST(PositionList, TheBucketTableNamesEachPositionsAddress) {
    struct list_case {
        const char* what;
        std::uint32_t step;
        std::vector<addr_run> include, omit;
    };
    std::vector<list_case> cases = {
        {"runs of 4096 from bucket edges, one-address runs between", 1, {}, {}},
        {"clusters of short runs beside long ones", 1, {}, {}},
        {"blocks at step 3", 3, {{5, 100000}, {200001, 200003}, {300000, 400000}}, {}},
        {"the whole space less 140,000 addresses", 1, {{0, 0xffffffffu}}, {}},
        {"runs of 4095, one starting on a bucket's last position", 1, {}, {}},
    };
    for (ipv4_addr r = 0; r < 64; ++r) cases[4].include.push_back({r * 4097, r * 4097 + 4094});
    for (ipv4_addr r = 0; r < 16; ++r) {
        cases[0].include.push_back({r * 8192, r * 8192 + 4095});
        cases[0].include.push_back({r * 8192 + 4097 + r * 7, r * 8192 + 4097 + r * 7});
    }
    std::mt19937 rng(12);
    ipv4_addr v = 1000;
    for (int cluster = 0; cluster < 20; ++cluster) {
        for (int r = 0; r < 30; ++r, v += 2 + static_cast<ipv4_addr>(rng() % 3))
            cases[1].include.push_back({v, v + static_cast<ipv4_addr>(rng() % 3)});
        cases[1].include.push_back({v, v + 50000});
        v += 50002;
    }
    std::vector<ipv4_addr> gone;  // the whole space's, ascending
    // More runs than a table of two buckets a run may hold: one a run.
    for (ipv4_addr k = 0; k < 140000; ++k) gone.push_back(k * 30678u + k % 1000);
    for (ipv4_addr k = 0; k < 6; ++k) gone.push_back(0x80000000u + 2 * k);  // one bucket's
    gone.push_back(0xffffffffu);
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (const ipv4_addr g : gone) cases[3].omit.push_back({g, g});
    for (const list_case& c : cases) {
        static run_set include, omit;
        run_set_free(include);
        run_set_free(omit);
        for (const addr_run& r : c.include) ASSERT_TRUE(run_set_add(include, r.first, r.last));
        for (const addr_run& r : c.omit) ASSERT_TRUE(run_set_add(omit, r.first, r.last));
        ASSERT_TRUE(run_set_merge(include) && run_set_merge(omit));
        static position_list positions;
        ASSERT_TRUE(build_position_list(positions, include, omit, c.step, nullptr));
        ASSERT_NE(positions.buckets, nullptr) << c.what;
        std::vector<ipv4_addr> list;
        std::vector<std::uint32_t> at;       // positions below 2^32
        const bool whole = !c.omit.empty();  // the one case with excludes
        if (!whole) {
            for (const addr_run& r : c.include)
                for (std::uint64_t a = r.first; a <= r.last; a += c.step)
                    list.push_back(static_cast<ipv4_addr>(a));
            std::sort(list.begin(), list.end());  // runs that touch merge
            list.erase(std::unique(list.begin(), list.end()), list.end());
            ASSERT_EQ(positions.n, list.size()) << c.what;
            for (std::uint32_t p = 0; p < list.size(); ++p) at.push_back(p);
        } else {
            ASSERT_EQ(positions.n, (std::uint64_t{1} << 32) - gone.size());
            for (int t = 0; t < 200000; ++t)
                at.push_back(static_cast<std::uint32_t>(rng() % positions.n));
            for (std::uint64_t p = 0; p < 20; ++p)
                at.push_back(static_cast<std::uint32_t>(positions.n - 1 - p));
            // Around the six that share a bucket.
            const auto below = static_cast<std::uint64_t>(
                std::lower_bound(gone.begin(), gone.end(), 0x80000000u) - gone.begin());
            for (std::uint64_t p = 0x80000000u - below - 20; p < 0x80000000u - below + 20; ++p)
                at.push_back(static_cast<std::uint32_t>(p));
        }
        std::shuffle(at.begin(), at.end(), rng);
        // Each lookup the CPU runs, all at once and in batches of 1 to 19
        // (the vector ones' tails), and addresses_at's choice among them.
        std::vector<std::vector<ipv4_addr>> founds;
        for (const bucket_lookup& lookup : bucket_lookups()) {
            std::vector<ipv4_addr> all(at.size()), pieces(at.size());
            lookup.look_up(positions, at.data(), at.size(), all.data());
            for (std::size_t done = 0, n = 1; done < at.size(); done += n, n = n % 19 + 1) {
                n = std::min(n, at.size() - done);
                lookup.look_up(positions, at.data() + done, n, pieces.data() + done);
            }
            ASSERT_EQ(all, pieces) << c.what << ", " << lookup.name;
            founds.push_back(all);
        }
        std::vector<ipv4_addr> found(at.size());
        addresses_at(positions, at.data(), at.size(), found.data());
        for (std::size_t w = 0; w < founds.size(); ++w)
            ASSERT_EQ(founds[w], found) << c.what << ", " << bucket_lookups()[w].name;
        // Before gone[k], gone[k] - k addresses are left: position p is
        // past as many of gone as have no more left before them than p.
        std::vector<std::uint64_t> left_before(gone.size());
        for (std::size_t k = 0; k < gone.size(); ++k) left_before[k] = gone[k] - k;
        for (std::size_t t = 0; t < at.size(); ++t) {
            ipv4_addr want = 0;
            if (whole) {
                const auto past = std::upper_bound(left_before.begin(), left_before.end(), at[t]) -
                                  left_before.begin();
                want = static_cast<ipv4_addr>(at[t] + static_cast<std::uint64_t>(past));
            } else {
                want = list[static_cast<std::size_t>(at[t])];
            }
            ASSERT_EQ(found[t], want) << c.what << ", position " << at[t];
            ASSERT_EQ(address_at(positions, at[t]), want) << c.what << ", position " << at[t];
        }
        free_position_list(positions);
    }
}

TEST(PositionList, TheWiderBucketLookupsExactlyWhereTheCpuHasThem) {
    vozad_test::expect_passes_where_cpu_lists(bucket_lookups(), {"avx2", "avx512f"});
}

// The same for IPv6, near the top of the space.
TEST(PositionList, ManyIpv6RunsAreLookedUpInPlace) {
    std::mt19937 rng(6);
    static run_set6 include, omit;
    run_set_free(include);
    std::vector<ipv6_addr> list;
    ipv6_addr v = U128_MAX - u128_of(std::uint64_t{1} << 24);
    for (std::size_t r = 0; r < (std::size_t{1} << 20) + 1; ++r) {
        const ipv6_addr last = v + rng() % 4;
        ASSERT_TRUE(run_set_add(include, v, last));
        for (ipv6_addr a = v; a <= last; a = a + 1) list.push_back(a);
        v = last + (2 + rng() % 3);
    }
    ASSERT_TRUE(run_set_merge(include) && run_set_merge(omit));
    static position_list6 positions;
    ASSERT_TRUE(build_position_list(positions, include, omit, 1));
    ASSERT_TRUE(positions.plain) << "a list this long is looked up in place";
    ASSERT_TRUE(positions.n.over == 0 && positions.n.low == u128_of(list.size()));
    std::vector<u128> at(list.size());
    for (std::size_t q = 0; q < at.size(); ++q) at[q] = u128_of(q);
    std::shuffle(at.begin(), at.end(), rng);
    std::vector<ipv6_addr> found(at.size());
    addresses_at(positions, at.data(), at.size(), found.data());
    for (std::size_t t = 0; t < at.size(); ++t)
        ASSERT_EQ(found[t], list[static_cast<std::size_t>(at[t].lo)]) << "position " << at[t].lo;
    // The same positions in 32 bits, as a list below 2^32 addresses has them.
    std::vector<std::uint32_t> narrow(at.size());
    for (std::size_t t = 0; t < at.size(); ++t) narrow[t] = static_cast<std::uint32_t>(at[t].lo);
    std::vector<ipv6_addr> found_narrow(at.size());
    addresses_at(positions, narrow.data(), narrow.size(), found_narrow.data());
    ASSERT_EQ(found_narrow, found);
    free_position_list(positions);
    run_set_free(include);
}

}  // namespace
}  // namespace vozad
