#include "addr/addr_text.h"

#ifndef _WIN32
#include <arpa/inet.h>
#endif
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "posix_only.h"

namespace vozad {
namespace {

TEST(ParseAddr, AcceptsExactlyDottedQuads) {
    const struct {
        const char* text;
        bool ok;
        ipv4_addr value;
    } cases[] = {
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xffffffffu},
        {"0.0.1.2", true, 258},
        {"10.0.0.1", true, 0x0a000001u},
        {"10.0.0.255", true, 0x0a0000ffu},
        {"256.0.0.1", false, 0},
        {"10.0.0", false, 0},
        {"10.1", false, 0},
        {"10.0.0.1.2", false, 0},
        {" 10.0.0.1", false, 0},
        {"10.0.0.1 ", false, 0},
        {"10.0.0.1/8", false, 0},
        {"0x0a.0.0.1", false, 0},
        {"", false, 0},
        {"1.2.3.4444444444444444", false, 0},
    };
    for (const auto& tc : cases) {
        const parsed_addr got = parse_addr(tc.text);
        EXPECT_EQ(got.ok, tc.ok) << tc.text;
        if (tc.ok) {
            EXPECT_EQ(got.value, tc.value) << tc.text;
        }
    }
}

#ifdef _WIN32
WINDOWS_SKIPPED_TEST(ParseAddr, AgreesWithInetPton,
                     "inet_pton is the socket library's, which vozad.exe does not link")
#else
// Texts near the dotted form, leading zeros and large octets among them:
// every answer is the platform's.
TEST(ParseAddr, AgreesWithInetPton) {
    std::mt19937 rng(3);
    const char alphabet[] = "0123456789.0.1.2.5";
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const std::size_t len = 1 + rng() % 16;
        for (std::size_t k = 0; k < len; ++k) text += alphabet[rng() % (sizeof alphabet - 1)];
        in_addr net{};
        const bool platform = inet_pton(AF_INET, text.c_str(), &net) == 1;
        const parsed_addr got = parse_addr(text);
        ASSERT_EQ(got.ok, platform) << text;
        if (platform) {
            ASSERT_EQ(got.value, ntohl(net.s_addr)) << text;
        }
    }
}
#endif

// A view may hold a NUL, as a target file may: it ends nothing early.
TEST(ParseAddr, ANulIsNoEndOfTheText) {
    EXPECT_FALSE(parse_addr(std::string_view("10.0.0.1\0", 9)).ok);
    EXPECT_FALSE(parse_addr(std::string_view("10.0.0.1\0"
                                             "9",
                                             10))
                     .ok);
    EXPECT_FALSE(parse_addr(std::string_view("\0", 1)).ok);
}

TEST(ParseAddr, ReadsOnlyTheView) {
    const std::string_view piece = std::string_view("10.0.0.1/24").substr(0, 8);
    const parsed_addr got = parse_addr(piece);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.value, 0x0a000001u);
}

TEST(FormatDotted, WritesFourDecimalOctets) {
    EXPECT_STREQ(format_dotted(258), "0.0.1.2");
    EXPECT_STREQ(format_dotted(0), "0.0.0.0");
    EXPECT_STREQ(format_dotted(0xffffffffu), "255.255.255.255");
    EXPECT_STREQ(format_dotted(0x0a000001u), "10.0.0.1");
}

TEST(FormatDotted, NextCallOverwritesTheSameBuffer) {
    const char* first = format_dotted(1);
    const char* second = format_dotted(2);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "0.0.0.2");
}

}  // namespace
}  // namespace vozad
