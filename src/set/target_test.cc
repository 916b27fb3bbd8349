#include "set/target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(ReadTargetList, CommasWithBlanksAroundThem) {
    run_set s;
    target_failure f;
    ASSERT_TRUE(read_target_list("10.0.0.1, 10.0.0.3 ,\t10.0.0.2/31", s, f));
    EXPECT_EQ(merged(s), std::vector<addr_run>({{0x0a000001u, 0x0a000003u}}));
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
        run_set t;
        target_failure g;
        EXPECT_FALSE(read_target_list(tc.list, t, g)) << tc.list;
        EXPECT_EQ(g.status, tc.status) << tc.list;
        EXPECT_EQ(std::string(g.text, g.len), tc.text) << tc.list;
        run_set_free(t);
    }
    run_set_free(s);
}

// A file's text fed whole and in pieces of 1, 2 and 7 bytes reads the same.
struct file_result {
    bool ok;
    std::vector<addr_run> runs;
    target_failure failure;
};
file_result read_in_pieces(const std::string& text, std::size_t piece) {
    run_set s;
    target_reader r;
    target_reader_start(r, s);
    bool ok = true;
    for (std::size_t at = 0; ok && at < text.size(); at += piece)
        ok = target_reader_feed(r, text.data() + at, std::min(piece, text.size() - at));
    if (ok) ok = target_reader_end(r);
    file_result result{ok, ok ? merged(s) : std::vector<addr_run>{}, r.failure};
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
             {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1000}}) {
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

}  // namespace
}  // namespace vozad
