#pragma once

#include <cstdint>
#include <string_view>

#include "exclude/exclusion.h"
#include "set/run_set.h"
#include "share/share.h"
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
    bool lists_used = false;              // a target list, an exclude or a summary was asked for
    bool targets_named = false;           // --include or --include-file: operands may be absent
    int summary = -1;                     // a summary_mode instead of the list; -1: the list
    const char* output_option = nullptr;  // the option that chose -c or the summary
    target_set include;                   // targets, the operands' range added last
    target_set omit;                      // what the exclude options name
    share_request share;                  // --shuffle, --seed, --shard, --skip, --limit
    bool seeded = false;                  // --seed was given
    const char* share_option = nullptr;   // the first of those five met
    // The first --shard or --skip, which a shuffle must seed.
    const char* option_needing_seed = nullptr;
    bool standard_input_read = false;  // a file option has read "-"
    int family = 0;                    // --family: 4 or 6 keeps that family alone; 0 both
    bool expanded = false;             // --expanded
    bool reverse = false;              // --reverse
    // --skip and --limit, which may pass 2^64 on an IPv6 list.
    u128 skip{};
    u128 limit = U128_MAX;
    bool limited = false;  // --limit was given
};

// Reads "K/N" with 1 <= K <= N <= 2^32.
bool read_shard(std::string_view text, std::uint64_t& k, std::uint64_t& n);

// Returns the format whose word (FORMAT_ROWS) is exactly word, and FMT_COUNT
// for any other word.
addr_format parse_format(std::string_view word);

}  // namespace vozad
