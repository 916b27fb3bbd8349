#include "addr/addr_text.h"

#ifndef _WIN32
#include <arpa/inet.h>
#endif
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu_passes.h"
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

ipv6_addr v6(std::uint64_t hi, std::uint64_t lo) {
    return {hi, lo};
}

std::string text6(ipv6_addr v, unsigned (*put)(char*, ipv6_addr) = put_ipv6) {
    char buf[ADDR_TEXT_MAX];
    return std::string(buf, put(buf, v));
}

TEST(ParseAddr6, ReadsTheFormsOfRfc4291) {
    const struct {
        const char* text;
        ipv6_addr value;
    } cases[] = {
        {"::", v6(0, 0)},
        {"::1", v6(0, 1)},
        {"1::", v6(0x0001000000000000u, 0)},
        {"2001:DB8::1", v6(0x20010db800000000u, 1)},
        {"2001:0db8:0000:0000:0000:0000:0000:0001", v6(0x20010db800000000u, 1)},
        {"1:2:3:4:5:6:7::", v6(0x0001000200030004u, 0x0005000600070000u)},
        {"::2:3:4:5:6:7:8", v6(0x0000000200030004u, 0x0005000600070008u)},
        {"1:2:3:4:5:6:7:8", v6(0x0001000200030004u, 0x0005000600070008u)},
        {"::ffff:10.0.0.1", v6(0, 0x0000ffff0a000001u)},
        {"1:2:3:4:5:6:1.2.3.4", v6(0x0001000200030004u, 0x0005000601020304u)},
        {"::1.2.3.4", v6(0, 0x01020304u)},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", U128_MAX},
    };
    for (const auto& tc : cases) {
        const parsed_addr6 got = parse_addr6(tc.text);
        EXPECT_TRUE(got.ok) << tc.text;
        EXPECT_EQ(got.value, tc.value) << tc.text;
    }
}

TEST(ParseAddr6, RefusesEverythingElse) {
    const char* refused[] = {
        "",
        ":",
        ":::",
        "1",
        "1:2",
        ":1::",
        "1::2:",
        "1:::2",
        "1::2::3",
        "12345::",
        "1:2:3:4:5:6:7:8:9",
        "1::2:3:4:5:6:7:8",
        "1:2:3:4:5:6:7:8::",
        "::1:2:3:4:5:6:7:8",
        "fe80::1%eth0",
        "[::1]",
        " ::1",
        "::1 ",
        "::g",
        "::1.2.3",
        "::1.2.3.4.5",
        "::01.2.3.4",
        "::256.1.1.1",
        "1.2.3.4",
        "::1.2.3.4:5",
        "1:2:3:4:5:6:7:1.2.3.4",
        "::ffff:1.2.3.4/96",
        "1::/64",
        "::-1",
    };
    for (const char* text : refused) EXPECT_FALSE(parse_addr6(text).ok) << text;
}

