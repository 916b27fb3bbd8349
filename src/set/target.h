#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "addr/addr_text.h"
#include "fail/fail.h"
#include "set/run_set.h"

// Targets: an address A, a block A/N or a range A-B of either family, with
// no blanks inside. Addresses are read as the operands are; a block keeps the
// operands' rules (no host bits, a prefix 0 to 32, or 0 to 128 for IPv6, in
// decimal digits) and a range needs A <= B, both of one family.

namespace vozad {

enum target_status {
    TARGET_OK,
    TARGET_BAD,          // not an address, block or range
    TARGET_BAD_PREFIX,   // a prefix outside 0 to 32
    TARGET_BAD_PREFIX6,  // an IPv6 prefix outside 0 to 128
    TARGET_ZONE,         // an IPv6 address with a zone id ("%eth0")
    TARGET_MIXED,        // a range from one family to the other
    TARGET_HOST_BITS,    // a block's base with bits set past its prefix
    TARGET_BACKWARDS,    // a range whose end comes before its start
    TARGET_NO_MEMORY,    // the set could not grow
};

struct parsed_target {
    target_status status;
    bool ipv6 = false;              // when TARGET_OK: which pair holds the run
    ipv4_addr first = 0, last = 0;  // an IPv4 run
    ipv6_addr first6{}, last6{};    // an IPv6 run
};

// Reads one target.
parsed_target parse_target(std::string_view text);

// The longest target text a failure keeps, what a message shows; a longer
// one is cut.
inline constexpr std::size_t TARGET_TEXT_MAX = QUOTED_TEXT_MAX;

// Why a list or file was refused, and where.
struct target_failure {
    target_status status = TARGET_OK;
    std::uint64_t line = 0;  // a file's line, from 1
    char text[TARGET_TEXT_MAX];
    std::size_t len = 0;
    bool cut = false;  // the text was longer than what is kept
};

// Adds every target of a comma-separated list (blanks allowed around the
// commas; an empty item is a bad target) to set, through target_reader.
// False at the first failure, described in failure.
bool read_target_list(std::string_view list, target_set& set, target_failure& failure);

// The two ways targets are written, which differ in their separators alone:
// a file's, separated by blanks, tabs, commas or line ends, '#' starting a
// comment that a line feed or a carriage return ends; and a list's, items
// between commas, blanks around an item trimmed, every item a target.
enum target_syntax { TARGETS_FILE, TARGETS_LIST };

// Reads targets fed in pieces of any size. Every target is read whole,
// however long.
struct target_reader {
    target_set* set = nullptr;
    target_syntax syntax = TARGETS_FILE;
    std::uint64_t line = 1;
    bool in_comment = false;
    char* text = nullptr;  // the target being read, across pieces; grown as it needs
    std::size_t len = 0;
    std::size_t room = 0;
    std::uint64_t text_line = 0;
    target_failure failure;
    dotted_scan_fn scan4 = scan_ipv4;  // the fast path's, the fastest the CPU has
};

// Starts reading into set.
void target_reader_start(target_reader& reader, target_set& set,
                         target_syntax syntax = TARGETS_FILE);

// Gives back what the reader holds; it may start again after.
void target_reader_free(target_reader& reader);

// Reads n more bytes; false at the first failure (reader.failure says it),
// after which the reader takes nothing more.
bool target_reader_feed(target_reader& reader, const char* bytes, std::size_t n);

// The end of the file: reads a last target that no separator ended.
bool target_reader_end(target_reader& reader);

}  // namespace vozad
