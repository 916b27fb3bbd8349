#include "cli/settings.h"

namespace vozad {

addr_format parse_format(std::string_view word) {
    for (const format_row& row : FORMAT_ROWS)
        if (word == row.word) return row.format;
    return FMT_COUNT;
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
