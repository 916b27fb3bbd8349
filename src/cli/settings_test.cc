#include "cli/settings.h"

#include <gtest/gtest.h>

#include <climits>

namespace vozad {
namespace {

TEST(ParseFormat, WholeWordCaseSensitive) {
    const struct {
        const char* word;
        addr_format format;
    } cases[] = {{"hex", FMT_HEX},   {"dec", FMT_DEC}, {"dot", FMT_DOT},    {"HEX", FMT_COUNT},
                 {"foo", FMT_COUNT}, {"", FMT_COUNT},  {"hexa", FMT_COUNT}, {"he", FMT_COUNT}};
    for (const auto& tc : cases) EXPECT_EQ(parse_format(tc.word), tc.format) << tc.word;
    for (const format_row& row : FORMAT_ROWS) EXPECT_EQ(parse_format(row.word), row.format);
}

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

}  // namespace
}  // namespace vozad
