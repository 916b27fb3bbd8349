#pragma once

#include <cstdint>

#include "addr/addr_text.h"

namespace vozad {

inline constexpr int EXCLUDE_EMPTY = -1;  // a slot holding no value; never equals an octet
inline constexpr int EXCLUDE_GROUPS = 4;  // one group per octet, first octet first
inline constexpr int EXCLUDE_SLOTS = 256;
inline constexpr int EXCLUDE_DIGITS = 3;  // digit characters in one value, leading zeros included

// The values of an -e pattern: slot[g][j] is the j-th value listed for octet g.
struct exclude_table {
    std::int32_t slot[EXCLUDE_GROUPS][EXCLUDE_SLOTS];
};

// Why a pattern was refused; the first violation met reading left to right.
enum exclusion_status {
    EXCLUSION_OK,
    EXCLUSION_LONG_VALUE,       // a fourth digit character in one value
    EXCLUSION_TOO_MANY_VALUES,  // a 257th value in one group
    EXCLUSION_FIFTH_GROUP,      // a value after the fourth '.'
};

// Empties the table and fills it from pattern: groups split at '.', values are
// runs of digits, any other character ends a value. Never writes outside the
// table; on a refusal the table holds what was read before it.
exclusion_status parse_exclusion(const char* pattern, exclude_table& table);

// True when current is excluded; current then moves to the last address of the
// block its matching octet defines (itself for the last octet). The first
// matching group, in order 0 to 3, decides.
bool exclusion_skip(ipv4_addr& current, const exclude_table& table);

// The table as one flag per group and octet value: hit[g][v] is true when v
// is listed for group g. Values outside 0..255 can never match and are dropped.
struct exclude_lookup {
    bool hit[EXCLUDE_GROUPS][256];
};

// Fills lookup from table; lookup then answers exactly as table does.
void build_exclude_lookup(const exclude_table& table, exclude_lookup& lookup);

// The same answer and jump as exclusion_skip, in one lookup per group. Only
// the first `groups` groups (1 to 4) are looked at, as a walk that has fixed
// the leading octets of a block does once per block.
bool exclusion_skip_fast(ipv4_addr& current, const exclude_lookup& lookup,
                         int groups = EXCLUDE_GROUPS);

}  // namespace vozad
