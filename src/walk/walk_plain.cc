#include <cstdint>
#include <cstdio>

#include "walk/walk.h"

namespace vozad {

void walk_range_plain(const walk_options& options, ipv4_addr start, ipv4_addr end,
                      out_buffer& out) {
    char text[32];
    ipv4_addr current = start;
    for (;;) {
        if (options.exclude == nullptr || !exclusion_skip(current, *options.exclude)) {
            const auto wide = static_cast<unsigned long>(current);
            const int delimiter = static_cast<unsigned char>(options.delimiter);
            int n = 0;
            // No default: a new rendering without its conversion here does not compile.
            switch (options.format) {
                case FMT_HEX:
                    n = std::snprintf(text, sizeof text, "%lx%c", wide, delimiter);
                    break;
                case FMT_DEC:
                    n = std::snprintf(text, sizeof text, "%lu%c", wide, delimiter);
                    break;
                case FMT_DOT:
                case FMT_COUNT:
                    n = std::snprintf(text, sizeof text, "%s%c", format_dotted(current), delimiter);
                    break;
            }
            out_put(out, text, static_cast<std::size_t>(n));
        }
        const std::uint64_t next = std::uint64_t{current} + options.step;
        if (next > end) return;
        current = static_cast<ipv4_addr>(next);
    }
}

}  // namespace vozad
