#include "addr/addr_text.h"

namespace vozad {

namespace {

// The dotted form inet_pton(AF_INET) accepts on Linux and the BSDs: four
// octets of 1 to 3 digits, none with a leading zero or above 255, three dots
// between them and nothing else. vozad's own code, so no system links a
// socket library for it; held to the platform's by a test and a fuzzer.
bool read_dotted(std::string_view text, ipv4_addr& value) {
    if (text.size() < 7 || text.size() > 15) return false;
    std::size_t at = 0;
    ipv4_addr v = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
        unsigned n = 0, digits = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3; ++digits)
            n = n * 10 + static_cast<unsigned>(text[at++] - '0');
        if (digits == 0 || n > 255 || (digits > 1 && text[at - digits] == '0')) return false;
        v = v << 8 | n;
    }
    if (at != text.size()) return false;
    value = v;
    return true;
}

}  // namespace

parsed_addr parse_addr(std::string_view text) {
    ipv4_addr v = 0;
    if (!read_dotted(text, v)) return {false, 0};
    return {true, v};
}

const char* format_dotted(ipv4_addr value) {
    static char text[22];
    char* p = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = (value >> shift) & 0xff;
        if (octet >= 100) *p++ = static_cast<char>('0' + octet / 100);
        if (octet >= 10) *p++ = static_cast<char>('0' + octet / 10 % 10);
        *p++ = static_cast<char>('0' + octet % 10);
        if (shift != 0) *p++ = '.';
    }
    *p = '\0';
    return text;
}

}  // namespace vozad
