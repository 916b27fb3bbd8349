#pragma once

#include <string_view>

#include "addr/addr_text.h"

namespace vozad {

// The pieces of a block operand "base/prefix", split the way strtok(s, "/")
// would: leading slashes skipped, a run of slashes is one separator, pieces
// after the second ignored. The views point into the operand.
struct block_parts {
    std::string_view base;
    std::string_view prefix;  // empty when the operand has no second piece
};
block_parts split_block(std::string_view operand);

// Returns the last address of the block base/prefix. A prefix outside 0..32 or
// a base with host bits set is reported on standard error and ends the process
// with status 1.
ipv4_addr cidr_block_end(ipv4_addr base, int prefix);

// Returns "base/prefix" of the smallest block holding both addresses, in a
// buffer that the next call overwrites.
const char* range_to_cidr(ipv4_addr start, ipv4_addr end);

}  // namespace vozad
