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

bool read_wide_number(std::string_view text, u128& value) {
    if (text.empty()) return false;
    u128 v;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const u128_product next = multiply_add(v, 10, static_cast<std::uint32_t>(c - '0'));
        if (next.carry != 0) return false;
        v = next.value;
    }
    value = v;
    return true;
}

bool read_strict_number(std::string_view text, std::uint64_t max, std::uint64_t& value) {
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (max - d) / 10) return false;
        v = v * 10 + d;
    }
    value = v;
    return true;
}

bool read_shard(std::string_view text, std::uint64_t& k, std::uint64_t& n) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return false;
    const std::uint64_t most = std::uint64_t{1} << 32;
    return read_strict_number({text.data(), slash}, most, k) &&
           read_strict_number({text.data() + slash + 1, text.size() - slash - 1}, most, n) &&
           k >= 1 && k <= n;
}

}  // namespace vozad
