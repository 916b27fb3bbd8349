#pragma once

#include <cstdint>
#include <string_view>

#include "exclude/exclusion.h"
#include "walk/format.h"

namespace vozad {

// The settings of one run, filled from the options.
struct run_settings {
    int cidr_output = 0;
    int delimiter = '\n';
    int exclude_on = 0;
    std::int32_t increment = 1;
    int format = FMT_DOT;                  // an addr_format; FMT_COUNT renders dotted
    vozad::exclude_table exclude_table{};  // consulted only once -e has filled it
};

// Returns the format whose word (FORMAT_ROWS) is exactly word, and FMT_COUNT
// for any other word.
addr_format parse_format(std::string_view word);

// Reads a number the way atoi does (leading white space, a sign, digits up to
// the first other character, 0 without digits), saturating at INT_MIN/INT_MAX.
int read_number(std::string_view text);

}  // namespace vozad
