#pragma once

#include "out/out_buffer.h"
#include "set/run_set.h"
#include "walk/walk.h"

namespace vozad {

// What describes the list instead of the list itself.
enum summary_mode {
    SUMMARY_COUNT,   // how many addresses, in decimal
    SUMMARY_CIDRS,   // the fewest blocks holding exactly them, ascending
    SUMMARY_RANGES,  // the maximal runs of consecutive ones, FIRST-LAST, ascending
};

// Appends the summary of exactly the addresses walk_set would write with
// these options, each item followed by the delimiter and addresses in the
// options' rendering. Without -e and at step 1 it goes by runs, never by
// address; -e is taken a /24 at a time. Both sets must be merged.
void write_summary(summary_mode mode, const walk_options& options, const run_set& include,
                   const run_set& exclude, out_buffer& out);

}  // namespace vozad
