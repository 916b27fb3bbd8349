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

// A shuffled list that touches at most 1024 /16s is written from a table of
// their text, any other octet by octet: both as one rendering an address,
// in the model's order, on either side of that bound and at the space's
// ends, where octets change length.
TEST(WriteShare, ShuffledTextAsOneRenderingAnAddress) {
    struct span {
        std::uint32_t first, last;
    };
    const std::vector<std::vector<span>> lists = {
        {{0x09fffa00u, 0x0a000affu}},                              // 9.255.250.0 to 10.0.10.255
        {{0x63ffff00u, 0x640000ffu}},                              // 99.255.255.0 to 100.0.0.255
        {{0x0a000000u, 0x0a000009u}, {0x0dfffff6u, 0x0dffffffu}},  // 1024 /16s
        {{0x0a000000u, 0x0a000009u}, {0x0e000000u, 0x0e000009u}},  // 1025
        {{0x00000000u, 0x000003ffu}, {0xfffffc00u, 0xffffffffu}},  // all of them
    };
    static run_set include, omit;
    for (const char delimiter : {'\n', ',', '\0'}) {
        for (const auto& spans : lists) {
            run_set_free(include);
            std::vector<std::uint32_t> list;
            for (const span& r : spans) {
                ASSERT_TRUE(run_set_add(include, r.first, r.last));
                for (std::uint64_t v = r.first; v <= r.last; ++v)
                    list.push_back(static_cast<std::uint32_t>(v));
            }
            ASSERT_TRUE(run_set_merge(include));
            walk_options options;
            options.delimiter = delimiter;
            share_request request;
            request.shuffle = true;
            request.seed = 7;
            std::string want;
            for (const std::uint32_t v : model_share(request, list))
                want += std::string(format_dotted(v)) + delimiter;
            const std::string got = shared(request, -1, options, include, omit);
            ASSERT_EQ(got, want) << std::hex << spans[0].first << " delimiter " << int{delimiter}
                                 << ": " << vozad_test::first_difference(got, want);
        }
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

// Chi-square of the blocks that an early share of a shuffled list falls in,
// each block the same size: under the 99.9% bound for its degrees.
double chi_square(const std::vector<int>& in, int taken) {
    const double expected = taken / static_cast<double>(in.size());
    double chi = 0;
    for (const int c : in) chi += (c - expected) * (c - expected) / expected;
    return chi;
}

// The first 1% of a shuffled IPv6 /112 spreads over its 256 /120s (bound
// 330.5 for 255 degrees), and the first 5% of a mixed list (an IPv4 /16, an
// IPv6 /112 and a /113) over both families and all 640 blocks of 256
// (bound 755.2 for 639 degrees, Wilson-Hilferty).
// An IPv6 list alone of several runs, shuffled: the model's order over the
// brute listing, whether looked up as offsets from its first address (its
// excludes cut at both of its ends, at a step with none) or not (across a
// carry out of the low half, or over more than 2^32 addresses).
TEST(WriteShare, AShuffledIpv6ListIsTheModelsOrder) {
    struct offset_run {
        std::uint64_t first, last;  // from the case's base
    };
    struct list_case {
        const char* what;
        ipv6_addr base;
        std::uint32_t step;
        std::vector<offset_run> include, omit;
    };
    const ipv6_addr db8{0x20010db800000000u, 0};
    const ipv6_addr carry{0x20010db800000000u, 0xffffffffffffff00u};
    const ipv6_addr top = U128_MAX - u128_of(0x3ff);
    const std::vector<list_case> cases = {
        {"excludes across both ends and between",
         db8,
         1,
         {{0x100, 0x1ff}, {0x300, 0x3ff}},
         {{0xf0, 0x10f},
          {0x200, 0x2ff},
          {0x3f0, (std::uint64_t{1} << 32) + 0x110},
          {0x150, 0x150}}},
        {"at the top of the space", top, 1, {{0x100, 0x3ff}}, {{0xf0, 0x1ff}, {0x3f0, 0x3ff}}},
        {"across a carry out of the low half",
         carry,
         1,
         {{0x80, 0x17f}},
         {{0xf0, 0x10f}, {0x70, 0x8f}}},
        {"at step 3 with nothing excluded", db8, 3, {{0x100, 0x1ff}, {0x300, 0x3fe}}, {}},
        {"at step 3 across excludes",
         db8,
         3,
         {{0x100, 0x2ff}},
         {{0x150, 0x15f}, {0x160, 0x161}, {0x2f0, 0x400}}},
        {"over more than 2^32 addresses",
         db8,
         1,
         {{0, 0xff}, {std::uint64_t{1} << 32, (std::uint64_t{1} << 32) + 0xff}},
         {{0x10, 0x1f}}},
    };
    static walk_state state;
    walk_options options;
    for (const list_case& c : cases) {
        options.step = c.step;
        walk_prepare(state, options);
        static target_set include, omit;
        run_set_free(include);
        run_set_free(omit);
        for (const offset_run& r : c.include)
            ASSERT_TRUE(
                run_set_add(include.v6, c.base + u128_of(r.first), c.base + u128_of(r.last)));
        for (const offset_run& r : c.omit)
            ASSERT_TRUE(run_set_add(omit.v6, c.base + u128_of(r.first), c.base + u128_of(r.last)));
        ASSERT_TRUE(run_set_merge(include) && run_set_merge(omit));
        // Each included run from its first address stepping on, an excluded
        // address jumping to the end of what is excluded and stepping on.
        // Where what is excluded from k on ends, or k - 1 where k is not.
        const auto end_of = [&](std::uint64_t k) {
            for (bool on = true; on;) {
                on = false;
                for (const offset_run& x : c.omit)
                    if (x.first <= k && k <= x.last) {
                        k = x.last + 1;
                        on = true;
                    }
            }
            return k - 1;
        };
        std::vector<ipv6_addr> list;
        for (const offset_run& r : c.include)
            for (std::uint64_t k = r.first; k <= r.last;) {
                if (const std::uint64_t end = end_of(k); end + 1 != k) {
                    k = end + c.step;
                    continue;
                }
                list.push_back(c.base + u128_of(k));
                k += c.step;
            }
        for (const std::uint64_t seed : {1ull, 77ull}) {
            share_request request;
            request.shuffle = true;
            request.seed = seed;
            const vozad_test::order_model order = vozad_test::make_order_model(list.size(), seed);
            std::string want;
            char text[ADDR_TEXT_MAX];
            for (std::size_t i = 0; i < list.size(); ++i) {
                const ipv6_addr v =
                    list[static_cast<std::size_t>(vozad_test::model_position(order, i))];
                want.append(text, render_address(text, v, style_of(options)));
                want += '\n';
            }
            const std::string got = vozad_test::capture_output([&](out_buffer& out) {
                EXPECT_TRUE(
                    write_share(request, {}, U128_MAX, false, -1, state, include, omit, out));
            });
            ASSERT_EQ(got, want) << c.what << ", seed " << seed << ": "
                                 << vozad_test::first_difference(got, want);
        }
    }
}

TEST(WriteShare, AShuffledShareSpreadsOverFamiliesAndBlocks) {
    static walk_state state;
    walk_options options;
    walk_prepare(state, options);
    const ipv6_addr base{0x20010db800000000u, 0};
    struct spread {
        bool four;     // with the IPv4 /16
        bool second6;  // with the IPv6 /113
        int blocks, taken;
        double bound;
    };
    for (const spread& s :
         {spread{false, false, 256, 655, 330.5}, spread{true, true, 640, 8192, 755.2}}) {
        for (const std::uint64_t seed : {1ull, 2ull, 3ull}) {
            static target_set include, omit;
            run_set_free(include);
            ASSERT_TRUE(run_set_add(include.v6, base, base + 0xffff));
            if (s.four) {
                ASSERT_TRUE(run_set_add(include.v4, 0x0a000000u, 0x0a00ffffu));
            }
            if (s.second6) {
                ASSERT_TRUE(run_set_add(include.v6, base + 0x100000, base + 0x107fff));
            }
            ASSERT_TRUE(run_set_merge(include) && run_set_merge(omit));
            share_request request;
            request.shuffle = true;
            request.seed = seed;
            const std::string text = vozad_test::capture_output([&](out_buffer& out) {
                EXPECT_TRUE(write_share(request, {}, u128_of(static_cast<std::uint64_t>(s.taken)),
                                        true, -1, state, include, omit, out));
            });
            std::vector<int> in(static_cast<std::size_t>(s.blocks));
            int lines = 0;
            for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
                 at = end + 1, ++lines) {
                const std::string line = text.substr(at, end - at);
                const parsed_addr v4 = parse_addr(line.c_str());
                std::size_t block;
                if (v4.ok) {
                    block = (v4.value & 0xffffu) >> 8;  // /24s first
                } else {
                    const parsed_addr6 v6 = parse_addr6(line.c_str());
                    ASSERT_TRUE(v6.ok) << line;
                    const auto offset = static_cast<std::size_t>((v6.value - base).lo);
                    block = (s.four ? 256 : 0) +
                            (offset >= 0x100000 ? 256 + ((offset - 0x100000) >> 8) : offset >> 8);
                }
                ASSERT_LT(block, in.size()) << line;
                ++in[block];
            }
            ASSERT_EQ(lines, s.taken);
            EXPECT_LT(chi_square(in, s.taken), s.bound) << s.blocks << " blocks, seed " << seed;
        }
    }
}

}  // namespace
}  // namespace vozad
