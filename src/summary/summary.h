#pragma once

#include "out/out_buffer.h"
#include "set/run_set.h"
#include "walk/render.h"
#include "walk/walk.h"

namespace vozad {

// What describes the list instead of the list itself.
enum summary_mode {
    SUMMARY_COUNT,   // how many addresses, in decimal
    SUMMARY_CIDRS,   // the fewest blocks holding exactly them, ascending
    SUMMARY_RANGES,  // the maximal runs of consecutive ones, FIRST-LAST, ascending
};

// Appends the summary of exactly the addresses walk_set would write with
// these options (from `from` to `to`, as walk_set takes them), each item
// followed by the delimiter and addresses in the options' rendering.
// Without -e and at step 1 it goes by runs, never by address; -e is taken a
// /24 at a time. Both sets must be merged.
void write_summary(summary_mode mode, const walk_options& options, const run_set& include,
                   const run_set& omit, out_buffer& out, ipv4_addr from = 0,
                   ipv4_addr to = 0xffffffffu);

// A run of one family that waits to be joined or written.
template <typename Addr>
struct summary_run {
    bool pending = false;
    Addr first{}, last{};
};

// A summary of addresses handed to it in ascending order.
struct summary_writer {
    summary_mode mode = SUMMARY_COUNT;
    text_style style;  // the addresses' rendering (summaries take no reverse names)
    char delimiter = '\n';
    out_buffer* out = nullptr;
    std::uint64_t count = 0;
    summary_run<ipv4_addr> run4;
    // The IPv6 part, which follows the IPv4 one.
    address_count count6;
    summary_run<ipv6_addr> run6;
};

// A writer for mode in the rendering and delimiter of options.
summary_writer summary_start(summary_mode mode, const walk_options& options, out_buffer& out);
// Adds [a, b]; a is past everything added before.
void summary_add(summary_writer& w, ipv4_addr a, ipv4_addr b);
// Adds an IPv6 run [a, b]; a is past everything added before, and no IPv4
// run may follow.
void summary_add(summary_writer& w, ipv6_addr a, ipv6_addr b);
// Writes what is left, or the count.
void summary_finish(summary_writer& w);

// Adds to w what write_summary would write for these sets, without the end.
void summary_feed(summary_writer& w, const walk_options& options, const run_set& include,
                  const run_set& omit, ipv4_addr from = 0, ipv4_addr to = 0xffffffffu);
// Adds the IPv6 list of these sets (merged) at this step, from `from` to
// `to` (walk_stretches).
void summary_feed(summary_writer& w, std::uint32_t step, const run_set6& include,
                  const run_set6& omit, ipv6_addr from = {}, ipv6_addr to = U128_MAX);

// Writes v as the walk renders it (no delimiter); returns its length, at
// most 15.
unsigned render_address(char* p, ipv4_addr v, addr_format format);

}  // namespace vozad
