#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "addr/u128.h"

// The text of addresses and numbers, both families, read and written in one
// place: the octet rule, the group rule and the digits of every rendering.

namespace vozad {

// An IPv4 address in host order: 10.0.0.1 is 10 * 2^24 + 1.
using ipv4_addr = std::uint32_t;

// An IPv6 address as a number: the first group in the top 16 bits.
using ipv6_addr = u128;

struct parsed_addr {
    bool ok;
    ipv4_addr value;  // meaningful only when ok
};

struct parsed_addr6 {
    bool ok;
    ipv6_addr value;  // meaningful only when ok
};

// Reads dotted-quad text as inet_pton(AF_INET) does on Linux and the BSDs:
// four octets 0 to 255 without leading zeros, nothing else.
parsed_addr parse_addr(std::string_view text);

// Reads IPv6 text in the forms of RFC 4291 section 2.2: eight groups of 1 to
// 4 hex digits in either case, one "::" standing for one or more zero
// groups, the last two groups possibly written as a dotted IPv4 address (by
// the octet rule of parse_addr). Nothing else: no zone, no brackets, no
// blanks.
parsed_addr6 parse_addr6(std::string_view text);

// The target reader's fast path: reads IPv6 text from p in the forms of
// parse_addr6 without a dotted tail, up to the first byte that is neither a
// hex digit nor ':' (or end); returns where it stopped, or null where what it
// read is no such address (parse_addr6 then says what the whole text is).
const char* scan_ipv6(const char* p, const char* end, ipv6_addr& value);

// The target reader's fast path for IPv4: reads a dotted address in the form
// of parse_addr from p, up to the first byte that is neither a digit nor '.';
// returns where it stopped, or null where what it read is no such address or
// fewer than 16 bytes are there (parse_addr then says what the text is).
const char* scan_ipv4(const char* p, const char* end, ipv4_addr& value);

// scan_ipv4 and the faster ways of the same that this CPU has, the fastest
// last.
using dotted_scan_fn = const char* (*)(const char* p, const char* end, ipv4_addr& value);
struct dotted_scan {
    const char* name;
    dotted_scan_fn scan;
};
std::span<const dotted_scan> dotted_scans();

// Whether text can only be meant as IPv6: it holds a ':'.
bool looks_like_ipv6(std::string_view text);

// Returns the dotted text of value in a buffer that the next call overwrites.
const char* format_dotted(ipv4_addr value);

// The most bytes any put_ function below writes.
inline constexpr unsigned ADDR_TEXT_MAX = 72;

// Each writes its text at p, with no terminator, and returns its length.
// Digits are lowercase and without leading zeros (0 is "0").
unsigned put_decimal(char* p, std::uint64_t value);
unsigned put_decimal(char* p, u128 value);
unsigned put_hex(char* p, std::uint64_t value);
unsigned put_hex(char* p, u128 value);
// An octet or a prefix length, 0 to 255, from a table.
unsigned put_octet(char* p, unsigned value);
unsigned put_dotted(char* p, ipv4_addr value);

// Writes count addresses dotted, each followed by delimiter, and returns the
// end. An address may take 16 bytes from its start: up to 8 bytes past the
// end are overwritten.
using dotted_write_fn = char* (*)(char* p, const ipv4_addr* values, std::size_t count,
                                  char delimiter);
struct dotted_write {
    const char* name;
    dotted_write_fn write;
};
// Every such writer this CPU runs, put_dotted's loop first, the fastest last.
std::span<const dotted_write> dotted_writes();
// One IPv6 group's hex digits without leading zeros, written as four bytes
// of which the first (the return) count.
unsigned put_group(char* p, unsigned g);

// RFC 5952 text: groups without leading zeros, the longest run of two or more
// zero groups (the first of equal ones) as "::", and ::ffff:0:0/96 as
// ::ffff:a.b.c.d. Up to 3 bytes past the text may be overwritten (within
// ADDR_TEXT_MAX of p).
unsigned put_ipv6(char* p, ipv6_addr value);
// Eight groups of four digits.
unsigned put_ipv6_expanded(char* p, ipv6_addr value);
// The reverse-DNS names, with no trailing dot: 1.0.0.10.in-addr.arpa and the
// 32 nibbles of ip6.arpa, lowest first.
unsigned put_reverse_ipv4(char* p, ipv4_addr value);
unsigned put_reverse_ipv6(char* p, ipv6_addr value);

// The decimal readers, named for what each accepts.
// A number the way atoi reads it (leading white space, a sign, digits up to
// the first other character, 0 without digits), saturating at INT_MIN/INT_MAX:
// the design's options and a block operand's prefix.
int read_number(std::string_view text);
// A whole number from 0 to max, digits only (leading zeros allowed); false for
// anything else: no sign, no blanks, nothing after the digits.
bool read_strict_number(std::string_view text, std::uint64_t max, std::uint64_t& value);
// The same up to 2^128 - 1.
bool read_wide_number(std::string_view text, u128& value);

// A count of addresses of both families, up to 2^128 + 2^32: past 128 bits.
struct address_count {
    u128 low;
    std::uint64_t over = 0;  // multiples of 2^128
};
constexpr void count_add(address_count& c, u128 n) {
    const u128 sum = c.low + n;
    if (sum < c.low) ++c.over;
    c.low = sum;
}
// Adds the addresses first to last (first <= last).
constexpr void count_run(address_count& c, u128 first, u128 last) {
    count_add(c, last - first);
    count_add(c, u128_of(1));
}
unsigned put_count(char* p, address_count value);

}  // namespace vozad
