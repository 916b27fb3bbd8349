#include "summary/summary.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "capture.h"
#include "set_model.h"

namespace vozad {
namespace {

std::string summarised(summary_mode mode, const vozad_test::model_case& c, const run_set& include,
                       const run_set& omit) {
    return vozad_test::capture_output(
        [&](out_buffer& out) { write_summary(mode, c.options, include, omit, out); });
}

// --count, --ranges and --cidrs describe exactly what the model's walk
// writes, whatever the targets, -e, step, rendering and delimiter.
TEST(WriteSummary, MatchesTheBruteForceModel) {
    std::mt19937 rng(20261225);
    static vozad_test::model_case c;
    static run_set include, omit;
    for (int n = 0; n < VOZAD_PROPERTY_CASES; ++n) {  // fewer on a slow machine
        random_model_case(rng, c);
        model_sets(rng, c, include, omit);
        const std::vector<std::uint32_t> list = model_list(c);
        const struct {
            summary_mode mode;
            std::string want;
        } modes[] = {{SUMMARY_COUNT, model_count(c, list)},
                     {SUMMARY_RANGES, model_ranges(c, list)},
                     {SUMMARY_CIDRS, model_cidrs(c, list)}};
        for (const auto& m : modes) {
            const std::string got = summarised(m.mode, c, include, omit);
            ASSERT_TRUE(got == m.want) << "summary " << m.mode << " " << describe(c) << "\n"
                                       << vozad_test::first_difference(got, m.want);
        }
    }
}

// The ends of the space and its whole: counts past 32 bits' reach of a
// run's length, blocks of /0 and /32, ranges that end at 255.255.255.255.
TEST(WriteSummary, TheWholeSpaceAndItsEnds) {
    const struct {
        addr_run include;
        summary_mode mode;
        addr_format format;
        const char* bytes;
    } cases[] = {
        {{0, 0xffffffffu}, SUMMARY_COUNT, FMT_DOT, "4294967296\n"},
        {{0, 0xffffffffu}, SUMMARY_CIDRS, FMT_DOT, "0.0.0.0/0\n"},
        {{0, 0xffffffffu}, SUMMARY_RANGES, FMT_DOT, "0.0.0.0-255.255.255.255\n"},
        {{0, 0xffffffffu}, SUMMARY_RANGES, FMT_DEC, "0-4294967295\n"},
        {{0xfffffffeu, 0xffffffffu}, SUMMARY_CIDRS, FMT_HEX, "fffffffe/31\n"},
        {{1, 0xfffffffeu}, SUMMARY_COUNT, FMT_DOT, "4294967294\n"},
        {{5, 5}, SUMMARY_CIDRS, FMT_DOT, "0.0.0.5/32\n"},
        {{1, 6}, SUMMARY_CIDRS, FMT_DEC, "1/32\n2/31\n4/31\n6/32\n"},
    };
    static run_set include, omit;
    for (const auto& tc : cases) {
        run_set_free(include);
        ASSERT_TRUE(run_set_add(include, tc.include.first, tc.include.last));
        ASSERT_TRUE(run_set_merge(include) && run_set_merge(omit));
        walk_options options;
        options.format = tc.format;
        EXPECT_EQ(vozad_test::capture_output([&](out_buffer& out) {
                      write_summary(tc.mode, options, include, omit, out);
                  }),
                  tc.bytes);
    }
}

}  // namespace
}  // namespace vozad
