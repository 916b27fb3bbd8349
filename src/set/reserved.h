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

}  // namespace vozad
