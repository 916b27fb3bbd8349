#include "walk/set_walk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "capture.h"
#include "set_model.h"

namespace vozad {
namespace {

std::string walked(const vozad_test::model_case& c, const run_set& include, const run_set& omit) {
    static walk_state state;
    walk_prepare(state, c.options);
    return vozad_test::capture_output(
        [&](out_buffer& out) { walk_set(state, include, omit, out); });
}

// Random targets, excludes, -e, steps, renderings and delimiters, added in
// random order: the walk writes what the address-by-address model writes.
TEST(WalkSet, MatchesTheBruteForceModel) {
    std::mt19937 rng(20261224);
    static vozad_test::model_case c;
    static run_set include, omit;
    // Two thirds of the walk's property cases: fewer on a slow machine.
    for (int n = 0; n < VOZAD_PROPERTY_CASES * 2 / 3; ++n) {
        random_model_case(rng, c);
        model_sets(rng, c, include, omit);
        const std::string expected = model_bytes(c, model_list(c));
        const std::string got = walked(c, include, omit);
        ASSERT_TRUE(got == expected) << describe(c) << "\n"
                                     << vozad_test::first_difference(got, expected);
    }
}

// Where an excluded run and -e both match an address, the further jump
// holds, and the walk steps on from there.
TEST(WalkSet, TheFurtherJumpHolds) {
    static vozad_test::model_case c;
    c.base = 0x0a000000u;
    c.options = walk_options{};
    c.pattern = "..1.";
    ASSERT_EQ(parse_exclusion(c.pattern.c_str(), c.table), EXCLUSION_OK);
    c.options.exclude = &c.table;
    const struct {
        std::uint32_t step;
        addr_run include, omit;
        const char* list;
    } cases[] = {
        // 10.0.0.254 written; 10.0.1.1 is in the excluded run to 10.0.1.4 and in
        // -e's 10.0.1.0/24, which ends further: on from 10.0.1.255 + 3.
        {3,
         {0x0a0000feu, 0x0a000205u},
         {0x0a000101u, 0x0a000104u},
         "10.0.0.254\n10.0.2.2\n10.0.2.5\n"},
        // The excluded run ends inside -e's block and a step from its end
        // passes the block's (10.0.1.250 < 10.0.1.255 < 10.0.1.250 + 7): a
        // walk without the further jump would write 10.0.2.1.
        {7,
         {0x0a0000feu, 0x0a000214u},
         {0x0a000101u, 0x0a0001fau},
         "10.0.0.254\n10.0.2.6\n10.0.2.13\n10.0.2.20\n"},
        // The excluded run ends further than -e's block: on from its end.
        {3,
         {0x0a0000feu, 0x0a000305u},
         {0x0a000101u, 0x0a000280u},
         "10.0.0.254\n10.0.2.131\n"
         "10.0.2.134\n"},
    };
    static run_set include, omit;
    for (const auto& tc : cases) {
        run_set_free(include);
        run_set_free(omit);
        ASSERT_TRUE(run_set_add(include, tc.include.first, tc.include.last));
        ASSERT_TRUE(run_set_add(omit, tc.omit.first, tc.omit.last));
        ASSERT_TRUE(run_set_merge(include) && run_set_merge(omit));
        c.options.step = tc.step;
        c.includes = {tc.include};
        c.omits = {tc.omit};
        std::string got = walked(c, include, omit);
        EXPECT_EQ(got.substr(0, std::string(tc.list).size()), tc.list);
        EXPECT_EQ(got, model_bytes(c, model_list(c)));
    }
}

}  // namespace
}  // namespace vozad
