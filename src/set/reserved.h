#pragma once

#include <cstdint>

#include "addr/addr_text.h"

namespace vozad {

// A special-purpose block that no scan of the public internet should touch.
struct reserved_block {
    ipv4_addr base;
    int prefix;
    const char* what;
    const char* rfc;
};

// What --exclude-reserved leaves out, ascending; the man page lists the same.
inline constexpr reserved_block RESERVED_BLOCKS[] = {
    {0x00000000u, 8, "this network", "RFC 1122"},
    {0x0a000000u, 8, "private", "RFC 1918"},
    {0x64400000u, 10, "shared address space", "RFC 6598"},
    {0x7f000000u, 8, "loopback", "RFC 1122"},
    {0xa9fe0000u, 16, "link-local", "RFC 3927"},
    {0xac100000u, 12, "private", "RFC 1918"},
    {0xc0000000u, 24, "IETF protocol assignments", "RFC 6890"},
    {0xc0000200u, 24, "documentation (TEST-NET-1)", "RFC 5737"},
    {0xc0a80000u, 16, "private", "RFC 1918"},
    {0xc6120000u, 15, "benchmarking", "RFC 2544"},
    {0xc6336400u, 24, "documentation (TEST-NET-2)", "RFC 5737"},
    {0xcb007100u, 24, "documentation (TEST-NET-3)", "RFC 5737"},
    {0xe0000000u, 4, "multicast", "RFC 5771"},
    {0xf0000000u, 4, "reserved", "RFC 1112"},
    {0xffffffffu, 32, "limited broadcast", "RFC 919"},
};

// The IPv6 blocks by the same rule: the IANA special-purpose registry's
// entries that are not globally reachable, each whole, and multicast.
// Written as targets, ascending.
struct reserved_text6 {
    const char* target;
    const char* what;
    const char* rfc;
};
inline constexpr reserved_text6 RESERVED_TEXTS6[] = {
    {"::/128", "unspecified", "RFC 4291"},
    {"::1/128", "loopback", "RFC 4291"},
    {"::ffff:0:0/96", "IPv4-mapped", "RFC 4291"},
    {"64:ff9b:1::/48", "local-use IPv4/IPv6 translation", "RFC 8215"},
    {"100::/64", "discard-only", "RFC 6666"},
    {"2001::/23", "IETF protocol assignments", "RFC 2928"},
    {"2001:db8::/32", "documentation", "RFC 3849"},
    {"3fff::/20", "documentation", "RFC 9637"},
    {"5f00::/16", "segment routing SIDs", "RFC 9602"},
    {"fc00::/7", "unique local", "RFC 4193"},
    {"fe80::/10", "link-local", "RFC 4291"},
    {"ff00::/8", "multicast", "RFC 4291"},
};

}  // namespace vozad
