#include <cstdint>
#include <cstdio>

#include "walk/walk.h"

namespace vozad {

void walk_range_plain(const run_settings& settings, ipv4_addr start, ipv4_addr end,
                      out_buffer& out) {
    char text[32];
    ipv4_addr current = start;
    for (;;) {
        if (!settings.exclude_on || !exclusion_skip(current, settings.exclude_table)) {
            const auto wide = static_cast<unsigned long>(current);
            const int delimiter = settings.delimiter;
            int n;
            if (settings.format == FMT_HEX)
                n = std::snprintf(text, sizeof text, "%lx%c", wide, delimiter);
            else if (settings.format == FMT_DEC)
                n = std::snprintf(text, sizeof text, "%lu%c", wide, delimiter);
            else
                n = std::snprintf(text, sizeof text, "%s%c", format_dotted(current), delimiter);
            out_put(out, text, static_cast<std::size_t>(n));
        }
        const std::uint64_t next =
            std::uint64_t{current} + static_cast<std::uint32_t>(settings.increment);
        if (next > end) return;
        current = static_cast<ipv4_addr>(next);
    }
}

}  // namespace vozad
