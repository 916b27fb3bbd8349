#include "walk/walk6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "set_model.h"

namespace vozad {
namespace {

// The head kept across a chunk, the decimal digits stepped on, the
// fixed-size copies and the block images, held to one whole rendering per
// address where the text changes shape: a zero last group, the mapped
// block's edges, chunk edges, the longest head, the bottom and top of the
// space, a decimal digit more.
TEST(WalkSet6, WritesWhatEachAddressRendersAlone) {
    const ipv6_addr mapped{0, 0x0000ffff00000000u};
    const ipv6_addr points[] = {
        {},
        u128_of(0x12345),
        u128_of(0xfff0),
        mapped - u128_of(0x20),
        mapped + u128_of(0xfffffff0u),
        {0x20010db800000000u, 0xfffffff0u},
        {0x20010db800000001u, 0},
        {0, 0x0001000000000000u - 0x10},
        {0x123456789abcdef0u, 0x123456789abc0000u},  // the longest head
        U128_MAX - u128_of(0x40),
        // Decimal text one digit longer from 10^20 on (the run ending on a
        // 99) and from 10^38 on, and its hundreds' images from 10^4 on.
        {0x5u, 0x6bc75e2d630fffdfu},
        {0x4b3b4ca85a86c47au, 0x098a223fffff8ad0u},
        u128_of(10000 - 70),
    };
    const text_style styles[] = {
        {FMT_DOT, false, false}, {FMT_DOT, true, false}, {FMT_HEX, false, false},
        {FMT_DEC, false, false}, {FMT_DOT, false, true},
    };
    for (const ipv6_addr& start : points) {
        // A delimiter that moves the block images' sentinels, now and then.
        const char delimiter = &start - points < 5 ? ',' : '\x01';
        for (const text_style& style : styles) {
            for (const std::uint32_t step : {1u, 3u, 0x10001u}) {
                walk_options options;
                options.format = style.format;
                options.expanded = style.expanded;
                options.reverse = style.reverse;
                options.step = step;
                options.delimiter = delimiter;
                // Past a whole chunk, where the table of groups and the
                // block images take over.
                const std::uint64_t span = step == 1 ? 0x11000 : 0x40;
                const ipv6_addr end = U128_MAX - start < u128_of(span) ? U128_MAX : start + span;
                run_set6 include, omit;
                ASSERT_TRUE(run_set_add(include, start, end) && run_set_merge(include));
                const std::string got = vozad_test::capture_output(
                    [&](out_buffer& out) { walk_set6(options, include, omit, out); });
                std::string want;
                for (ipv6_addr v = start;; v = v + step) {
                    char buf[ADDR_TEXT_MAX];
                    want += std::string(buf, render_address(buf, v, style)) + delimiter;
                    if (end - v < u128_of(step)) break;
                }
                ASSERT_EQ(got, want) << "format " << style.format << " step " << step;
                run_set_free(include);
            }
        }
    }
}

// The scattered writer, with and without its table and its heads, held to one whole
// rendering per address in every style: random addresses near the points
// where the text changes shape, /112s that share a head's slot (so that a
// slot is refilled), in batches of any size.
TEST(WalkSet6, ScatteredAddressesRenderAsAlone) {
    std::mt19937_64 rng(28);
    const ipv6_addr mapped{0, 0x0000ffff00000000u};
    const ipv6_addr near[] = {{},
                              mapped,
                              {0x20010db800000000u, 0},
                              {0, 0x0001000000000000u},
                              U128_MAX - u128_of(0xffffff)};
    // First an address of ::/112, whose top, 0, is nearest an empty slot's.
    std::vector<ipv6_addr> addresses = {u128_of(0x1234)};
    for (int i = 0; i < 20000; ++i) {
        const ipv6_addr base = near[rng() % 5];
        // Within a /104 of it, or a /112 1024 or 8192 of them away: the
        // same slot among 1024 or 8192.
        ipv6_addr v = base + u128_of(rng() % 0x1000000);
        if (rng() % 4 == 0) v = v + 0x4000000ull * (rng() % 3);
        if (rng() % 4 == 0) v = v + 0x20000000ull * (rng() % 3);
        if (rng() % 8 == 0) v = v & ~u128_of(0xffff);  // a zero last group
        if (rng() % 16 == 0) v = {rng(), rng()};
        addresses.push_back(v);
    }
    // Positions of a block from its base (none carries out of the low half),
    // zero last groups among them.
    // Bases with a long text before the last two groups and short ones,
    // one after the other that differ in either half of their top 96 bits,
    // whose zero seventh groups the "::" takes in, are a "0", or make a
    // "::" of their own, and one whose positions carry past the low 32 bits.
    const ipv6_addr at_bases[] = {{},
                                  mapped,
                                  {0x20010db800000000u, 0},
                                  {0x20010db800000000u, 0x100000000u},
                                  {0x20010db800010000u, 0x100000000u},
                                  {0x0001000200030004u, 0x0005000000000000u},
                                  {0x20010db800000000u, 0xfffff00000000000u},
                                  {0x20010db800000000u, 0xff800000u}};
    std::vector<std::uint32_t> positions;
    for (int i = 0; i < 3000; ++i) {
        auto q = static_cast<std::uint32_t>(rng() % 0x1000000);
        if (rng() % 8 == 0) q &= ~0xffffu;
        positions.push_back(q);
    }
    const text_style styles[] = {
        {FMT_DOT, false, false}, {FMT_DOT, true, false}, {FMT_HEX, false, false},
        {FMT_DEC, false, false}, {FMT_DOT, false, true},
    };
    // The delimiter too: a last group's text is computed with it.
    const std::pair<std::uint64_t, char> sizes[] = {{10, '\n'},
                                                    {std::uint64_t{1} << 20, '\n'},
                                                    {std::uint64_t{1} << 20, '\0'},
                                                    {std::uint64_t{1} << 20, '\xff'}};
    for (const text_style& style : styles) {
        for (const auto& [expected, delimiter] : sizes) {
            // Heads in place, more of them (for a list of 5000 /112s, met
            // often enough), and none.
            for (const std::uint64_t tops :
                 {std::uint64_t{1}, std::uint64_t{5000}, std::uint64_t{1} << 20}) {
                walk_options options;
                options.format = style.format;
                options.expanded = style.expanded;
                options.reverse = style.reverse;
                options.delimiter = delimiter;
                scattered_start6(options, expected, tops);
                std::string want;
                for (const ipv6_addr v : addresses) {
                    char buf[ADDR_TEXT_MAX];
                    want += std::string(buf, render_address(buf, v, style)) + delimiter;
                }
                // Every other batch with where each text ends: each span
                // between two ends is its address's text.
                std::vector<std::size_t> text_ends;
                const std::string got = vozad_test::capture_output([&](out_buffer& out) {
                    std::uint16_t ends[64];
                    std::size_t written = 0;
                    for (std::size_t done = 0; done < addresses.size();) {
                        const std::size_t n =
                            std::min<std::size_t>(1 + rng() % 64, addresses.size() - done);
                        char* p = out_reserve(out);
                        const bool record = rng() % 2 == 0;
                        char* const end = record
                                              ? scattered_put6(p, addresses.data() + done, n, ends)
                                              : scattered_put6(p, addresses.data() + done, n);
                        for (std::size_t k = 0; k < n; ++k)
                            text_ends.push_back(record ? written + ends[k] : SIZE_MAX);
                        written += static_cast<std::size_t>(end - p);
                        out_commit(out, end);
                        done += n;
                    }
                });
                std::size_t begin = 0;
                for (std::size_t k = 0; k < addresses.size(); ++k) {
                    char buf[ADDR_TEXT_MAX];
                    const std::string alone =
                        std::string(buf, render_address(buf, addresses[k], style)) + delimiter;
                    if (text_ends[k] != SIZE_MAX) {
                        ASSERT_EQ(got.substr(begin, text_ends[k] - begin), alone) << k;
                    }
                    begin += alone.size();
                }
                ASSERT_EQ(got, want)
                    << "format " << style.format << " expanded " << style.expanded << " reverse "
                    << style.reverse << " expecting " << expected << " delimiter " << int{delimiter}
                    << " tops " << tops << vozad_test::first_difference(got, want);
                // A block's addresses by position from its base: the same
                // bytes as the addresses themselves.
                for (const ipv6_addr& base : at_bases) {
                    scattered_start6(options, expected, tops);
                    std::string block_want;
                    for (const std::uint32_t q : positions) {
                        char buf[ADDR_TEXT_MAX];
                        block_want += std::string(buf, render_address(buf, base + q, style));
                        block_want += delimiter;
                    }
                    const std::string block_got = vozad_test::capture_output([&](out_buffer& out) {
                        for (std::size_t done = 0; done < positions.size();) {
                            const std::size_t n = std::min(
                                static_cast<std::size_t>(1 + rng() % 200), positions.size() - done);
                            char* p = out_reserve(out);
                            out_commit(out, scattered_put6(p, base, positions.data() + done, n));
                            done += n;
                        }
                    });
                    ASSERT_EQ(block_got, block_want)
                        << "format " << style.format << " expanded " << style.expanded
                        << " reverse " << style.reverse << " expecting " << expected << " tops "
                        << tops << " base " << base.hi << ":" << base.lo
                        << vozad_test::first_difference(block_got, block_want);
                }
            }
        }
    }
}

// A base's addresses written again with another delimiter take it: what is
// kept of the text before their last two groups is not the old one's.
TEST(WalkSet6, ABaseWrittenAgainTakesTheNewDelimiter) {
    const ipv6_addr base{0x20010db800000000u, 0};
    std::vector<std::uint32_t> positions;
    for (std::uint32_t q = 0; q < 64; ++q) positions.push_back(q * 0x10101u + 0x10001u);
    for (const char delimiter : {'\n', ',', '\n'}) {
        walk_options options;
        options.delimiter = delimiter;
        scattered_start6(options, std::uint64_t{1} << 20, 1);
        std::string want;
        for (const std::uint32_t q : positions) {
            char buf[ADDR_TEXT_MAX];
            want += std::string(buf, render_address(buf, base + q, style_of(options))) + delimiter;
        }
        const std::string got = vozad_test::capture_output([&](out_buffer& out) {
            char* p = out_reserve(out);
            out_commit(out, scattered_put6(p, base, positions.data(), positions.size()));
        });
        EXPECT_EQ(got, want) << int{delimiter};
    }
}

}  // namespace
}  // namespace vozad
