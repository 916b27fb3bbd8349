#include "set/target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cpu_passes.h"

namespace vozad {
namespace {

TEST(ParseTarget, AddressesBlocksAndRanges) {
    const struct {
        const char* text;
        target_status status;
        ipv4_addr first, last;
    } cases[] = {
        {"10.0.0.1", TARGET_OK, 0x0a000001u, 0x0a000001u},
        {"10.0.0.0/8", TARGET_OK, 0x0a000000u, 0x0affffffu},
        {"0.0.0.0/0", TARGET_OK, 0, 0xffffffffu},
        {"10.1.2.3/32", TARGET_OK, 0x0a010203u, 0x0a010203u},
        {"10.0.0.0/008", TARGET_OK, 0x0a000000u, 0x0affffffu},
        {"10.0.0.1-10.0.0.9", TARGET_OK, 0x0a000001u, 0x0a000009u},
        {"10.0.0.1-10.0.0.1", TARGET_OK, 0x0a000001u, 0x0a000001u},
        {"10.0.0.9-10.0.0.1", TARGET_BACKWARDS, 0, 0},
        {"10.0.0.1/24", TARGET_HOST_BITS, 0, 0},
        {"10.0.0.0/0", TARGET_HOST_BITS, 0, 0},
        {"10.0.0.0/33", TARGET_BAD_PREFIX, 0, 0},
        {"10.0.0.0/99999999999", TARGET_BAD_PREFIX, 0, 0},
        {"10.0.0.0/", TARGET_BAD, 0, 0},
        {"10.0.0.0/-1", TARGET_BAD, 0, 0},
        {"10.0.0.0/8x", TARGET_BAD, 0, 0},
        {"10.0.0.0//8", TARGET_BAD, 0, 0},
        {"10.0.0.0/8/16", TARGET_BAD, 0, 0},
        {"/10.0.0.0/8", TARGET_BAD, 0, 0},
        {"10.0.0.256", TARGET_BAD, 0, 0},
        {"10.0.0", TARGET_BAD, 0, 0},
        {"", TARGET_BAD, 0, 0},
        {"10.0.0.1-", TARGET_BAD, 0, 0},
        {"-10.0.0.1", TARGET_BAD, 0, 0},
        {"10.0.0.1-10.0.0.2-10.0.0.3", TARGET_BAD, 0, 0},
        {"10.0.0.0/8-10.0.0.9", TARGET_BAD, 0, 0},
        {"10.0.0.1 ", TARGET_BAD, 0, 0},
    };
    for (const auto& tc : cases) {
        const parsed_target t = parse_target(tc.text);
        EXPECT_EQ(t.status, tc.status) << tc.text;
        if (tc.status == TARGET_OK) {
            EXPECT_EQ(t.first, tc.first) << tc.text;
            EXPECT_EQ(t.last, tc.last) << tc.text;
        }
    }
}

std::vector<addr_run> merged(run_set& s) {
    EXPECT_TRUE(run_set_merge(s));
    return {s.runs, s.runs + s.merged};
}
std::vector<addr_run6> merged(run_set6& s) {
    EXPECT_TRUE(run_set_merge(s));
    return {s.runs, s.runs + s.merged};
}

TEST(ReadTargetList, CommasWithBlanksAroundThem) {
    target_set s;
    target_failure f;
    ASSERT_TRUE(read_target_list("10.0.0.1, 10.0.0.3 ,\t10.0.0.2/31", s, f));
    EXPECT_EQ(merged(s.v4), std::vector<addr_run>({{0x0a000001u, 0x0a000003u}}));
    const struct {
        const char* list;
        target_status status;
        const char* text;
    } refused[] = {
        {"10.0.0.1,", TARGET_BAD, ""},
        {"", TARGET_BAD, ""},
        {"10.0.0.1,,10.0.0.2", TARGET_BAD, ""},
        {"10.0.0.1 10.0.0.2", TARGET_BAD, "10.0.0.1 10.0.0.2"},
        {"10.0.0.1, 10.0.0.0/33", TARGET_BAD_PREFIX, "10.0.0.0/33"},
    };
    for (const auto& tc : refused) {
        target_set t;
        target_failure g;
        EXPECT_FALSE(read_target_list(tc.list, t, g)) << tc.list;
        EXPECT_EQ(g.status, tc.status) << tc.list;
        EXPECT_EQ(std::string(g.text, g.len), tc.text) << tc.list;
        run_set_free(t);
    }
    run_set_free(s);
}

// A file's text fed whole and in pieces of 1, 2, 7, 26, 39 and 51 bytes
// reads the same (39 and 51 end pieces at the IPv6 lines' ends, 26 at a CR
// after one).
struct file_result {
    bool ok;
    std::vector<addr_run> runs;
    target_failure failure;
    std::vector<addr_run6> runs6 = {};
};
file_result read_in_pieces(const std::string& text, std::size_t piece,
                           dotted_scan_fn scan = nullptr) {
    target_set s;
    target_reader r;
    target_reader_start(r, s);
    if (scan != nullptr) r.scan4 = scan;
    bool ok = true;
    // Each piece alone in a buffer, a digit or a line feed after it: a
    // reader that looks past its piece reads a target, or a line's end, that
    // is not there.
    std::vector<char> alone;
    for (std::size_t at = 0; ok && at < text.size(); at += piece) {
        const std::size_t n = std::min(piece, text.size() - at);
        alone.assign(text.data() + at, text.data() + at + n);
        alone.push_back(at / piece % 2 == 0 ? '7' : '\n');
        ok = target_reader_feed(r, alone.data(), n);
    }
    if (ok) ok = target_reader_end(r);
    file_result result{ok, ok ? merged(s.v4) : std::vector<addr_run>{}, r.failure,
                       ok ? merged(s.v6) : std::vector<addr_run6>{}};
    target_reader_free(r);
    run_set_free(s);
    return result;
}

TEST(TargetReader, AnyPiecesReadTheSame) {
    const std::string long_one(100, '1');
    const struct {
        std::string text;
        bool ok;
        std::vector<addr_run> runs;  // when ok
        target_status status;        // when not
        std::uint64_t line;
        std::string quoted;
        bool cut;
    } cases[] = {
        {"10.0.0.1\n10.0.0.2\r\n\n# a comment 10.9.9.9\n10.0.0.3,10.0.0.4\t10.0.0.5 10.0.0.6#x\n"
         "  10.0.0.7",
         true,
         {{0x0a000001u, 0x0a000007u}},
         TARGET_OK,
         0,
         "",
         false},
        {"", true, {}, TARGET_OK, 0, "", false},
        {"# only a comment", true, {}, TARGET_OK, 0, "", false},
        {",,, \n\n", true, {}, TARGET_OK, 0, "", false},
        {"10.0.0.1\n\n10.0.0.256\n", false, {}, TARGET_BAD, 3, "10.0.0.256", false},
        {"10.0.0.1\n10.0.0.0/24 10.0.0.1/24", false, {}, TARGET_HOST_BITS, 2, "10.0.0.1/24", false},
        {"\n\n\n" + long_one + "\n",
         false,
         {},
         TARGET_BAD,
         4,
         long_one.substr(0, TARGET_TEXT_MAX),
         true},
        {"10.0.0.2-10.0.0.1", false, {}, TARGET_BACKWARDS, 1, "10.0.0.2-10.0.0.1", false},
        // A comment ends at a lone CR as at a LF.
        {"# c\r1.2.3.4\n#d\r\n1.2.3.5",
         true,
         {{0x01020304u, 0x01020305u}},
         TARGET_OK,
         0,
         "",
         false},
        // Longer than a message quotes, and read whole all the same.
        {"1.2.3.0/" + std::string(57, '0') + "24",
         true,
         {{0x01020300u, 0x010203ffu}},
         TARGET_OK,
         0,
         "",
         false},
        {"\n1.2.3.4/" + std::string(57, '9') + "\n",
         false,
         {},
         TARGET_BAD_PREFIX,
         2,
         "1.2.3.4/" + std::string(56, '9'),
         true},
        // Lines of IPv6 addresses, long and short, with pieces ending at a
        // line's end.
        {"2001:db8:1234:5678:9abc:def0:1234:5678\n2001:db8::1\n"
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n1:2:3:4:5:6:7:8\n10.0.0.9\n",
         true,
         {{0x0a000009u, 0x0a000009u}},
         TARGET_OK,
         0,
         "",
         false},
        // The same with CR LF line ends, and a CR without a LF.
        {"2001:db8:1234:5678:9abc:def0:1234:5678\r\n2001:db8::1\r\n"
         "10.0.0.7\r\n10.0.0.8\r10.0.0.9\r\n",
         true,
         {{0x0a000007u, 0x0a000009u}},
         TARGET_OK,
         0,
         "",
         false},
        {"10.0.0.1\r\n10.0.0.2\r\n10.0.0.256\r\n", false, {}, TARGET_BAD, 3, "10.0.0.256", false},
        // A line's end is a LF, or a CR just before one: nothing else.
        {"10.0.0.9\n10.0.0.1x\n10.0.0.10\n10.0.0.11\n",
         false,
         {},
         TARGET_BAD,
         2,
         "10.0.0.1x",
         false},
        {std::string("10.0.0.1\0", 9),
         false,
         {},
         TARGET_BAD,
         1,
         std::string("10.0.0.1\0", 9),
         false},
    };
    for (const auto& tc : cases) {
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{26}, std::size_t{39},
              std::size_t{51}, std::size_t{1000}}) {
            const file_result r = read_in_pieces(tc.text, piece);
            EXPECT_EQ(r.ok, tc.ok) << tc.text << " in pieces of " << piece;
            if (tc.ok) {
                EXPECT_EQ(r.runs, tc.runs) << tc.text;
                continue;
            }
            EXPECT_EQ(r.failure.status, tc.status) << tc.text;
            EXPECT_EQ(r.failure.line, tc.line) << tc.text;
            EXPECT_EQ(std::string(r.failure.text, r.failure.len), tc.quoted) << tc.text;
            EXPECT_EQ(r.failure.cut, tc.cut) << tc.text;
        }
    }
}

