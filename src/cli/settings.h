#pragma once

#include <cstdint>
#include <string_view>

#include "exclude/exclusion.h"

namespace vozad {

// The renderings, numbered in the order of the words that select them.
enum addr_format { FMT_HEX = 0, FMT_DEC = 1, FMT_DOT = 2 };

// The settings of one run, filled from the options.
struct run_settings {
    int cidr_output = 0;
    int delimiter = '\n';
    int exclude_on = 0;
    std::int32_t increment = 1;
    int format = FMT_DOT;                  // any value but FMT_HEX and FMT_DEC renders dotted
    vozad::exclude_table exclude_table{};  // consulted only once -e has filled it
};

// Returns 0, 1 or 2 for exactly "hex", "dec" or "dot", and 3 for any other word.
int parse_format(std::string_view word);

// Reads a number the way atoi does (leading white space, a sign, digits up to
// the first other character, 0 without digits), saturating at INT_MIN/INT_MAX.
int read_number(std::string_view text);

}  // namespace vozad