// RFC 5952: no leading zeros, lowercase, the longest zero run (two groups
// or more, the first of equal runs) as "::", and only ::ffff:0:0/96 dotted.
TEST(PutIpv6, WritesRfc5952Text) {
    const struct {
        ipv6_addr value;
        const char* text;
        const char* expanded;
    } cases[] = {
        {v6(0, 0), "::", "0000:0000:0000:0000:0000:0000:0000:0000"},
        {v6(0, 1), "::1", "0000:0000:0000:0000:0000:0000:0000:0001"},
        {v6(0x20010db800000000u, 1), "2001:db8::1", "2001:0db8:0000:0000:0000:0000:0000:0001"},
        {v6(0x20010db800000001u, 0x0000000000010001u), "2001:db8:0:1::1:1", nullptr},
        {v6(0x20010db800000000u, 0x0001000000000001u), "2001:db8::1:0:0:1", nullptr},
        {v6(0x20010db8000000aau, 0x0000000000000001u), "2001:db8:0:aa::1", nullptr},
        {v6(0x0001000000000000u, 0), "1::", nullptr},
        {v6(0x0001000200030004u, 0x0005000600070000u), "1:2:3:4:5:6:7:0", nullptr},
        {v6(0x0001000000030004u, 0x0005000600070008u), "1:0:3:4:5:6:7:8", nullptr},
        {v6(0, 0x0000ffff0a000001u), "::ffff:10.0.0.1", nullptr},
        {v6(0, 0x0000ffff00000000u), "::ffff:0.0.0.0", nullptr},
        // glibc dots these (::0.1.0.2, ::1.2.3.4); RFC 5952 dots only ::ffff:0:0/96.
        {v6(0, 0x00010002u), "::1:2", nullptr},
        {v6(0, 0x01020304u), "::102:304", nullptr},
        {v6(0, 0x0001ffff01020304u), "::1:ffff:102:304", nullptr},
        {U128_MAX, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(text6(tc.value), tc.text);
        const parsed_addr6 back = parse_addr6(tc.text);
        EXPECT_TRUE(back.ok && back.value == tc.value) << tc.text;
        if (tc.expanded != nullptr) {
            EXPECT_EQ(text6(tc.value, put_ipv6_expanded), tc.expanded);
        }
    }
}

// Addresses with runs of zero groups where RFC 5952 has a rule, and random ones.
std::vector<ipv6_addr> sample_addresses() {
    std::vector<ipv6_addr> v;
    std::mt19937_64 rng(6);
    for (int i = 0; i < 100000; ++i) {
        ipv6_addr a{rng(), rng()};
        const std::uint64_t mask = rng();
        // Zero a random choice of groups, so that runs of every length occur.
        for (int g = 0; g < 8; ++g)
            if ((mask >> (g * 3)) % 3 != 0)
                a = a & ~(u128_of(0xffff) << static_cast<unsigned>(16 * g));
        if (i % 7 == 0) a = a & low_bits(static_cast<unsigned>(rng() % 129));
        v.push_back(a);
    }
    return v;
}

// Every group's digits are printf's %x, and so four bytes are what it writes.
TEST(PutGroup, EveryGroupIsItsHexDigits) {
    for (unsigned g = 0; g < 65536; ++g) {
        char want[8], got[4];
        const int n = std::snprintf(want, sizeof want, "%x", g);
        ASSERT_EQ(put_group(got, g), static_cast<unsigned>(n)) << g;
        ASSERT_EQ(std::string(got, static_cast<std::size_t>(n)), want) << g;
    }
}

// An IPv6 text overwrites at most 3 bytes past itself, with "::" and
// without: the bytes beyond are left as they were.
TEST(PutIpv6, WritesAtMostThreeBytesPastItsText) {
    for (ipv6_addr a : sample_addresses()) {
        char buf[ADDR_TEXT_MAX + 8];
        std::memset(buf, 0x5a, sizeof buf);
        const unsigned n = put_ipv6(buf, a);
        ASSERT_LE(n + 3, ADDR_TEXT_MAX);
        for (unsigned k = n + 3; k < sizeof buf; ++k) ASSERT_EQ(buf[k], 0x5a) << text6(a);
    }
}

// Every text vozad writes reads back to its value, on every system (the
// C library's own texts are compared where it has them, below).
TEST(PutIpv6, EveryTextReadsBack) {
    for (ipv6_addr a : sample_addresses()) {
        for (auto put : {put_ipv6, put_ipv6_expanded}) {
            const std::string text = text6(a, put);
            const parsed_addr6 got = parse_addr6(text);
            ASSERT_TRUE(got.ok && got.value == a) << text;
        }
    }
}

#ifdef _WIN32
WINDOWS_SKIPPED_TEST(ParseAddr6, AgreesWithInetPton,
                     "inet_pton is the socket library's, which vozad.exe does not link")
#else
in6_addr to_in6(ipv6_addr v) {
    in6_addr a{};
    for (int i = 0; i < 16; ++i)
        a.s6_addr[i] = static_cast<unsigned char>((v >> static_cast<unsigned>(120 - 8 * i)).lo);
    return a;
}

ipv6_addr from_in6(const in6_addr& a) {
    ipv6_addr v;
    for (int i = 0; i < 16; ++i) v = v << 8 | u128_of(a.s6_addr[i]);
    return v;
}

// Every text vozad writes, and texts near the forms, read as the platform
// reads them; the platform's text read back to the same value.
TEST(ParseAddr6, AgreesWithInetPton) {
    for (ipv6_addr a : sample_addresses()) {
        for (auto put : {put_ipv6, put_ipv6_expanded}) {
            const std::string text = text6(a, put);
            in6_addr net{};
            ASSERT_EQ(inet_pton(AF_INET6, text.c_str(), &net), 1) << text;
            ASSERT_EQ(from_in6(net), a) << text;
            const parsed_addr6 got = parse_addr6(text);
            ASSERT_TRUE(got.ok && got.value == a) << text;
        }
        char platform[INET6_ADDRSTRLEN];
        const in6_addr net = to_in6(a);
        ASSERT_NE(inet_ntop(AF_INET6, &net, platform, sizeof platform), nullptr);
        const parsed_addr6 got = parse_addr6(platform);
        ASSERT_TRUE(got.ok && got.value == a) << platform;
    }
    std::mt19937 rng(4);
    const char alphabet[] = "0123456789abcdefABCDEF::::...";
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        const std::size_t len = 1 + rng() % 24;
        for (std::size_t k = 0; k < len; ++k) text += alphabet[rng() % (sizeof alphabet - 1)];
        in6_addr net{};
        const bool platform = inet_pton(AF_INET6, text.c_str(), &net) == 1;
        const parsed_addr6 got = parse_addr6(text);
        ASSERT_EQ(got.ok, platform) << text;
        if (platform) {
            ASSERT_EQ(got.value, from_in6(net)) << text;
        }
    }
}