// Targets in the middle of a long piece, where the reader takes its fast
// path for plain addresses and short blocks: each reads as parse_target
// reads it alone, refusals included, whatever stands around it.
const char* const FAST_PATH_TARGETS[] = {
    "10.0.0.1", "255.255.255.255", "0.0.0.0", "1.2.3.4/32", "10.0.0.0/8", "0.0.0.0/0",
    "10.0.0.0/24", "10.0.0.0/08", "10.0.0.0/008",
    // Octets just past 255, in every place.
    "10.0.0.256", "10.0.256.0", "10.256.0.0", "256.0.0.0", "10.0.0.260", "10.0.0.300", "10.0.0.999",
    "10.0.0.1000",
    // Leading zeros, in every place.
    "010.0.0.1", "10.00.0.1", "10.0.01.1", "10.0.0.01", "10.0.0.00", "00.0.0.0",
    // Host bits, and prefixes out of range.
    "10.0.0.1/24", "10.0.0.128/24", "10.0.0.0/0", "255.255.255.255/31", "10.0.0.0/33",
    "10.0.0.0/99", "10.0.0.0/3x", "10.0.0.0/", "10.0.0.0//8",
    // Not addresses at all.
    "10.0.0", "10.0.0.1.2", "10..0.1", ".10.0.0.1", "10.0.0.1x", "a.b.c.d", "10.0.0.-1",
    "10.0.0.1-10.0.0.3", "10.0.0.3-10.0.0.1", "10.0.0.1-", "1.1.1.1/1.1",
    // IPv6: plain addresses the fast path reads, and every form it must
    // leave to the general path.
    "2001:db8::1", "::", "1::", "::1", "1:2:3:4:5:6:7:8", "ABCD:ef::12",
    "1:2:3:4:5:6:7::", "::2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8:9", "1::2:3:4:5:6:7:8", "1::2::3",
    "12345::", ":1::", "1:", "1:::2", "::1.2.3.4", "::ffff:10.0.0.1", "::/0", "fe80::1%eth0",
    "::1-10.0.0.1", "::/129", "[::1]", "::g", "1:2:3:4:5:6:7",
    // IPv6 blocks, which the fast path reads with a prefix of one to three
    // digits.
    "2001:db8::/32", "2001:db8::/064", "2001:db8::1/128", "2001:db8::1/127", "2001:db8::/0064",
    "2001:db8::/", "2001:db8::/6x", "2001:db8:0:0:0:0:0:0/48", "2001:db8:0:0:0:0:0:1/64",
    "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ff00/120", "::/0", "::/00", "::/1000"};

