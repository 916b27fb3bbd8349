#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exclude/exclusion.h"
#include "set/run_set.h"
#include "walk/walk.h"

// A brute-force model of the walk over target lists: every address of a
// small universe (one /16) as a flag, walked one address at a time by the
// rule as it is written, for the fast code to be held to.

namespace vozad_test {

struct model_case {
    std::uint32_t base;                     // the universe: base to base + 65535
    std::vector<vozad::addr_run> includes;  // in the order given
    std::vector<vozad::addr_run> omits;     // the exclude options' targets
    vozad::walk_options options;
    vozad::exclude_table table;  // options.exclude points here when -e is on
    std::string pattern;         // -e's, for messages
};

// A random case: targets of every size inside the universe, overlapping and
// adjacent ones, an -e pattern now and then, a step, a rendering and a
// delimiter. Half the excludes, and some of -e's values, are drawn from the
// includes' own edges (first, last, one either side, block ends), where
// independent draws would almost never land. The universe is an inner /16
// or the top one.
void random_model_case(std::mt19937& rng, model_case& c);

// The addresses the walk writes, in order: each included run from its first
// address stepping on, an address in an excluded run jumping to that run's
// end (or -e's block end where that is further), -e as exclusion_skip says.
std::vector<std::uint32_t> model_list(const model_case& c);

// The list's bytes, rendered as the plain walk renders each address.
std::string model_bytes(const model_case& c, const std::vector<std::uint32_t>& list);

// The same list's --count, --ranges and --cidrs bytes.
std::string model_count(const model_case& c, const std::vector<std::uint32_t>& list);
std::string model_ranges(const model_case& c, const std::vector<std::uint32_t>& list);
std::string model_cidrs(const model_case& c, const std::vector<std::uint32_t>& list);

// The case's targets as merged run sets, added in a shuffled order.
void model_sets(std::mt19937& rng, const model_case& c, vozad::run_set& include,
                vozad::run_set& omit);

// A label for failure messages.
std::string describe(const model_case& c);

// Where two outputs part: the offset and a few items of each from there,
// for a failure to show what differs rather than both wholes.
std::string first_difference(const std::string& got, const std::string& want);

}  // namespace vozad_test
