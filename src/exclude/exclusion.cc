/*
 * Turns an exclusion pattern into a table of octet values and tests addresses against it.
 * parse_exclusion fills the table; exclusion_skip scans its slots, while exclusion_skip_fast reads
 * flags that build_exclude_lookup must first derive from that table. Both tests move an excluded
 * address to the end of its block, so adding a step leaves the block.
 */
#include "exclude/exclusion.h"

namespace vozad {

namespace {

unsigned octet(ipv4_addr a, int group) {
    return (a >> (24 - 8 * group)) & 0xffu;
}

// The last address of the block that octet `group` of a defines.
ipv4_addr block_last(ipv4_addr a, int group) {
    return a | static_cast<ipv4_addr>((std::uint64_t{1} << (24 - 8 * group)) - 1);
}

}  // namespace

exclusion_status parse_exclusion(const char* pattern, exclude_table& table) {
    for (auto& group : table.slot)
        for (auto& s : group) s = EXCLUDE_EMPTY;
    int group = 0;
    int slot = 0;
    int digits = 0;
    std::int32_t value = 0;
    for (const char* p = pattern;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            // Limits are checked at a value's first digit, so a separator after the 256th value is
            // still accepted.
            if (digits == 0) {
                if (group == EXCLUDE_GROUPS) return EXCLUSION_FIFTH_GROUP;
                if (slot == EXCLUDE_SLOTS) return EXCLUSION_TOO_MANY_VALUES;
            } else if (digits == EXCLUDE_DIGITS) {
                return EXCLUSION_LONG_VALUE;
            }
            value = value * 10 + (c - '0');
            ++digits;
            continue;
        }
        // Storing comes before the NUL test, so a value ending the pattern is kept; consecutive
        // separators store nothing.
        if (digits != 0) table.slot[group][slot++] = value;
        digits = 0;
        value = 0;
        if (c == '\0') return EXCLUSION_OK;
        // Dots past the fourth are harmless until a value follows them.
        if (c == '.' && group < EXCLUDE_GROUPS) {
            ++group;
            slot = 0;
        }
    }
}

bool exclusion_skip(ipv4_addr& current, const exclude_table& table) {
    for (int g = 0; g < EXCLUDE_GROUPS; ++g) {
        const auto o = static_cast<std::int32_t>(octet(current, g));
        for (int j = 0; j < EXCLUDE_SLOTS; ++j) {
            if (table.slot[g][j] == o) {
                current = block_last(current, g);
                return true;
            }
        }
    }
    return false;
}

void build_exclude_lookup(const exclude_table& table, exclude_lookup& lookup) {
    for (int g = 0; g < EXCLUDE_GROUPS; ++g) {
        for (auto& h : lookup.hit[g]) h = false;
        // Empty slots hold -1 and parsed values reach 999; either would index outside the row.
        for (std::int32_t v : table.slot[g])
            if (v >= 0 && v < 256) lookup.hit[g][v] = true;
    }
}

bool exclusion_skip_fast(ipv4_addr& current, const exclude_lookup& lookup, int groups) {
    for (int g = 0; g < groups; ++g) {
        if (lookup.hit[g][octet(current, g)]) {
            current = block_last(current, g);
            return true;
        }
    }
    return false;
}

}  // namespace vozad
