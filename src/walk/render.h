#pragma once

#include "addr/addr_text.h"
#include "walk/format.h"

namespace vozad {

// How an address is written: the rendering -f chose, and the two that stand
// beside it.
struct text_style {
    addr_format format = FMT_DOT;  // FMT_COUNT renders dotted
    bool expanded = false;         // IPv6 as eight groups of four digits
    bool reverse = false;          // the reverse-DNS name instead
};

// Writes v as the list renders it (no delimiter); returns its length, at most
// ADDR_TEXT_MAX.
unsigned render_address(char* p, ipv4_addr v, const text_style& style);
// IPv6: RFC 5952 text, or expanded; -f hex and dec give the 128-bit value.
unsigned render_address(char* p, ipv6_addr v, const text_style& style);

}  // namespace vozad