TEST(TargetReader, TheFastPathReadsAsParseTarget) {
    for (const char* target : FAST_PATH_TARGETS) {
        const parsed_target alone = parse_target(target);
        const struct {
            const char* text;
            std::uint32_t first_before;  // the addresses it holds: 10.9.9.N from here to 9
        } befores[] = {{"", 10}, {"10.9.9.9 10.9.9.8\n", 8}, {"# c\n10.9.9.9,", 9}};
        for (const auto& before : befores) {
            // More targets after it, far past the fast path's 20 bytes.
            const std::string text = std::string(before.text) + target +
                                     " 10.9.9.7\n10.9.9.6 10.9.9.5 10.9.9.4 10.9.9.3 10.9.9.2\n";
            const file_result whole = read_in_pieces(text, text.size());
            ASSERT_EQ(whole.ok, alone.status == TARGET_OK) << target << " after '" << before.text;
            if (!whole.ok) {
                EXPECT_EQ(whole.failure.status, alone.status) << target;
                EXPECT_EQ(std::string(whole.failure.text, whole.failure.len), target);
                continue;
            }
            run_set expected;
            if (!alone.ipv6) {
                ASSERT_TRUE(run_set_add(expected, alone.first, alone.last));
            }
            for (std::uint32_t n = 2; n <= 9; ++n) {
                if (n <= 7 || n >= before.first_before) {
                    ASSERT_TRUE(run_set_add(expected, 0x0a090900u + n, 0x0a090900u + n));
                }
            }
            EXPECT_EQ(whole.runs, merged(expected)) << target << " after '" << before.text;
            const std::vector<addr_run6> expected6 =
                alone.ipv6 ? std::vector<addr_run6>{{alone.first6, alone.last6}}
                           : std::vector<addr_run6>{};
            EXPECT_EQ(whole.runs6, expected6) << target << " after '" << before.text;
            run_set_free(expected);
        }
    }
}