// Where the C library writes RFC 5952 text, the two agree byte for byte;
// where it dots an address RFC 5952 does not (::a.b.c.d), ours is the rule's.
TEST(PutIpv6, AgreesWithInetNtopButForItsDottedForms) {
    for (ipv6_addr a : sample_addresses()) {
        char platform[INET6_ADDRSTRLEN];
        const in6_addr net = to_in6(a);
        ASSERT_NE(inet_ntop(AF_INET6, &net, platform, sizeof platform), nullptr);
        const std::string ours = text6(a);
        const bool glibc_dots = a.hi == 0 && (a.lo >> 32) == 0 && a.lo > 0xffff;
        if (glibc_dots && std::strchr(platform, '.') != nullptr) continue;
        ASSERT_EQ(ours, platform);
    }
}
#endif

TEST(ReadNumber, ReadsLikeAtoiAndSaturates) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"44", 44},
        {"  \t\n\v\f\r7", 7},
        {"+5", 5},
        {"-5", -5},
        {"3x", 3},
        {"x", 0},
        {"", 0},
        {"-", 0},
        {"+-1", 0},
        {" - 1", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"000000000000000000000255", 255},
        {"4294967296", INT_MAX},
    };
    for (const auto& tc : cases) EXPECT_EQ(read_number(tc.text), tc.value) << '"' << tc.text << '"';
}

TEST(ReadNumber, StopsAtTheEndOfAView) {
    const std::string_view prefix = std::string_view("24/16").substr(0, 2);
    EXPECT_EQ(read_number(prefix), 24);
}

// The strict readers: digits only, leading zeros allowed, the bound exact.
TEST(ReadStrictNumber, DigitsUpToTheirBound) {
    const struct {
        const char* text;
        std::uint64_t max;
        bool ok;
        std::uint64_t value;
    } cases[] = {
        {"0", 32, true, 0},
        {"32", 32, true, 32},
        {"33", 32, false, 0},
        {"0000000000000000000000032", 32, true, 32},
        {"", 32, false, 0},
        {"+1", 32, false, 0},
        {" 1", 32, false, 0},
        {"1 ", 32, false, 0},
        {"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, false, 0},
    };
    for (const auto& tc : cases) {
        std::uint64_t v = 0;
        EXPECT_EQ(read_strict_number(tc.text, tc.max, v), tc.ok) << tc.text;
        if (tc.ok) {
            EXPECT_EQ(v, tc.value) << tc.text;
        }
    }
    u128 w;
    EXPECT_TRUE(read_wide_number("340282366920938463463374607431768211455", w));
    EXPECT_EQ(w, U128_MAX);
    EXPECT_FALSE(read_wide_number("340282366920938463463374607431768211456", w));
    EXPECT_TRUE(read_wide_number("18446744073709551616", w));
    EXPECT_EQ(w, (u128{1, 0}));
    EXPECT_FALSE(read_wide_number("1x", w));
}

// The reader's fast path reads exactly what parse_addr6 reads, but for a
// dotted tail, which it leaves alone.
TEST(ScanIpv6, ReadsAsParseAddr6) {
    std::mt19937 rng(16);
    const char alphabet[] = "0123456789abcdefABCDEF:::::";
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        const std::size_t len = 1 + rng() % 30;
        for (std::size_t k = 0; k < len; ++k) text += alphabet[rng() % (sizeof alphabet - 1)];
        ipv6_addr scanned;
        const char* end = text.data() + text.size();
        const char* stop = scan_ipv6(text.data(), end, scanned);
        const parsed_addr6 parsed = parse_addr6(text);
        ASSERT_EQ(stop == end, parsed.ok) << text;
        if (parsed.ok) {
            ASSERT_EQ(scanned, parsed.value) << text;
        }
    }
    ipv6_addr v;
    const std::string tail = "::ffff:1.2.3.4";
    const char* stop = scan_ipv6(tail.data(), tail.data() + tail.size(), v);
    EXPECT_TRUE(stop == nullptr || stop != tail.data() + tail.size());
}

