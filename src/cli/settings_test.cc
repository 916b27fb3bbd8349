#include "cli/settings.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vozad