// A list is read by the same reader, its separators the only difference:
// every item, in the fast path's reach or not, reads as parse_target.
TEST(ReadTargetList, ReadsEachItemAsParseTarget) {
    for (const char* target : FAST_PATH_TARGETS) {
        const parsed_target alone = parse_target(target);
        for (const char* around : {"", " ", "\t "}) {
            const std::string list = std::string("10.9.9.9,") + around + target + around +
                                     ",10.9.9.7, 10.9.9.6,10.9.9.5 ,10.9.9.4,10.9.9.3";
            target_set s;
            target_failure f;
            const bool ok = read_target_list(list, s, f);
            ASSERT_EQ(ok, alone.status == TARGET_OK) << target;
            if (!ok) {
                EXPECT_EQ(f.status, alone.status) << target;
                EXPECT_EQ(std::string(f.text, f.len), target);
                EXPECT_EQ(f.line, 0u);
                run_set_free(s);
                continue;
            }
            run_set expected;
            if (!alone.ipv6) {
                ASSERT_TRUE(run_set_add(expected, alone.first, alone.last));
            }
            for (std::uint32_t n = 3; n <= 9; ++n) {
                if (n != 8) {
                    ASSERT_TRUE(run_set_add(expected, 0x0a090900u + n, 0x0a090900u + n));
                }
            }
            EXPECT_EQ(merged(s.v4), merged(expected)) << target;
            EXPECT_EQ(s.v6.count, alone.ipv6 ? 1u : 0u) << target;
            run_set_free(expected);
            run_set_free(s);
        }
    }
}

// Runs sorted and joined where they touch or overlap, the slow way.
template <typename Run>
std::vector<Run> joined(std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.first < b.first; });
    std::vector<Run> out;
    for (const Run& r : runs) {
        if (!out.empty() && (out.back().last >= r.first || out.back().last + 1u == r.first)) {
            if (r.last > out.back().last) out.back().last = r.last;
        } else {
            out.push_back(r);
        }
    }
    return out;
}

