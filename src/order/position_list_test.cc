#include "order/position_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "set_model.h"

namespace vozad {
namespace {

// Every position of list one by one, then the positions at looked up in
// batches of 1 to most (all at once for most 0), name what list has there.
void expect_lookups(const position_list& positions, const std::vector<ipv4_addr>& list,
                    const std::vector<std::uint64_t>& at, std::mt19937& rng, std::size_t most,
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
        std::vector<std::uint64_t> at(list.size());
        for (std::size_t p = 0; p < at.size(); ++p) at[p] = p;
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
    std::vector<std::uint64_t> at(200000);
    for (std::uint64_t& p : at) p = rng() % list.size();
    at.push_back(list.size() - 1);
    expect_lookups(positions, list, at, rng, 0, "");
    if (HasFatalFailure()) return;
    free_position_list(positions);
    run_set_free(include);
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
    free_position_list(positions);
    run_set_free(include);
}

}  // namespace
}  // namespace vozad
