#pragma once

#include <cstdint>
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

// The host bits of a block of this prefix (0 to 32): all ones for /0, none
// for /32.
constexpr ipv4_addr host_mask(unsigned prefix) {
    return static_cast<ipv4_addr>((std::uint64_t{1} << (32 - prefix)) - 1);
}

// Returns the last address of the block base/prefix. A prefix outside 0..32 or
// a base with host bits set is reported on standard error and ends the process
// with status 1.
ipv4_addr cidr_block_end(ipv4_addr base, int prefix);

// Returns "base/prefix" of the smallest block holding both addresses, in a
// buffer that the next call overwrites.
const char* range_to_cidr(ipv4_addr start, ipv4_addr end);

}  // namespace vozad