// Lines of one target each, which the fast path reads in a loop of its own:
// with every dotted scan, a long text of them (LF and CR LF ends, lines of
// every length across 64-byte blocks and pieces, more runs than the set
// takes before it merges, and now and then a line the loop leaves to the
// general path) reads as each line does alone, and a refused last line is
// named by its number.
TEST(TargetReader, EveryScanReadsLinesAsTheyReadAlone) {
    std::mt19937 random(7);
    const auto octet = [&] { return std::to_string(random() % 256); };
    std::string text;
    std::vector<addr_run> runs;  // the model: each line's run
    std::vector<addr_run6> runs6;
    std::uint64_t lines = 0;
    for (int k = 0; k < 150000; ++k) {
        const unsigned kind = random() % 64;
        std::string line;
        if (kind == 0) {
            line = "2001:db8::" + std::to_string(random() % 10000);
        } else if (kind == 1) {
            line = "10.0.0.1-10.0.0.3 # a range and a comment";
        } else if (kind == 2) {
            line = "2001:db8:1234:5678:9abc:def0:1234:" + std::to_string(random() % 10000) + "/128";
        } else if (kind < 24) {
            line = octet() + "." + octet() + "." + octet() + ".0/24";
        } else {
            line = octet() + "." + octet() + "." + octet() + "." + octet();
        }
        const parsed_target t = parse_target(line.substr(0, line.find(' ')));
        ASSERT_EQ(t.status, TARGET_OK) << line;
        if (t.ipv6) {
            runs6.push_back({t.first6, t.last6});
        } else {
            runs.push_back({t.first, t.last});
        }
        text += line + (random() % 8 == 0 ? "\r\n" : "\n");
        ++lines;
    }
    // Pieces of every size from 20 to 200 bytes, over IPv4 lines and IPv6
    // ones of many lengths, cut lines at every place of the loop's 64-byte
    // blocks: the runs, and the line a refusal names, are those of one piece.
    std::string some = text.substr(0, text.find('\n', 3000) + 1);
    for (unsigned k = 0; k < 200; ++k)
        some +=
            "2001:db8:1234:5678:" + std::string(k % 3 + 1, 'a') + ":" + std::to_string(k) + "::\n";
    const auto some_lines = static_cast<std::uint64_t>(std::count(some.begin(), some.end(), '\n'));
    const file_result all = read_in_pieces(some, some.size());
    ASSERT_TRUE(all.ok);
    for (std::size_t piece = 20; piece <= 200; ++piece) {
        const file_result cut = read_in_pieces(some, piece);
        ASSERT_TRUE(cut.ok) << piece;
        EXPECT_EQ(cut.runs, all.runs) << "in pieces of " << piece;
        EXPECT_EQ(cut.runs6, all.runs6) << "in pieces of " << piece;
        const file_result refused = read_in_pieces(some + "1.2.3.4/24\n", piece);
        EXPECT_EQ(refused.failure.line, some_lines + 1) << "in pieces of " << piece;
    }
    const std::string refused = text + "1.2.3.4/24\n";
    for (const dotted_scan& way : dotted_scans()) {
        for (const std::size_t piece : {text.size(), std::size_t{4093}}) {
            const file_result whole = read_in_pieces(text, piece, way.scan);
            ASSERT_TRUE(whole.ok) << way.name << " in pieces of " << piece;
            EXPECT_EQ(whole.runs, joined(runs)) << way.name << " in pieces of " << piece;
            EXPECT_EQ(whole.runs6, joined(runs6)) << way.name << " in pieces of " << piece;
            const file_result cut = read_in_pieces(refused, piece, way.scan);
            ASSERT_FALSE(cut.ok) << way.name;
            EXPECT_EQ(cut.failure.status, TARGET_HOST_BITS) << way.name;
            EXPECT_EQ(cut.failure.line, lines + 1) << way.name << " in pieces of " << piece;
        }
    }
    vozad_test::expect_pass_where_cpu_lists(dotted_scans(), "ssse3");
}

}  // namespace
}  // namespace vozad
