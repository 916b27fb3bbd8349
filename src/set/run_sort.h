#pragma once

#include <cstddef>

#include "set/run_set.h"

// Sorting a run set's runs by their first address. A list's addresses
// mostly share their top bits (an IPv6 list's most of all), and below the
// highest bit that differs a few more bits than the count of runs takes tell
// most of them apart: the runs are sorted by those bits, a radix pass for
// every 11, and only the few groups that share them go on to the bits below.

namespace vozad {

// Sorts from[0, n) by first into to[0, n); from's contents are left in any
// order. Runs of equal first keep no particular order.
void sort_runs(addr_run* from, addr_run* to, std::size_t n);
void sort_runs(addr_run6* from, addr_run6* to, std::size_t n);

}  // namespace vozad