// Holds a fast path to its parser on text with more after it: the parser
// takes the text up to the first byte outside span, and where the fast path
// stops and what it reads must agree. Counts in read the texts that were
// addresses.
template <typename Scan, typename Parse>
void expect_scans_as(const std::string& text, const char* span, Scan scan, Parse parse, int& read) {
    const std::size_t stop = text.find_first_not_of(span);
    const auto model = parse(std::string_view(text).substr(0, stop));
    decltype(model.value) v{};
    const char* after = scan(text.data(), text.data() + text.size(), v);
    ASSERT_EQ(after != nullptr, model.ok) << text;
    if (!model.ok) return;
    ++read;
    ASSERT_EQ(after, text.data() + stop) << text;
    ASSERT_EQ(v, model.value) << text;
}

// Eight groups with room after them, the reader's commonest case, which it
// reads a word at a time: where it stops and what it reads, against
// parse_addr6 of the text up to the first byte that is neither a hex digit
// nor ':'. Groups of one to five digits in both cases, now and then one too
// many or too few, a "::", or a stray byte; then any byte, and more text.
TEST(ScanIpv6, EightGroupsReadAsParseAddr6) {
    std::mt19937 engine(17);
    const auto rng = [&] { return static_cast<unsigned>(engine()); };
    const char digits[] = "0123456789abcdefABCDEF";
    const char afters[] =
        "\n\r\t ,#/-.%:gG\x80\xba\xff"
        "9";
    int read = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const unsigned groups = rng() % 8 == 0 ? 7 + rng() % 3 : 8;
        for (unsigned g = 0; g < groups; ++g) {
            if (g > 0) text += rng() % 40 == 0 ? "::" : ":";
            const unsigned n = rng() % 30 == 0 ? 5 : 1 + rng() % 4;
            for (unsigned k = 0; k < n; ++k) text += digits[rng() % (sizeof digits - 1)];
        }
        if (rng() % 30 == 0) text[rng() % text.size()] = afters[rng() % (sizeof afters - 1)];
        text += afters[rng() % (sizeof afters - 1)];
        text += "1:2:3:4:5:6:7:8 and more text past forty bytes";
        expect_scans_as(text, "0123456789abcdefABCDEF:", scan_ipv6, parse_addr6, read);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(read, 100000);  // most were addresses
}

// The reader's IPv4 fast paths, each of them: where they stop and what they
// read, against parse_addr of the text up to the first byte that is neither
// a digit nor '.'. Octets of one to four digits, leading zeros, values past
// 255, too many or too few octets, stray bytes; then any byte, and more text.
TEST(ScanIpv4, EveryScanReadsAsParseAddr) {
    for (const dotted_scan& way : dotted_scans()) {
        SCOPED_TRACE(way.name);
        std::mt19937 engine(18);
        const auto rng = [&] { return static_cast<unsigned>(engine()); };
        const char afters[] =
            "\n\r\t ,#/-:x\x80\xae"
            ".9";
        int read = 0;
        for (int i = 0; i < 200000; ++i) {
            std::string text;
            const unsigned octets = rng() % 10 == 0 ? 3 + rng() % 3 : 4;
            for (unsigned o = 0; o < octets; ++o) {
                if (o > 0) text += rng() % 50 == 0 ? ".." : ".";
                const unsigned kind = rng() % 20;
                if (kind == 0) text += '0';  // a leading zero
                text += std::to_string(kind == 1   ? 256 + rng() % 800
                                       : kind == 2 ? 1000 + rng() % 9000
                                       : kind == 0 ? rng() % 100
                                                   : rng() % 256);
            }
            if (rng() % 30 == 0) text[rng() % text.size()] = afters[rng() % (sizeof afters - 1)];
            text += afters[rng() % (sizeof afters - 1)];
            text += "10.0.0.1 and more";
            expect_scans_as(text, "0123456789.", way.scan, parse_addr, read);
            if (HasFatalFailure()) return;
        }
        EXPECT_GT(read, 50000);  // many were addresses
    }
}

// Every shape of octets, at the edges of each octet's values.
TEST(ScanIpv4, EveryScanReadsEveryShape) {
    const char* const edges[3][4] = {
        {"0", "1", "9", "09"}, {"10", "99", "00", "100"}, {"100", "255", "256", "099"}};
    for (const dotted_scan& way : dotted_scans()) {
        SCOPED_TRACE(way.name);
        int read = 0;
        for (unsigned shape = 0; shape < 81 * 256; ++shape) {
            std::string text;
            for (unsigned o = 0, k = shape % 81, e = shape / 81; o < 4; ++o, k /= 3, e /= 4) {
                if (o > 0) text += '.';
                text += edges[k % 3][e % 4];
            }
            text += "\n2.3.4.5 and more";
            expect_scans_as(text, "0123456789.", way.scan, parse_addr, read);
            if (HasFatalFailure()) return;
        }
        EXPECT_GT(read, 81 * 4);
    }
}

