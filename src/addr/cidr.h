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

// What the last address of a block base/prefix is, or why there is none.
enum block_status {
    BLOCK_OK,
    BLOCK_BAD_PREFIX,  // outside 0 to 32, or 0 to 128 for IPv6
    BLOCK_HOST_BITS,   // the base has bits set past the prefix
};
struct block_end {
    block_status status;
    ipv4_addr end;  // when BLOCK_OK
};
struct block_end6 {
    block_status status;
    ipv6_addr end;  // when BLOCK_OK
};

// The last address of the block base/prefix; the prefix is checked first.
block_end cidr_block_end(ipv4_addr base, int prefix);
block_end6 cidr_block_end(ipv6_addr base, int prefix);

// Returns "base/prefix" of the smallest block holding both addresses, in a
// buffer that the next call overwrites.
const char* range_to_cidr(ipv4_addr start, ipv4_addr end);

// Writes "base/prefix" of the smallest IPv6 block holding both addresses at
// p, base in RFC 5952 text or expanded; returns its length.
unsigned put_cover6(char* p, ipv6_addr start, ipv6_addr end, bool expanded);

}  // namespace vozad
