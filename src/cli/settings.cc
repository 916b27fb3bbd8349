#include "cli/settings.h"

#include <climits>

namespace vozad {

addr_format parse_format(std::string_view word) {
    for (const format_row& row : FORMAT_ROWS)
        if (word == row.word) return row.format;
    return FMT_COUNT;
}

int read_number(std::string_view text) {
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
    // The C locale's white space, as atoi skips it.
    while (at(i) == ' ' || (at(i) >= '\t' && at(i) <= '\r')) ++i;
    const bool negative = at(i) == '-';
    if (at(i) == '-' || at(i) == '+') ++i;
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; at(i) >= '0' && at(i) <= '9'; ++i) {
        magnitude = magnitude * 10 + (at(i) - '0');
        if (magnitude > limit) magnitude = limit;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace vozad
