#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vozad {
namespace {

struct scan_case {
    std::vector<const char*> args;  // after argv[0]
    std::string expected;           // each result: letter, letter=arg, or '?'; joined by ' '
    int operand_index;              // opt_index after -1
};

// Runs a fresh scan up to -1 or the first '?' and renders what it returned.
std::string scan(const std::vector<const char*>& args, int& index_after) {
    std::vector<char*> argv{const_cast<char*>("vozad")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;
    opt_index = 0;
    std::string seen;
    for (int c; (c = next_option(argc, argv.data())) != -1;) {
        if (!seen.empty()) seen += ' ';
        if (c > 255)
            seen += long_option_name(c);
        else
            seen += static_cast<char>(c);
        if (opt_arg != nullptr) seen += std::string("=") + opt_arg;
        if (c == '?') break;  // the driver stops at the first '?'
    }
    index_after = opt_index;
    return seen;
}

template <std::size_t N>
void expect_scans(const scan_case (&cases)[N]) {
    for (const scan_case& tc : cases) {
        int index_after = -1;
        std::string label;
        for (const char* a : tc.args) label += std::string(a) + ' ';
        EXPECT_EQ(scan(tc.args, index_after), tc.expected) << label;
        EXPECT_EQ(index_after, tc.operand_index) << label;
    }
}

TEST(NextOption, FollowsTheScanningRules) {
    const scan_case cases[] = {
        {{}, "", 1},
        {{"-c", "-v"}, "c v", 3},
        {{"-cv"}, "c v", 2},
        {{"-d44"}, "d=44", 2},
        {{"-d", "44"}, "d=44", 3},
        {{"-cd44", "x"}, "c d=44", 2},
        {{"-d"}, "?", 2},
        {{"-c", "-d"}, "c ?", 3},
        {{"-x"}, "?", 2},
        {{"-h"}, "?", 2},
        {{"-:"}, "?", 2},
        {{"--", "-c"}, "", 2},
        {{"--x"}, "?", 2},
        {{"-"}, "", 1},
        {{"-c", "-", "-v"}, "c", 2},
        {{"10.0.0.1", "-c"}, "", 1},
        {{"-d", "-v"}, "d=-v", 3},
        {{"-e", "", "x"}, "e=", 3},
        {{"-f", "hex", "-i3", "a", "b"}, "f=hex i=3", 4},
        {{"-c", "--", "--"}, "c", 3},
    };
    expect_scans(cases);
}

// Long options by their exact names, mixed with letters; their values after
// '=' or from the next element; what the design refuses still refused.
TEST(NextOption, LongOptionsByExactName) {
    const scan_case cases[] = {
        {{"--count"}, "--count", 2},
        {{"--count", "-c", "--help"}, "--count c --help", 4},
        {{"--include=10.0.0.1", "x"}, "--include=10.0.0.1", 2},
        {{"--include", "10.0.0.1", "x"}, "--include=10.0.0.1", 3},
        {{"--include", "--count"}, "--include=--count", 3},
        {{"--include="}, "--include=", 2},
        {{"--include-file", "-"}, "--include-file=-", 3},
        {{"-d", "--count"}, "d=--count", 3},
        {{"-cd44", "--ranges", "--exclude-reserved"}, "c d=44 --ranges --exclude-reserved", 4},
        {{"--include"}, "?", 2},
        {{"--coun"}, "?", 2},
        {{"--counts"}, "?", 2},
        {{"--Count"}, "?", 2},
        {{"--count=1"}, "?", 2},
        {{"--help=x"}, "?", 2},
        {{"--x"}, "?", 2},
        {{"---count"}, "?", 2},
        {{"--=x"}, "?", 2},
        {{"10.0.0.1", "--count"}, "", 1},
        {{"--", "--count"}, "", 2},
        {{"-c", "--version", "--", "--x"}, "c --version", 4},
    };
    expect_scans(cases);
    for (const long_option_row& row : LONG_OPTIONS) {
        EXPECT_GT(row.code, 255) << row.name;
        EXPECT_EQ(std::string(long_option_name(row.code)), row.name);
    }
}

TEST(NextOption, ArgumentPointsIntoArgvUncopied) {
    char element[] = "-d44";
    char* argv[] = {const_cast<char*>("vozad"), element, nullptr};
    opt_index = 0;
    ASSERT_EQ(next_option(2, argv), 'd');
    EXPECT_EQ(opt_arg, element + 2);
    EXPECT_EQ(next_option(2, argv), -1);
    EXPECT_EQ(opt_arg, nullptr);
}

TEST(NextOption, EmptyVectorEndsAtOnce) {
    char* argv[] = {nullptr};
    opt_index = 0;
    EXPECT_EQ(next_option(0, argv), -1);
}

}  // namespace
}  // namespace vozad
