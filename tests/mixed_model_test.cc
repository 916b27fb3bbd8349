// Lists of both families held to a brute-force model: an IPv4 /16 (the
// address-by-address model of set_model) beside an IPv6 /112 at the bottom,
// the middle or the top of the space, walked one flag at a time by the rule
// as it is written. Lists, steps, -e, every summary, ordered and shuffled
// shares, and the IPv6 positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "order/position_list.h"
#include "order_model.h"
#include "set/stretches.h"
#include "set_model.h"
#include "share/share.h"
#include "summary/summary.h"
#include "walk/set_walk.h"
#include "walk/walk6.h"

namespace vozad {
namespace {

// Offsets run from 0 to SIDE - 1 in both models, so every clamp below is to SIDE - 1 and every
// flag vector has SIDE entries.
constexpr unsigned SIDE = 65536;  // the IPv6 universe's addresses

// One random case for both families. The options, with the step and the delimiter, live in `four`
// and rule the IPv6 part as well. Runs include both ends, and may overlap, repeat or be missing
// altogether.
struct mixed_case {
    vozad_test::model_case four;
    ipv6_addr base;                  // the IPv6 universe: base to base + 65535
    std::vector<addr_run> includes;  // IPv6 offsets from base, in the order given
    std::vector<addr_run> omits;
};

// A number from 0 to n - 1; n must not be 0, as it is the divisor.
std::uint32_t draw(std::mt19937& rng, std::uint32_t n) {
    return static_cast<std::uint32_t>(rng() % n);
}

addr_run random_run(std::mt19937& rng) {
    const std::uint32_t first = draw(rng, SIDE);
    // Three runs in four are short, with len up to 39; of the others a quarter reach up to 29999
    // and the rest up to 2999. The run holds len + 1 addresses, so a len of 0 is a single address.
    const std::uint32_t len =
        draw(rng, 4) == 0 ? draw(rng, draw(rng, 4) == 0 ? 30000 : 3000) : draw(rng, 40);
    // The sum stays far below 32 bits; the clamp keeps a late run inside the universe: first 65530
    // and len 39 would end at 65569 and ends at 65535.
    return {first, std::min<std::uint32_t>(first + len, SIDE - 1)};
}

mixed_case random_mixed_case(std::mt19937& rng) {
    mixed_case c;
    vozad_test::random_model_case(rng, c.four);
    // Each base has its low 16 bits clear, so adding an offset never carries out of them. With the
    // last base, offset 65535 is U128_MAX itself, so code that counts one past the final address
    // wraps here.
    const ipv6_addr bases[] = {{}, {0x20010db800000000u, 0}, U128_MAX - u128_of(SIDE - 1)};
    c.base = bases[rng() % 3];
    // Zero to five runs. With no includes the IPv6 list is empty, and the round still checks the
    // plain list and the summaries.
    const int includes = static_cast<int>(rng() % 6);
    for (int i = 0; i < includes; ++i) c.includes.push_back(random_run(rng));
    const int omits = static_cast<int>(rng() % 6);
    for (int i = 0; i < omits; ++i) {
        addr_run r = random_run(rng);
        if (!c.includes.empty() && rng() % 2 == 0) {
            // On an include's edge, where an exclude that is off by one shows.
            const addr_run& in = c.includes[rng() % c.includes.size()];
            const std::uint32_t edge = rng() % 2 == 0 ? in.first : in.last;
            // Draws 0 to 2 extra addresses: an edge at 100 gives an omit of 100-100, 100-101 or
            // 100-102.
            r = {edge, std::min<std::uint32_t>(edge + draw(rng, 3), SIDE - 1)};
        }
        c.omits.push_back(r);
    }
    return c;
}

// The IPv6 list: each included run from its first address stepping on, an
// address in an excluded run jumping to that run's end and stepping on.
std::vector<ipv6_addr> model_list6(const mixed_case& c) {
    // One flag per offset, so overlapping and repeated runs collapse without any merging code that
    // could share a mistake with the code under test.
    std::vector<bool> in(SIDE), out(SIDE);
    for (const addr_run& r : c.includes)
        for (std::uint32_t v = r.first; v <= r.last; ++v) in[v] = true;
    for (const addr_run& r : c.omits)
        for (std::uint32_t v = r.first; v <= r.last; ++v) out[v] = true;
    std::vector<ipv6_addr> list;
    // Offsets as size_t, steps as 64 bits: a step past the universe ends a run.
    const std::uint64_t step = c.four.options.step;
    for (std::size_t first = 0; first < SIDE; ++first) {
        // Only an offset whose predecessor is not included starts a walk. Includes 10-12 and 13-20
        // therefore count as one run, and a step of 4 lists 10, 14, 18 with no restart at 13.
        if (!in[first] || (first > 0 && in[first - 1])) continue;
        std::size_t last = first;
        while (last + 1 < SIDE && in[last + 1]) ++last;
        // The step must be at least 1, or v would never move.
        for (std::uint64_t v = first; v <= last;) {
            auto at = static_cast<std::size_t>(v);
            // With a run of 0-20, a step of 5 and an omit of 5-7, the walk lists 0, meets 5, moves
            // to 7 and goes on at 12 and 17. An omit may reach beyond the run's end; v is then
            // past `last` and the run is finished.
            if (out[at]) {
                while (at + 1 < SIDE && out[at + 1]) ++at;
                v = at + step;
                continue;
            }
            list.push_back(c.base + v);
            v += step;
        }
    }
    return list;
}

std::string text_of(ipv6_addr v, const walk_options& options) {
    char buf[ADDR_TEXT_MAX];
    // The argument is evaluated before the constructor copies, so buf is filled by then. The
    // returned length bounds the copy, and no terminating zero is needed.
    return std::string(buf, render_address(buf, v, style_of(options)));
}

// The runs of consecutive addresses of an ascending list.
std::vector<std::pair<ipv6_addr, ipv6_addr>> runs_of(const std::vector<ipv6_addr>& list) {
    std::vector<std::pair<ipv6_addr, ipv6_addr>> runs;
    for (const ipv6_addr v : list) {
        // The U128_MAX test comes before the + 1, which would otherwise wrap to zero. A list of 5,
        // 6, 8 gives the pairs 5-6 and 8-8; an address with no neighbour is a run that starts and
        // ends on itself.
        if (!runs.empty() && runs.back().second != U128_MAX && runs.back().second + 1 == v)
            runs.back().second = v;
        else
            runs.push_back({v, v});
    }
    return runs;
}

// A shuffled share by its definition: the texts in the described network's
// order, every shard_n-th from shard_k, past skip, up to limit; and how
// many it takes.
struct model_share {
    std::string text;
    std::uint64_t taken = 0;
};
model_share shuffled_share(const std::vector<std::string>& texts, const share_request& request,
                           u128 skip, u128 limit) {
    // The order covers all the texts, not just this shard's, so shards with the same seed take
    // different positions of one permutation.
    const vozad_test::order_model order = vozad_test::make_order_model(texts.size(), request.seed);
    model_share share;
    std::uint64_t in_shard = 0;
    // shard_k counts from 1 and shard_n is at least 1: with 10 texts, shard 2 of 3 visits
    // positions 1, 4 and 7.
    for (std::size_t i = static_cast<std::size_t>(request.shard_k - 1); i < texts.size();
         i += static_cast<std::size_t>(request.shard_n)) {
        // skip counts within the shard, not over the whole list: a skip of 1 on positions 1, 4, 7
        // starts at 4. Just the low 64 bits are compared, enough for the list sizes used here.
        if (in_shard++ < skip.lo) continue;
        // Tested before taking, so a limit of 0 yields an empty text.
        if (u128_of(share.taken) >= limit) break;
        share.text += texts[static_cast<std::size_t>(vozad_test::model_position(order, i))];
        ++share.taken;
    }
    return share;
}

// The fewest blocks: every address a /128, then buddies joined until none are.
std::string model_cidrs6(const std::vector<ipv6_addr>& list, const walk_options& options) {
    std::vector<std::pair<ipv6_addr, unsigned>> blocks;
    for (const ipv6_addr v : list) blocks.push_back({v, 128});
    // One pass halves the number of equal neighbours at best, so passes repeat until one joins
    // nothing. Addresses 0 to 3 become 0/127 and 2/127, then 0/126.
    for (bool joined = true; joined;) {
        joined = false;
        std::vector<std::pair<ipv6_addr, unsigned>> next;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto [base, prefix] = blocks[i];
            const unsigned host = 128 - prefix;
            // Two blocks join if they are the same size, the first is aligned to the doubled size
            // and the second follows directly. Thus 2 and 3 make 2/127, but 1 and 2 stay apart, as
            // 1 is odd. A prefix above 0 also keeps the shift by `host` below 128.
            if (i + 1 < blocks.size() && prefix > 0 && blocks[i + 1].second == prefix &&
                (base & low_bits(host + 1)) == u128{} &&
                blocks[i + 1].first == base + (u128_of(1) << host)) {
                next.push_back({base, prefix - 1});
                // The partner is already inside the joined block and must not be visited again.
                ++i;
                joined = true;
            } else {
                next.push_back(blocks[i]);
            }
        }
        blocks = next;
    }
    std::string s;
    for (const auto& [base, prefix] : blocks)
        s += text_of(base, options) + "/" + std::to_string(prefix) + options.delimiter;
    return s;
}

// Holds the run storage for both sides, which run_set_free gives back.
struct built {
    target_set include, omit;
};

// Empties b before filling it, so one `built` serves all the rounds. It returns void because the
// ASSERT macros need that.
void build_sets(std::mt19937& rng, const mixed_case& c, built& b) {
    run_set_free(b.include);
    run_set_free(b.omit);
    vozad_test::model_sets(rng, c.four, b.include.v4, b.omit.v4);
    // Copies, since the case is const and the model reads it again. Adding in shuffled order shows
    // that the merged result does not depend on the order given.
    std::vector<addr_run> in = c.includes, out = c.omits;
    std::shuffle(in.begin(), in.end(), rng);
    std::shuffle(out.begin(), out.end(), rng);
    for (const addr_run& r : in)
        ASSERT_TRUE(run_set_add(b.include.v6, c.base + r.first, c.base + r.last));
    for (const addr_run& r : out)
        ASSERT_TRUE(run_set_add(b.omit.v6, c.base + r.first, c.base + r.last));
    // Merging comes after the last add; the walks, summaries and shares below work on the merged
    // runs.
    ASSERT_TRUE(run_set_merge(b.include) && run_set_merge(b.omit));
}

TEST(MixedLists, MatchTheBruteForceModel) {
    // A fixed seed, so a failing round comes up again on the next run. Adding or removing a draw
    // changes every case after it.
    std::mt19937 rng(27);
    static walk_state state;
    built b;
    for (int round = 0; round < 300; ++round) {
        const mixed_case c = random_mixed_case(rng);
        const walk_options& options = c.four.options;
        build_sets(rng, c, b);
        const std::vector<std::uint32_t> list4 = vozad_test::model_list(c.four);
        const std::vector<ipv6_addr> list6 = model_list6(c);
        const std::string label = vozad_test::describe(c.four) + " v6 runs " +
                                  std::to_string(c.includes.size()) + " omits " +
                                  std::to_string(c.omits.size());
        // The list: IPv4's part, then IPv6's.
        std::string want = vozad_test::model_bytes(c.four, list4);
        for (const ipv6_addr v : list6) want += text_of(v, options) + options.delimiter;
        walk_prepare(state, options);
        // Both walks write into one buffer, so the comparison also fixes that IPv4 comes first.
        const std::string got = vozad_test::capture_output([&](out_buffer& out) {
            walk_set(state, b.include.v4, b.omit.v4, out);
            walk_set6(options, b.include.v6, b.omit.v6, out);
        });
        ASSERT_EQ(got, want) << label << vozad_test::first_difference(got, want);

        // Every summary of both parts.
        const auto summary = [&](summary_mode mode) {
            // One writer takes both feeds and is finished once, after the second: the count is a
            // single number for both families, while ranges and blocks are listed IPv4 first.
            return vozad_test::capture_output([&](out_buffer& out) {
                summary_writer w = summary_start(mode, options, out);
                summary_feed(w, options, b.include.v4, b.omit.v4);
                summary_feed(w, options.step, b.include.v6, b.omit.v6);
                summary_finish(w);
            });
        };
        EXPECT_EQ(summary(SUMMARY_COUNT),
                  std::to_string(list4.size() + list6.size()) + options.delimiter)
            << label;
        std::string ranges = vozad_test::model_ranges(c.four, list4);
        for (const auto& [a, z] : runs_of(list6))
            ranges += text_of(a, options) + "-" + text_of(z, options) + options.delimiter;
        ASSERT_EQ(summary(SUMMARY_RANGES), ranges) << label;
        ASSERT_EQ(summary(SUMMARY_CIDRS),
                  vozad_test::model_cidrs(c.four, list4) + model_cidrs6(list6, options))
            << label;

        // An ordered share of the whole, positions counted IPv4 first.
        if (list6.empty()) continue;
        share_request request;
        request.shard_n = 1 + rng() % 5;
        request.shard_k = 1 + rng() % request.shard_n;
        // One time in four nothing is skipped. Otherwise the skip may exceed the whole list by
        // one: 10 addresses draw 0 to 11, and 11 must give an empty share.
        const u128 skip = u128_of(rng() % 4 == 0 ? 0 : rng() % (list4.size() + list6.size() + 2));
        // U128_MAX stands for no limit; the other draws are 0 to 49, with 0 asking for nothing.
        const u128 limit = rng() % 3 == 0 ? U128_MAX : u128_of(rng() % 50);
        // Index p holds the text, delimiter included, of position p over both families; the shares
        // below are all expected from it.
        std::vector<std::string> all;
        for (const std::uint32_t v : list4) all.push_back(vozad_test::model_bytes(c.four, {v}));
        for (const ipv6_addr v : list6) all.push_back(text_of(v, options) + options.delimiter);
        std::string share_want;
        std::uint64_t in_shard = 0, taken = 0;
        for (std::size_t p = static_cast<std::size_t>(request.shard_k - 1); p < all.size();
             p += static_cast<std::size_t>(request.shard_n)) {
            if (in_shard++ < skip.lo) continue;
            if (u128_of(taken) >= limit) break;
            share_want += all[p];
            ++taken;
        }
        walk_prepare(state, options);
        // A mode of -1 writes the addresses, a summary mode writes that summary of the share. The
        // request is captured by reference, so the same lambda writes the shuffled share once
        // shuffle and seed are set further down.
        const auto share = [&](int mode) {
            return vozad_test::capture_output([&](out_buffer& out) {
                EXPECT_TRUE(write_share(request, skip, limit, limit != U128_MAX, mode, state,
                                        b.include, b.omit, out));
            });
        };
        const std::string share_label = label + " shard " + std::to_string(request.shard_k) + "/" +
                                        std::to_string(request.shard_n) + " skip " +
                                        std::to_string(skip.lo) + " limit " +
                                        std::to_string(limit.lo);
        ASSERT_EQ(share(-1), share_want)
            << share_label << vozad_test::first_difference(share(-1), share_want);
        // The count is what the share takes after skip and limit, not the shard's full size.
        EXPECT_EQ(share(SUMMARY_COUNT), std::to_string(taken) + options.delimiter) << share_label;

        // Every IPv6 position names the model's address there, asked for in
        // any order and in batches of any size.
        static position_list6 positions6;
        ASSERT_TRUE(build_position_list(positions6, b.include.v6, b.omit.v6, options.step));
        ASSERT_TRUE(positions6.n.over == 0 && positions6.n.low == u128_of(list6.size())) << label;
        std::vector<u128> at(list6.size());
        for (std::size_t q = 0; q < at.size(); ++q) at[q] = u128_of(q);
        // A permutation of all positions, so each is asked for exactly once and found[t] belongs
        // to position at[t], not to t.
        std::shuffle(at.begin(), at.end(), rng);
        std::vector<ipv6_addr> found(at.size());
        for (std::size_t done = 0; done < at.size();) {
            // Batches of 1 to 100, cut to what is left; at least 1, so the loop always advances.
            const std::size_t n = std::min<std::size_t>(1 + rng() % 100, at.size() - done);
            addresses_at(positions6, at.data() + done, n, found.data() + done);
            done += n;
        }
        for (std::size_t t = 0; t < at.size(); ++t)
            ASSERT_EQ(found[t], list6[static_cast<std::size_t>(at[t].lo)]) << label;
        // The same positions in 32 bits, as a list this short has them.
        std::vector<std::uint32_t> narrow(at.size());
        // Nothing is lost in the cast, as the universe has at most 65536 positions.
        for (std::size_t t = 0; t < at.size(); ++t)
            narrow[t] = static_cast<std::uint32_t>(at[t].lo);
        std::vector<ipv6_addr> found_narrow(at.size());
        for (std::size_t done = 0; done < at.size();) {
            // Fresh draws, so the batches are cut elsewhere than above and the answers must still
            // agree.
            const std::size_t n = std::min<std::size_t>(1 + rng() % 100, at.size() - done);
            addresses_at(positions6, narrow.data() + done, n, found_narrow.data() + done);
            done += n;
        }
        ASSERT_EQ(found_narrow, found) << label;
        // Released before the `continue` below, so a round that stops there leaves nothing
        // allocated.
        free_position_list(positions6);

        // The shuffled share: the described network's order over the whole
        // list, IPv4 first, where the IPv4 positions are known.
        if (!positions_known(options.step, options.exclude, b.omit.v4)) continue;
        request.shuffle = true;
        request.seed = rng();
        const model_share shuffled = shuffled_share(all, request, skip, limit);
        ASSERT_EQ(share(-1), shuffled.text)
            << share_label << " seed " << request.seed
            << vozad_test::first_difference(share(-1), shuffled.text);
        EXPECT_EQ(share(SUMMARY_COUNT), std::to_string(shuffled.taken) + options.delimiter)
            << share_label;
        // The shards of the whole shuffle hold every address once.
        std::vector<std::string> lines;
        // A copy, so that running through the shards leaves the request's own shard_k for the
        // checks after it.
        share_request whole = request;
        const u128 no_skip{}, no_limit = U128_MAX;
        for (whole.shard_k = 1; whole.shard_k <= whole.shard_n; ++whole.shard_k) {
            const std::string part = vozad_test::capture_output([&](out_buffer& out) {
                EXPECT_TRUE(write_share(whole, no_skip, no_limit, false, -1, state, b.include,
                                        b.omit, out));
            });
            for (std::size_t from = 0, to; from < part.size(); from = to + 1) {
                to = part.find(options.delimiter, from);
                // Keeps the delimiter on each piece, as the entries of `all` have it.
                lines.push_back(part.substr(from, to - from + 1));
            }
        }
        std::vector<std::string> every = all;
        // Sorting both sides leaves the order out of it: a repeated or missing address still makes
        // the lists differ.
        std::sort(lines.begin(), lines.end());
        std::sort(every.begin(), every.end());
        ASSERT_EQ(lines, every) << share_label;
        // A run cut after `cut` addresses resumes with --skip where it left.
        const auto part = [&](u128 from, u128 most) {
            return vozad_test::capture_output([&](out_buffer& out) {
                EXPECT_TRUE(write_share(request, from, most, most != U128_MAX, -1, state, b.include,
                                        b.omit, out));
            });
        };
        // Drawn over the whole list, so with several shards the cut may lie past this shard's end;
        // the first part is then the full share and the second is empty.
        const u128 cut = u128_of(rng() % (all.size() + 1));
        ASSERT_EQ(part({}, cut) + part(cut, U128_MAX), part({}, U128_MAX)) << share_label;

        // The IPv6 part alone, shuffled: its own order, over its positions.
        static target_set six, six_omit;
        run_set_free(six);
        run_set_free(six_omit);
        // Only IPv6 runs are copied and the IPv4 halves stay empty, so positions start at the
        // first IPv6 address.
        for (std::size_t i = 0; i < b.include.v6.merged; ++i)
            ASSERT_TRUE(run_set_add(six.v6, b.include.v6.runs[i].first, b.include.v6.runs[i].last));
        for (std::size_t i = 0; i < b.omit.v6.merged; ++i)
            ASSERT_TRUE(run_set_add(six_omit.v6, b.omit.v6.runs[i].first, b.omit.v6.runs[i].last));
        ASSERT_TRUE(run_set_merge(six) && run_set_merge(six_omit));
        std::vector<std::string> texts6;
        for (const ipv6_addr v : list6) texts6.push_back(text_of(v, options) + options.delimiter);
        // Same seed, skip and limit as before, but the order is built over list6.size() positions
        // instead of all.size(), so it is not the earlier order with the IPv4 entries removed.
        const std::string six_want = shuffled_share(texts6, request, skip, limit).text;
        const std::string six_got = vozad_test::capture_output([&](out_buffer& out) {
            EXPECT_TRUE(write_share(request, skip, limit, limit != U128_MAX, -1, state, six,
                                    six_omit, out));
        });
        ASSERT_EQ(six_got, six_want) << share_label << ", the IPv6 part alone"
                                     << vozad_test::first_difference(six_got, six_want);
    }
    run_set_free(b.include);
    run_set_free(b.omit);
}

}  // namespace
}  // namespace vozad
