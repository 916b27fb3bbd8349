#include "addr/cidr.h"

#include <gtest/gtest.h>

namespace vozad {
namespace {

TEST(SplitBlock, SplitsLikeStrtokOnSlash) {
    const struct {
        const char* operand;
        const char* base;
        const char* prefix;
    } cases[] = {
        {"10.0.0.0/8", "10.0.0.0", "8"},
        {"10.0.0.0//8", "10.0.0.0", "8"},
        {"/10.0.0.0/8", "10.0.0.0", "8"},
        {"10.0.0.0/8/16", "10.0.0.0", "8"},
        {"10.0.0.0", "10.0.0.0", ""},
        {"10.0.0.0/", "10.0.0.0", ""},
        {"10.0.0.0///", "10.0.0.0", ""},
        {"///", "", ""},
        {"", "", ""},
        {"a/b/", "a", "b"},
    };
    for (const auto& tc : cases) {
        const block_parts parts = split_block(tc.operand);
        EXPECT_EQ(parts.base, tc.base) << tc.operand;
        EXPECT_EQ(parts.prefix, tc.prefix) << tc.operand;
    }
}

TEST(CidrBlockEnd, ReturnsTheLastAddressOfTheBlock) {
    const struct {
        ipv4_addr base;
        int prefix;
        ipv4_addr end;
    } cases[] = {
        {0xc0a80100u, 24, 0xc0a801ffu},
        {0x0a010203u, 32, 0x0a010203u},
        {0, 0, 0xffffffffu},
        {0x0a000000u, 8, 0x0affffffu},
        {0x80000000u, 1, 0xffffffffu},
        {0xfffffffeu, 31, 0xffffffffu},
    };
    for (const auto& tc : cases) EXPECT_EQ(cidr_block_end(tc.base, tc.prefix), tc.end) << tc.prefix;
}

TEST(CidrBlockEndDeathTest, RefusesBadPrefixesAndBases) {
    const struct {
        ipv4_addr base;
        int prefix;
        const char* message;
    } cases[] = {
        {0x0a000000u, 33, "^CIDR offsets are between 0 and 32\n$"},
        {0x0a000000u, -1, "^CIDR offsets are between 0 and 32\n$"},
        {0x0a000000u, 2147483647, "^CIDR offsets are between 0 and 32\n$"},
        {0xc0a80101u, 24, "^CIDR base address didn't start at subnet boundary\n$"},
        {0x0a000000u, 0, "^CIDR base address didn't start at subnet boundary\n$"},
        {0x0a000001u, 31, "^CIDR base address didn't start at subnet boundary\n$"},
    };
    for (const auto& tc : cases)
        EXPECT_EXIT(cidr_block_end(tc.base, tc.prefix), testing::ExitedWithCode(1), tc.message);
}

TEST(RangeToCidr, FindsTheSmallestCoveringBlock) {
    const struct {
        ipv4_addr start, end;
        const char* text;
    } cases[] = {
        {0x0a000001u, 0x0a000002u, "10.0.0.0/30"}, {0x0a000000u, 0x0a0000ffu, "10.0.0.0/24"},
        {0x0a000007u, 0x0a000007u, "10.0.0.7/32"}, {0, 0xffffffffu, "0.0.0.0/0"},
        {0x01000000u, 0xc8000000u, "0.0.0.0/0"},   {0x0a000000u, 0x0affffffu, "10.0.0.0/8"},
        {0x7fffffffu, 0x80000000u, "0.0.0.0/0"},   {0xfffffffeu, 0xffffffffu, "255.255.255.254/31"},
    };
    for (const auto& tc : cases) EXPECT_STREQ(range_to_cidr(tc.start, tc.end), tc.text);
}

}  // namespace
}  // namespace vozad
