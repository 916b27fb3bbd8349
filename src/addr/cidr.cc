#include "addr/cidr.h"

#include <bit>
#include <cstdint>
#include <cstdio>

namespace vozad {

namespace {

// The views below are cut by hand: substr could throw, and nothing here may.
std::string_view skip_slashes(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == '/') ++n;
    return {s.data() + n, s.size() - n};
}

std::string_view first_piece(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] != '/') ++n;
    return {s.data(), n};
}

}  // namespace

block_parts split_block(std::string_view operand) {
    std::string_view rest = skip_slashes(operand);
    std::string_view base = first_piece(rest);
    rest = skip_slashes({rest.data() + base.size(), rest.size() - base.size()});
    return {base, first_piece(rest)};
}

block_end cidr_block_end(ipv4_addr base, int prefix) {
    // Read as unsigned, as the design reads it: every negative prefix is too large.
    if (static_cast<unsigned>(prefix) > 32) return {BLOCK_BAD_PREFIX, 0};
    const ipv4_addr host = host_mask(static_cast<unsigned>(prefix));
    if ((base & host) != 0) return {BLOCK_HOST_BITS, 0};
    return {BLOCK_OK, base | host};
}

block_end6 cidr_block_end(ipv6_addr base, int prefix) {
    if (static_cast<unsigned>(prefix) > 128) return {BLOCK_BAD_PREFIX, {}};
    const ipv6_addr host = low_bits(128 - static_cast<unsigned>(prefix));
    if ((base & host) != u128{}) return {BLOCK_HOST_BITS, {}};
    return {BLOCK_OK, base | host};
}

const char* range_to_cidr(ipv4_addr start, ipv4_addr end) {
    static char text[128];
    const int bits = static_cast<int>(std::bit_width(start ^ end));
    // 64 bits so that a /0 (bits == 32) masks everything off without a 32-place shift.
    const ipv4_addr base = start & ~static_cast<ipv4_addr>((std::uint64_t{1} << bits) - 1);
    std::snprintf(text, sizeof text, "%s/%d", format_dotted(base), 32 - bits);
    return text;
}

unsigned put_cover6(char* p, ipv6_addr start, ipv6_addr end, bool expanded) {
    const unsigned bits = bit_width(start ^ end);
    const ipv6_addr base = start & ~low_bits(bits);
    unsigned n = expanded ? put_ipv6_expanded(p, base) : put_ipv6(p, base);
    p[n++] = '/';
    return n + put_octet(p + n, 128 - bits);
}

}  // namespace vozad
