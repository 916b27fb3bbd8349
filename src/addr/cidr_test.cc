#include "addr/cidr.h"

#include <gtest/gtest.h>

#include <string>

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
    for (const auto& tc : cases) {
        const block_end got = cidr_block_end(tc.base, tc.prefix);
        EXPECT_EQ(got.status, BLOCK_OK) << tc.prefix;
        EXPECT_EQ(got.end, tc.end) << tc.prefix;
    }
}

TEST(CidrBlockEnd, ReturnsTheLastAddressOfAnIpv6Block) {
    const struct {
        ipv6_addr base;
        int prefix;
        block_status status;
        ipv6_addr end;
    } cases[] = {
        {{0x20010db800000000u, 0}, 32, BLOCK_OK, {0x20010db8ffffffffu, ~std::uint64_t{0}}},
        {{0, 0}, 0, BLOCK_OK, U128_MAX},
        {{0, 5}, 128, BLOCK_OK, {0, 5}},
        {{0x20010db800000000u, 0}, 64, BLOCK_OK, {0x20010db800000000u, ~std::uint64_t{0}}},
        {{0x20010db800000000u, 0x8000000000000000u},
         65,
         BLOCK_OK,
         {0x20010db800000000u, ~std::uint64_t{0}}},
        {{0x20010db800000000u, 0}, 129, BLOCK_BAD_PREFIX, {}},
        {{0x20010db800000000u, 0}, -1, BLOCK_BAD_PREFIX, {}},
        {{0x20010db800000000u, 1}, 127, BLOCK_HOST_BITS, {}},
        {{0x20010db800000000u, 0}, 0, BLOCK_HOST_BITS, {}},
        {{1, 0}, 63, BLOCK_HOST_BITS, {}},
    };
    for (const auto& tc : cases) {
        const block_end6 got = cidr_block_end(tc.base, tc.prefix);
        EXPECT_EQ(got.status, tc.status) << tc.prefix;
        if (tc.status == BLOCK_OK) {
            EXPECT_EQ(got.end, tc.end) << tc.prefix;
        }
    }
}

// The prefix is judged before the base, as the messages' order says.
TEST(CidrBlockEnd, RefusesBadPrefixesAndBases) {
    const struct {
        ipv4_addr base;
        int prefix;
        block_status status;
    } cases[] = {
        {0x0a000000u, 33, BLOCK_BAD_PREFIX},         {0x0a000000u, -1, BLOCK_BAD_PREFIX},
        {0x0a000001u, 2147483647, BLOCK_BAD_PREFIX}, {0xc0a80101u, 24, BLOCK_HOST_BITS},
        {0x0a000000u, 0, BLOCK_HOST_BITS},           {0x0a000001u, 31, BLOCK_HOST_BITS},
    };
    for (const auto& tc : cases) EXPECT_EQ(cidr_block_end(tc.base, tc.prefix).status, tc.status);
}

TEST(PutCover6, FindsTheSmallestCoveringBlock) {
    const struct {
        ipv6_addr start, end;
        const char* text;
    } cases[] = {
        {{0x20010db800000000u, 1}, {0x20010db800000000u, 2}, "2001:db8::/126"},
        {{0, 0}, U128_MAX, "::/0"},
        {{0x20010db800000000u, 7}, {0x20010db800000000u, 7}, "2001:db8::7/128"},
        {{0x20010db800000000u, 0}, {0x20010db8ffffffffu, 0}, "2001:db8::/32"},
    };
    char buf[ADDR_TEXT_MAX + 8];
    for (const auto& tc : cases)
        EXPECT_EQ(std::string(buf, put_cover6(buf, tc.start, tc.end, false)), tc.text);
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
