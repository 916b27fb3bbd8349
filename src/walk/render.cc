#include "walk/render.h"

namespace vozad {

unsigned render_address(char* p, ipv4_addr v, const text_style& style) {
    if (style.reverse) return put_reverse_ipv4(p, v);
    switch (style.format) {  // no default: a new rendering without its case does not compile
        case FMT_HEX:
            return put_hex(p, std::uint64_t{v});
        case FMT_DEC:
            return put_decimal(p, std::uint64_t{v});
        case FMT_DOT:
        case FMT_COUNT:
            break;
    }
    return put_dotted(p, v);
}

unsigned render_address(char* p, ipv6_addr v, const text_style& style) {
    if (style.reverse) return put_reverse_ipv6(p, v);
    switch (style.format) {
        case FMT_HEX:
            return put_hex(p, v);
        case FMT_DEC:
            return put_decimal(p, v);
        case FMT_DOT:
        case FMT_COUNT:
            break;
    }
    return style.expanded ? put_ipv6_expanded(p, v) : put_ipv6(p, v);
}

}  // namespace vozad
