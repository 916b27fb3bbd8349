#pragma once

#include <cstdint>
#include <string_view>

#include "exclude/exclusion.h"
#include "set/run_set.h"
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

    // What the long options add; none of it is looked at without them.
    bool lists_used = false;          // a target list, an exclude or a summary was asked for
    bool targets_named = false;       // --include or --include-file: operands may be absent
    int summary = -1;                 // a summary_mode instead of the list; -1: the list
    const char* output_by = nullptr;  // the option that chose -c or the summary
    run_set include;                  // targets, the operands' range added last
    run_set exclude;
};

// Returns the format whose word (FORMAT_ROWS) is exactly word, and FMT_COUNT
// for any other word.
addr_format parse_format(std::string_view word);

// Reads a number the way atoi does (leading white space, a sign, digits up to
// the first other character, 0 without digits), saturating at INT_MIN/INT_MAX.
int read_number(std::string_view text);

}  // namespace vozad
