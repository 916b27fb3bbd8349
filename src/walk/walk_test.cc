#include "walk/walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "capture.h"

namespace vozad {
namespace {

using vozad_test::capture_plain;
using vozad_test::capture_walk;

// Walk options; a pattern, when given, is parsed into table, which they point to.
walk_options options_of(addr_format format, int delimiter, std::int32_t increment,
                        const char* pattern, exclude_table& table) {
    walk_options s;
    s.format = format;
    s.delimiter = static_cast<char>(delimiter);
    s.step = static_cast<std::uint32_t>(increment);
    if (pattern != nullptr) {
        if (parse_exclusion(pattern, table) != EXCLUSION_OK) std::abort();
        s.exclude = &table;
    }
    return s;
}

TEST(WalkRange, RendersEveryFormatAcrossItsCarries) {
    const struct {
        addr_format format;
        int delimiter;
        std::int32_t increment;
        const char* pattern;
        ipv4_addr start, end;
        std::string bytes;
    } cases[] = {
        {FMT_DOT, '\n', 1, nullptr, 0x0a0000feu, 0x0a000101u,
         "10.0.0.254\n10.0.0.255\n10.0.1.0\n10.0.1.1\n"},
        {FMT_DOT, ' ', 1, nullptr, 0x00fffffeu, 0x01000000u,
         "0.255.255.254 0.255.255.255 1.0.0.0 "},
        {FMT_HEX, '\n', 1, nullptr, 0, 2, "0\n1\n2\n"},
        {FMT_HEX, ',', 1, nullptr, 0xfe, 0x101, "fe,ff,100,101,"},
        {FMT_HEX, ',', 1, nullptr, 0xfffffffeu, 0xffffffffu, "fffffffe,ffffffff,"},
        {FMT_DEC, ',', 1, nullptr, 998, 1001, "998,999,1000,1001,"},
        {FMT_DEC, ',', 1, nullptr, 9, 10, "9,10,"},
        {FMT_DEC, ',', 7, nullptr, 990, 1020, "990,997,1004,1011,1018,"},
        {FMT_DEC, ',', 1, nullptr, 0xfffffffeu, 0xffffffffu, "4294967294,4294967295,"},
        {FMT_COUNT, '\0', 1, nullptr, 258, 258, std::string("0.0.1.2\0", 8)},
        {FMT_DOT, 255, 2147483647, nullptr, 0, 0xffffffffu,
         "0.0.0.0\xff"
         "127.255.255.255\xff"
         "255.255.255.254\xff"},
        {FMT_DOT, '\n', 256, "...5", 0x0a000005u, 0x0a0003ffu, ""},
        {FMT_DEC, ',', 1, "...5", 0x0a000004u, 0x0a000006u, "167772164,167772166,"},
        {FMT_HEX, ',', 1, "...0", 0xff, 0x101, "ff,101,"},
        {FMT_DOT, '\n', 2, "..4.", 0xc0a803fdu, 0xc0a80505u,
         "192.168.3.253\n192.168.3.255\n192.168.5.1\n192.168.5.3\n192.168.5.5\n"},
        {FMT_DOT, '\n', 1, "255", 0xff000000u, 0xffffffffu, ""},
    };
    for (const auto& tc : cases) {
        exclude_table table;
        const walk_options s = options_of(tc.format, tc.delimiter, tc.increment, tc.pattern, table);
        EXPECT_EQ(capture_walk(s, tc.start, tc.end), tc.bytes) << tc.bytes;
        EXPECT_EQ(capture_plain(s, tc.start, tc.end), tc.bytes) << tc.bytes;
    }
}

// The image path: whole chunks at step 1 between partial ones, wherever the
// prefix's digits change in number, at the top of the space, with and
// without last-octet exclusions, held to the plain walk byte for byte.
TEST(WalkRange, ImagesMatchThePlainWalkWhereverTheirKeyChanges) {
    const struct {
        addr_format format;
        ipv4_addr start, end;
        const char* pattern;
    } cases[] = {
        {FMT_DOT, 0x0a0000f0u, 0x0a000410u, nullptr},  // mid-/24 to mid-/24
        {FMT_DOT, 0x0a000800u, 0x0a00ffffu, nullptr},  // third octet 8 to 255: 1, 2, 3 digits
        {FMT_DOT, 0x00000000u, 0x000103ffu, nullptr},  // 0.0.x.y: one-digit octets
        {FMT_DOT, 0xfffffd00u, 0xffffffffu, nullptr},  // the top
        {FMT_DOT, 0x0a0000f0u, 0x0a000410u, "...0,255"},
        {FMT_DOT, 0x0a0000f0u, 0x0a000410u, "...5,77,200"},
        {FMT_DOT, 0x0a000000u, 0x0a0007ffu, "..3.1"},
        {FMT_DOT, 0xfffffd00u, 0xffffffffu, "...255"},
        {FMT_HEX, 0x00000000u, 0x00001234u, nullptr},  // the chunk holding 0, then 1 to 2 digits
        {FMT_HEX, 0x000ff000u, 0x00101000u, nullptr},  // 0xfff.. to 0x100..: 3 to 4 digits
        {FMT_HEX, 0x0ffff000u, 0x10001000u, nullptr},  // 5 to 6 digits
        {FMT_HEX, 0xfffff000u, 0xffffffffu, nullptr},
        {FMT_HEX, 0x0ffff080u, 0x10000f7fu, "...0,17,255"},
        {FMT_DEC, 0u, 25000u, nullptr},                // the chunk holding 0, 1 to 2 digits
        {FMT_DEC, 99000u, 101999u, nullptr},           // 99 to 101: 2 to 3 digits
        {FMT_DEC, 999000u, 1001999u, nullptr},         // 3 to 4
        {FMT_DEC, 9999500u, 10000500u, nullptr},       // 4 to 5, mid-chunk ends
        {FMT_DEC, 4294960000u, 0xffffffffu, nullptr},  // the top: a partial last chunk
        {FMT_DEC, 999000u, 1001999u, "...0,200"},      // decimal with -e: per address
        {FMT_COUNT, 0x0a0000f0u, 0x0a000410u, nullptr},
    };
    for (const auto& tc : cases) {
        for (const int delimiter : {10, 0, 1, 2, 3, 46, 48, 97, 255}) {
            exclude_table table;
            const walk_options s = options_of(tc.format, delimiter, 1, tc.pattern, table);
            ASSERT_TRUE(capture_walk(s, tc.start, tc.end) == capture_plain(s, tc.start, tc.end))
                << "format " << tc.format << " delimiter " << delimiter << " range " << tc.start
                << ".." << tc.end << " pattern " << (tc.pattern ? tc.pattern : "(none)");
        }
    }
}

// Every delimiter byte, the sentinels' candidates included, in every
// rendering, over whole chunks and partial ones.
TEST(WalkRange, EveryDelimiterByteMatchesThePlainWalk) {
    for (int format = 0; format <= FMT_COUNT; ++format) {
        for (int delimiter = 0; delimiter < 256; ++delimiter) {
            exclude_table table;
            const walk_options s =
                options_of(static_cast<addr_format>(format), delimiter, 1, nullptr, table);
            const ipv4_addr start = 0x0a0b0c80u, end = 0x0a0b0f7fu;  // 10.11.12.128 to 10.11.15.127
            ASSERT_TRUE(capture_walk(s, start, end) == capture_plain(s, start, end))
                << "format " << format << " delimiter " << delimiter;
        }
    }
}

// The state is reused from run to run: a walk prepared with another
// delimiter, over the same chunks, must not reuse the first one's image.
TEST(WalkRange, EachPreparedWalkStartsWithoutAnImage) {
    exclude_table table;
    const walk_options lines = options_of(FMT_DOT, '\n', 1, nullptr, table);
    const walk_options commas = options_of(FMT_DOT, ',', 1, nullptr, table);
    const ipv4_addr start = 0x0a000000u, end = 0x0a0002ffu;
    const std::string first = capture_walk(lines, start, end);
    EXPECT_TRUE(capture_walk(commas, start, end) == capture_plain(commas, start, end));
    EXPECT_TRUE(capture_walk(lines, start, end) == first);
}

// Which path each kind of walk takes, by the images it builds and the whole
// chunks it copies: a slip that turns the image path off, or sends -e or a
// step through it, shows here and nowhere else.
TEST(WalkRange, WholeChunksComeFromImages) {
    const ipv4_addr slash_16 = 0x0a0b0000u, slash_16_end = 0x0a0bffffu;
    const struct {
        addr_format format;
        std::int32_t step;
        const char* pattern;
        ipv4_addr start, end;
        std::uint64_t images, chunks;
    } cases[] = {
        // Third octets 0-9, 10-99, 100-199, 200-255: one image each.
        {FMT_DOT, 1, nullptr, slash_16, slash_16_end, 4, 256},
        {FMT_COUNT, 1, nullptr, slash_16, slash_16_end, 4, 256},
        // Prefixes a0b00 to a0bff share all but their last two digits.
        {FMT_HEX, 1, nullptr, slash_16, slash_16_end, 1, 256},
        // 168493 to 168558 thousands (the ends partial): 168[4]93-99, 168[5]00-58.
        {FMT_DEC, 1, nullptr, slash_16, slash_16_end, 2, 64},
        // Last-octet exclusions keep the image path with a masked layout.
        {FMT_DOT, 1, "...5", slash_16, slash_16_end, 4, 256},
        {FMT_HEX, 1, "...5,7", slash_16, slash_16_end, 1, 256},
        // A third-octet exclusion skips its /24 before any image.
        {FMT_DOT, 1, "..4.", slash_16, slash_16_end, 4, 255},
        // Decimal chunks are no /24s: with -e every address goes one by one.
        {FMT_DEC, 1, "...5", slash_16, slash_16_end, 0, 0},
        // A step never copies a chunk.
        {FMT_DOT, 2, nullptr, slash_16, slash_16_end, 0, 0},
        {FMT_HEX, 3, nullptr, slash_16, slash_16_end, 0, 0},
        // Partial chunks at both ends; the chunk holding 0 has no prefix.
        {FMT_DOT, 1, nullptr, 0x0a0b0001u, 0x0a0b02feu, 1, 1},
        {FMT_HEX, 1, nullptr, 0, 0x2ff, 1, 2},
        {FMT_DEC, 1, nullptr, 0, 2999, 1, 2},
    };
    for (const auto& tc : cases) {
        exclude_table table;
        const walk_options s = options_of(tc.format, '\n', tc.step, tc.pattern, table);
        walk_counters seen;
        const std::string fast = capture_walk(s, tc.start, tc.end, blend_pass(), &seen);
        const std::string label = std::string("format ") + std::to_string(tc.format) + " step " +
                                  std::to_string(tc.step) + " pattern " +
                                  (tc.pattern ? tc.pattern : "(none)");
        EXPECT_EQ(seen.images_built, tc.images) << label;
        EXPECT_EQ(seen.chunks_copied, tc.chunks) << label;
        EXPECT_TRUE(fast == capture_plain(s, tc.start, tc.end)) << label;
    }
}

// Long parts of chunks, as runs between excludes leave them, come from the
// image too, unmasked; short ones and masked ones go address by address.
TEST(WalkRange, LongPartsOfChunksComeFromImages) {
    const struct {
        addr_format format;
        const char* pattern;
        ipv4_addr start, end;
        std::uint64_t chunks, parts;
    } cases[] = {
        {FMT_DOT, nullptr, 0x0a0b0005u, 0x0a0b02fau, 1, 2},  // 251 + 256 + 251
        {FMT_DOT, nullptr, 0x0a0b00f1u, 0x0a0b0110u, 0, 1},  // 15, then 17
        {FMT_DOT, nullptr, 0x0a0b0010u, 0x0a0b0020u, 0, 1},  // 17 inside one chunk
        {FMT_DOT, nullptr, 0x0a0b0010u, 0x0a0b001eu, 0, 0},  // 15
        {FMT_DOT, "...5", 0x0a0b0005u, 0x0a0b02fau, 1, 0},   // masked: whole chunks only
        {FMT_HEX, nullptr, 0x0a0b0005u, 0x0a0b02fau, 1, 2},
        {FMT_DEC, nullptr, 1000100u, 1002950u, 1, 2},  // 900 + 1000 + 951
    };
    for (const auto& tc : cases) {
        for (const int delimiter : {10, 0, 1, 2}) {
            exclude_table table;
            const walk_options s = options_of(tc.format, delimiter, 1, tc.pattern, table);
            walk_counters seen;
            const std::string fast = capture_walk(s, tc.start, tc.end, blend_pass(), &seen);
            EXPECT_EQ(seen.chunks_copied, tc.chunks) << tc.start;
            EXPECT_EQ(seen.parts_copied, tc.parts) << tc.start;
            EXPECT_TRUE(fast == capture_plain(s, tc.start, tc.end)) << tc.start;
        }
    }
}

// One prepared state serves many ranges in a row, as a list of runs is
// walked: the image carries over where the key allows, and the bytes are
// those of the ranges walked one by one; each walk says where it stopped.
TEST(WalkRange, OneStateWalksManyRanges) {
    const struct {
        ipv4_addr start, end;
    } ranges[] = {{0x0a000000u, 0x0a0002ffu},
                  {0x0a000400u, 0x0a0004ffu},
                  {0x0a000510u, 0x0a000520u},
                  {0x0a000a00u, 0x0a000bffu},
                  {0xffffff00u, 0xffffffffu}};
    for (const char* pattern : {static_cast<const char*>(nullptr), "...5", "..4."}) {
        for (const std::int32_t step : {1, 3}) {
            exclude_table table;
            const walk_options s = options_of(FMT_DOT, '\n', step, pattern, table);
            static walk_state state;
            walk_prepare(state, s);
            std::string expected;
            std::uint64_t last_stop = 0;
            const std::string fast = vozad_test::capture_output([&](out_buffer& out) {
                for (const auto& r : ranges) {
                    last_stop = walk_range(state, r.start, r.end, out);
                    EXPECT_GT(last_stop, std::uint64_t{r.end});
                    EXPECT_LE(last_stop,
                              std::uint64_t{r.end} + static_cast<std::uint32_t>(step) + 0xffffff);
                }
            });
            for (const auto& r : ranges) expected += capture_plain(s, r.start, r.end);
            EXPECT_TRUE(fast == expected) << (pattern ? pattern : "(none)") << " step " << step;
            if (step == 1 && pattern == nullptr) {
                // 10.0.0-2, 10.0.4, 10.0.10-11 share images by key; the top has its own.
                EXPECT_EQ(state.counters.chunks_copied, 7u);
                EXPECT_EQ(state.counters.images_built, 3u);
            }
            if (step == 3 && pattern == nullptr) {
                EXPECT_EQ(last_stop, 0x100000001u + 1);
            }
        }
    }
}

// Values 256 to 999 are stored but never match: a slip that stores 256 as
// the next group's 0, or reads the lookup past 255, drops x.0 addresses.
TEST(WalkRange, ValuesAbove255NeverMatch) {
    // Each pattern, and what it means once its values above 255 are gone.
    const struct {
        const char* pattern;
        const char* meaning;
    } cases[] = {
        {"256", nullptr},    {"...256", nullptr}, {"1.256", "1"},      {"..256", nullptr},
        {"999", nullptr},    {"..999", nullptr},  {"...999", nullptr}, {"256.256.256.256", nullptr},
        {"..1,256.", "..1."}};
    // Addresses whose next octet is 0 after each position: 0.255.255.x to
    // 1.0.2.x crosses a /8, a /16 and /24s; 1.0.255.250 to 1.1.0.5 a /16.
    const ipv4_addr ranges[][2] = {{0x00fffff0u, 0x01000210u}, {0x0100fffau, 0x01010005u}};
    for (const auto& [start, end] : ranges)
        for (const auto& tc : cases) {
            for (int format = 0; format <= FMT_COUNT; ++format) {
                for (const std::int32_t step : {1, 3}) {
                    const auto f = static_cast<addr_format>(format);
                    exclude_table meant;
                    const std::string expected =
                        capture_plain(options_of(f, '\n', step, tc.meaning, meant), start, end);
                    exclude_table table;
                    const walk_options with = options_of(f, '\n', step, tc.pattern, table);
                    EXPECT_TRUE(capture_walk(with, start, end) == expected)
                        << tc.pattern << " format " << format << " step " << step;
                    EXPECT_TRUE(capture_plain(with, start, end) == expected)
                        << tc.pattern << " format " << format << " step " << step;
                }
            }
        }
}

// A number below n.
std::uint32_t pick(std::mt19937& rng, std::uint32_t n) {
    return static_cast<std::uint32_t>(rng() % n);
}

// A pattern likely to hit the range: values taken from the start's own octets,
// mixed with random ones and ones that never match.
std::string random_pattern(std::mt19937& rng, ipv4_addr near) {
    std::string p;
    const int groups = static_cast<int>(rng() % 5);
    for (int g = 0; g < groups; ++g) {
        if (g) p += '.';
        const int values = static_cast<int>(rng() % 4);
        for (int v = 0; v < values; ++v) {
            if (v) p += rng() % 2 ? "," : " ";
            const std::uint32_t own = (near >> (24 - 8 * g)) & 0xff;
            const std::uint32_t choices[] = {own, own + 1, pick(rng, 256), 256 + pick(rng, 744)};
            p += std::to_string(choices[pick(rng, 4)] % 1000);
        }
    }
    return p;
}

// Random ranges, steps, delimiters and patterns with every vector pass this
// CPU runs (the narrower ones with a third of the cases): a CPU without the
// widest takes another.
TEST(WalkRange, MatchesThePlainWalkOnRandomRanges) {
    for (const blend_choice& pass : blend_passes()) {
        std::mt19937 rng(20261222);
        const int cases =
            pass.pass == blend_pass() ? VOZAD_PROPERTY_CASES : VOZAD_PROPERTY_CASES / 3;
        const int delimiters[] = {0, 10, 44, 255};
        const std::int32_t steps[] = {1, 2, 3, 255, 256, 65537, 2147483647};
        const std::uint64_t max_visits = 200000;
        // VOZAD_PROPERTY_CASES (600 unless configured lower for a slow machine).
        for (int n = 0; n < cases; ++n) {
            // Every rendering, and an unnamed word's FMT_COUNT.
            const auto format = static_cast<addr_format>(rng() % (FMT_COUNT + 1));
            const int delimiter = delimiters[rng() % 4];
            const std::int32_t step = steps[rng() % 7];
            const auto ustep = static_cast<std::uint32_t>(step);
            const std::uint64_t visits = 1 + rng() % (rng() % 2 ? 300 : max_visits);
            const std::uint64_t span =
                std::min<std::uint64_t>((visits - 1) * ustep + pick(rng, ustep), 0xffffffffu);
            std::uint64_t start;
            switch (rng() % 4) {
                case 0:
                    start = 0xffffffffu - span;
                    break;  // ends at the top
                case 1:
                    start = (rng() & 0xffffff00u) + rng() % 256;
                    break;  // mid-/24
                case 2:
                    start = (rng() & 0xffff0000u) + 0x80ff;
                    break;  // mid-/16, at a /24's end
                default:
                    start = rng();
                    break;
            }
            start = std::min<std::uint64_t>(start, 0xffffffffu - span);
            const auto first = static_cast<ipv4_addr>(start);
            const auto last = static_cast<ipv4_addr>(start + span);
            const std::string pattern = random_pattern(rng, first);
            const bool exclude = rng() % 2 == 0;
            exclude_table table;
            const walk_options s =
                options_of(format, delimiter, step, exclude ? pattern.c_str() : nullptr, table);
            const std::string fast = capture_walk(s, first, last, pass.pass);
            const std::string plain = capture_plain(s, first, last);
            ASSERT_TRUE(fast == plain)
                << "pass " << pass.name << " format " << format << " delimiter " << delimiter
                << " step " << step << " range " << first << ".." << last << " pattern '"
                << (exclude ? pattern : "(none)") << "' sizes " << fast.size() << " vs "
                << plain.size();
        }
    }
}

}  // namespace
}  // namespace vozad
