/*
 * Checks the pattern parser, the slot scan and the flag lookup against each other and against
 * fixed expectations. Parser cases compare the whole table as text, or only the status where a
 * limit is crossed. Skip cases check both the answer and where the address ends up, since a walk
 * depends on the jump as much as on the match. The last test takes the slot scan as the reference
 * for the fast form.
 */
#include "exclude/exclusion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vozad {
namespace {

// The values of each group, in slot order, as "g0|g1|g2|g3".
std::string groups_of(const exclude_table& t) {
    std::string s;
    for (int g = 0; g < EXCLUDE_GROUPS; ++g) {
        if (g) s += '|';
        // Stopping at the first empty slot loses nothing, because the parser fills each group from
        // slot 0 without gaps.
        for (int j = 0; j < EXCLUDE_SLOTS && t.slot[g][j] != EXCLUDE_EMPTY; ++j) {
            if (j) s += ',';
            s += std::to_string(t.slot[g][j]);
        }
    }
    return s;
}

TEST(ParseExclusion, FillsGroupsInPatternOrder) {
    const struct {
        const char* pattern;
        const char* groups;
    } cases[] = {
        {"", "|||"},
        {"...", "|||"},
        {".....", "|||"},
        {"..4.", "||4|"},
        {"10.1", "10|1||"},
        {"1,2", "1,2|||"},
        {"1 2", "1,2|||"},
        {"1-2x3", "1,2,3|||"},
        {"004", "4|||"},
        {"300", "300|||"},
        {"999", "999|||"},
        {"1.2.3.4.", "1|2|3|4"},
        {"...5,77,200", "|||5,77,200"},
        {",,1,,.", "1|||"},
        {"0", "0|||"},
    };
    // One table serves every case, so values left by an earlier pattern would show up in a later
    // comparison.
    exclude_table t;
    for (const auto& tc : cases) {
        ASSERT_EQ(parse_exclusion(tc.pattern, t), EXCLUSION_OK) << tc.pattern;
        EXPECT_EQ(groups_of(t), tc.groups) << tc.pattern;
    }
}

// The second pattern lists nothing for the first two groups, so a leftover 1,2,3 or 4 would appear
// in the text.
TEST(ParseExclusion, StartsOverEachTime) {
    exclude_table t;
    ASSERT_EQ(parse_exclusion("1,2,3.4", t), EXCLUSION_OK);
    ASSERT_EQ(parse_exclusion("..2.", t), EXCLUSION_OK);
    EXPECT_EQ(groups_of(t), "||2|");
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST(ParseExclusion, RefusesThePatternsBeyondTheTable) {
    // Exactly fills one group: the trailing comma ends the 256th value, and any digit appended
    // after it starts the 257th.
    const std::string many = repeat("1,", 256);
    const struct {
        std::string pattern;
        exclusion_status status;
    } cases[] = {
        {"1000", EXCLUSION_LONG_VALUE},
        {"0255", EXCLUSION_LONG_VALUE},
        {"..1,12345", EXCLUSION_LONG_VALUE},
        {many, EXCLUSION_OK},
        {many + "7", EXCLUSION_TOO_MANY_VALUES},
        {"..." + many + "1000",
         EXCLUSION_TOO_MANY_VALUES},  // the 257th value comes before its 4th digit
        {repeat("1,", 5000), EXCLUSION_TOO_MANY_VALUES},
        {"1.2.3.4.5", EXCLUSION_FIFTH_GROUP},
        {"....5555", EXCLUSION_FIFTH_GROUP},  // the fifth group's value comes before its 4th digit
        {"1000.2.3.4.5", EXCLUSION_LONG_VALUE},
        {".........9", EXCLUSION_FIFTH_GROUP},
        {repeat(".", 10000), EXCLUSION_OK},
    };
    exclude_table t;
    for (const auto& tc : cases)
        EXPECT_EQ(parse_exclusion(tc.pattern.c_str(), t), tc.status) << tc.pattern.substr(0, 40);
}

// For an address that is not excluded, moved_to repeats address: a miss must leave it untouched.
struct skip_case {
    const char* pattern;
    ipv4_addr address;
    bool excluded;
    ipv4_addr moved_to;
};

const skip_case skip_cases[] = {
    {"..4.", 0xc0a80464u, true, 0xc0a804ffu},  // 192.168.4.100 -> 192.168.4.255
    {"..4.", 0xc0a80364u, false, 0xc0a80364u},
    {"10", 0x0a123456u, true, 0x0affffffu},
    {"10.1", 0x0b010203u, true, 0x0b01ffffu},  // the second group alone matches
    {"10.1", 0x0a010203u, true, 0x0affffffu},  // group 0 is looked at first
    {"...5", 0x0a000005u, true, 0x0a000005u},  // the last octet does not move
    {"...5", 0x0a000006u, false, 0x0a000006u},
    {"300", 0x0a000000u, false, 0x0a000000u},  // stored but never matching
    {"", 0u, false, 0u},
    {"255", 0xff000000u, true, 0xffffffffu},
    {"0.0.0.0", 0u, true, 0x00ffffffu},
    {".2.2.2", 0x02020202u, true, 0x0202ffffu},
};

TEST(ExclusionSkip, MatchesAndJumps) {
    exclude_table t;
    for (const skip_case& tc : skip_cases) {
        ASSERT_EQ(parse_exclusion(tc.pattern, t), EXCLUSION_OK);
        // The skip writes through its reference, so it works on a copy and the row keeps the
        // original address.
        ipv4_addr a = tc.address;
        EXPECT_EQ(exclusion_skip(a, t), tc.excluded) << tc.pattern << " " << tc.address;
        EXPECT_EQ(a, tc.moved_to) << tc.pattern << " " << tc.address;
    }
}

TEST(ExclusionSkipFast, AgreesWithTheSlotScan) {
    exclude_table t;
    exclude_lookup lookup;
    const char* patterns[] = {"..4.",    "10.1",   "...5,77,200", "1,2,3.4,5.6.7,8",
                              "0.0.0.0", "999.255"};
    const ipv4_addr probes[] = {0,           0x01020304u, 0x0a010203u, 0x0b01ff05u, 0x00000005u,
                                0x0000044du, 0x04050607u, 0xffffffffu, 0x03060708u, 0x00ff00c8u};
    for (const char* pattern : patterns) {
        ASSERT_EQ(parse_exclusion(pattern, t), EXCLUSION_OK);
        build_exclude_lookup(t, lookup);
        for (ipv4_addr probe : probes) {
            ipv4_addr slow = probe;
            ipv4_addr fast = probe;
            // Each form moves its own copy, so the jumps can be compared after the answers.
            EXPECT_EQ(exclusion_skip(slow, t), exclusion_skip_fast(fast, lookup)) << pattern;
            EXPECT_EQ(slow, fast) << pattern << " " << probe;
        }
    }
}

}  // namespace
}  // namespace vozad