// The SSSE3 scan exactly where the CPU has SSSE3.
TEST(ScanIpv4, TheSsse3ScanExactlyWhereTheCpuHasIt) {
    vozad_test::expect_pass_where_cpu_lists(dotted_scans(), "ssse3");
}

// Each dotted writer against put_dotted: every octet length in every place
// (the edges 0, 9, 10, 99, 100, 255), random addresses, counts that end
// between its vector steps, and delimiters that look like text or like
// nothing; no byte written past the end's 8 of slack.
TEST(WriteDotted, EveryWriterWritesPutDottedsBytes) {
    const unsigned edges[] = {0, 9, 10, 99, 100, 255, 7, 42, 199};
    std::vector<ipv4_addr> values;
    for (unsigned a : edges)
        for (unsigned b : edges)
            for (unsigned c : edges)
                for (unsigned d : edges) values.push_back(a << 24 | b << 16 | c << 8 | d);
    std::mt19937 engine(52);
    for (int i = 0; i < 20000; ++i) values.push_back(static_cast<ipv4_addr>(engine()));
    for (const dotted_write& way : dotted_writes()) {
        SCOPED_TRACE(way.name);
        for (const char delimiter : {'\n', '\0', '.', '9', '0', '\xff'}) {
            for (std::size_t from = 0, count = 0, k = 0; from < values.size(); from += count) {
                // Counts past three blocks of sixteen, the widest writer's.
                count = std::min<std::size_t>(k++ % 50, values.size() - from);
                std::string want;
                for (std::size_t j = 0; j < count; ++j) {
                    char text[ADDR_TEXT_MAX];
                    want.append(text, put_dotted(text, values[from + j]));
                    want += delimiter;
                }
                std::string buf(16 * count + 32, '#');
                char* end = way.write(buf.data() + 8, values.data() + from, count, delimiter);
                ASSERT_EQ(std::string(buf.data() + 8, end), want) << "from " << from;
                ASSERT_EQ(buf.substr(0, 8), "########");
                ASSERT_EQ(
                    buf.find_first_not_of('#', static_cast<std::size_t>(end - buf.data()) + 8),
                    std::string::npos);
            }
        }
    }
}

// The AVX2 writer exactly where the CPU has AVX2, the AVX-512 one where it
// has byte compress too.
TEST(WriteDotted, TheWiderWritersExactlyWhereTheCpuHasThem) {
    vozad_test::expect_passes_where_cpu_lists(dotted_writes(), {"avx2", "avx512_vbmi2"});
}

TEST(PutNumbers, DecimalHexAndCounts) {
    char buf[80];
    const auto text = [&](unsigned n) { return std::string(buf, n); };
    EXPECT_EQ(text(put_decimal(buf, U128_MAX)), "340282366920938463463374607431768211455");
    EXPECT_EQ(text(put_decimal(buf, u128{})), "0");
    EXPECT_EQ(text(put_decimal(buf, u128{1, 0})), "18446744073709551616");
    EXPECT_EQ(text(put_decimal(buf, u128_of(1000000000))), "1000000000");
    EXPECT_EQ(text(put_hex(buf, U128_MAX)), "ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(text(put_hex(buf, u128{1, 0xa})), "1000000000000000a");
    EXPECT_EQ(text(put_hex(buf, u128_of(0xa000001))), "a000001");
    address_count c;
    count_add(c, U128_MAX);
    count_add(c, u128_of(1));
    EXPECT_EQ(text(put_count(buf, c)), "340282366920938463463374607431768211456");
    count_add(c, u128_of(std::uint64_t{1} << 32));
    EXPECT_EQ(text(put_count(buf, c)), "340282366920938463463374607436063178752");
    EXPECT_EQ(text(put_count(buf, address_count{})), "0");
}

TEST(PutReverse, NamesBothFamiliesWithoutATrailingDot) {
    char buf[ADDR_TEXT_MAX];
    EXPECT_EQ(std::string(buf, put_reverse_ipv4(buf, 0x0a000001u)), "1.0.0.10.in-addr.arpa");
    EXPECT_EQ(std::string(buf, put_reverse_ipv6(buf, v6(0x20010db800000000u, 1))),
              "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa");
    EXPECT_EQ(put_reverse_ipv6(buf, U128_MAX), ADDR_TEXT_MAX);
}

}  // namespace
}  // namespace vozad
