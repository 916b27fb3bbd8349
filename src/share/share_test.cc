#include "share/share.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "order/position_list.h"
#include "order_model.h"
#include "set_model.h"
#include "summary/summary.h"

namespace vozad {
namespace {

std::string shared(const share_request& request, int summary, const walk_options& options,
                   const run_set& include, const run_set& omit) {
    static walk_state state;
    walk_prepare(state, options);
    return vozad_test::capture_output([&](out_buffer& out) {
        EXPECT_TRUE(write_share(request, summary, state, include, omit, out));
    });
}

// The share by its definition: the list in its order (the walk's, or the
// described network's position at i), every shard_n-th from shard_k, skip,
// limit.
std::vector<std::uint32_t> model_share(const share_request& request,
                                       const std::vector<std::uint32_t>& list) {
    std::vector<std::uint32_t> order = list;
    if (request.shuffle && !list.empty()) {
        const vozad_test::order_model m = vozad_test::make_order_model(list.size(), request.seed);
        for (std::size_t i = 0; i < list.size(); ++i)
            order[i] = list[static_cast<std::size_t>(vozad_test::model_position(m, i))];
    }
    std::vector<std::uint32_t> share;
    std::uint64_t j = 0;
    for (std::uint64_t q = request.shard_k - 1; q < order.size(); q += request.shard_n, ++j) {
        if (j < request.skip) continue;
        if (share.size() >= request.limit) break;
        share.push_back(order[static_cast<std::size_t>(q)]);
    }
    return share;
}

// Every path, ordered and shuffled, walked and counted, each output mode:
// the bytes of the share the model takes from the model's list.
TEST(WriteShare, MatchesTheModel) {
    std::mt19937 rng(21);
    static vozad_test::model_case c;
    static run_set include, omit;
    const std::uint64_t strides[] = {1, 1, 2, 3, 7, 1000, 100000};
    for (int n = 0; n < VOZAD_PROPERTY_CASES; ++n) {  // fewer on a slow machine
        random_model_case(rng, c);
        model_sets(rng, c, include, omit);
        const bool known = positions_known(c.options.step, c.options.exclude, omit);
        share_request request;
        request.shuffle = known && rng() % 2 == 0;
        request.seed = rng();
        request.shard_n = strides[rng() % 7];
        request.shard_k = 1 + rng() % request.shard_n;
        request.skip = rng() % 3 == 0 ? rng() % 500 : 0;
        // Limits of 0 and 1 as often as any other.
        const std::uint64_t limits[] = {0, 1, rng() % 3000};
        if (rng() % 2) request.limit = limits[rng() % 3];
        const std::vector<std::uint32_t> list = model_list(c);
        const std::vector<std::uint32_t> expected = model_share(request, list);
        const std::string label =
            describe(c) + " shuffle " + std::to_string(request.shuffle) + " shard " +
            std::to_string(request.shard_k) + "/" + std::to_string(request.shard_n) + " skip " +
            std::to_string(request.skip) + " limit " + std::to_string(request.limit);
        const auto same = [&](int summary, const std::string& want) {
            const std::string got = shared(request, summary, c.options, include, omit);
            return got == want ? testing::AssertionSuccess()
                               : testing::AssertionFailure()
                                     << "summary " << summary << ": "
                                     << vozad_test::first_difference(got, want);
        };
        ASSERT_TRUE(same(-1, model_bytes(c, expected))) << label;
        ASSERT_TRUE(same(SUMMARY_COUNT, model_count(c, expected))) << label;
        if (request.shuffle) continue;  // blocks and ranges have no order to share
        ASSERT_TRUE(same(SUMMARY_RANGES, model_ranges(c, expected))) << label;
        ASSERT_TRUE(same(SUMMARY_CIDRS, model_cidrs(c, expected))) << label;
    }
}

// The shards of a shuffled list are disjoint and together the list, for N
// far below the list's length, near it and past it.
TEST(WriteShare, ShardsPartitionTheList) {
    static run_set include, omit;
    run_set_free(include);
    run_set_free(omit);
    ASSERT_TRUE(run_set_add(include, 0x0a000000u, 0x0a00ffffu));
    ASSERT_TRUE(run_set_add(omit, 0x0a000500u, 0x0a0007ffu));
    ASSERT_TRUE(run_set_merge(include) && run_set_merge(omit));
    walk_options options;
    options.delimiter = ',';
    for (const std::uint64_t shards : {1u, 2u, 3u, 64u, 999u, 1000u, 1001u, 5000u, 70000u}) {
        std::vector<std::string> all;
        for (std::uint64_t k = 1; k <= shards; ++k) {
            share_request request;
            request.shuffle = true;
            request.seed = 99;
            request.shard_k = k;
            request.shard_n = shards;
            const std::string part = shared(request, -1, options, include, omit);
            for (std::size_t at = 0, comma; (comma = part.find(',', at)) != std::string::npos;
                 at = comma + 1)
                all.push_back(part.substr(at, comma - at));
        }
        ASSERT_EQ(all.size(), 65536u - 768u) << shards << " shards";
        std::sort(all.begin(), all.end());
        ASSERT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end()) << shards;
    }
}

}  // namespace
}  // namespace vozad
