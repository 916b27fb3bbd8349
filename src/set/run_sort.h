#pragma once

#include <cstddef>

#include "set/run_set.h"

// Sorting a run set's runs by their first address. A list's addresses
// mostly share their top bits (an IPv6 list's most of all), and below the
// highest bit that differs a few more bits than the count of runs takes tell
// most of them apart: the runs are sorted by those bits, a radix pass for
// every 11, and only the few groups that share them go on to the bits below.

namespace vozad {

// Sorts a[0, n) by first into a or b, whichever it returns (a copy to the
// other would cost as much as a radix pass's reading); the other's contents
// are left in any order. Runs of equal first keep no particular order.
addr_run* sort_runs(addr_run* a, addr_run* b, std::size_t n);
addr_run6* sort_runs(addr_run6* a, addr_run6* b, std::size_t n);

}  // namespace vozad
