#include "addr/addr_text.h"

#include <arpa/inet.h>

#include <cstring>

namespace vozad {

namespace {

// The common form, four octets of 1 to 3 digits without a leading zero, none
// above 255: read here, as inet_pton reads it. False leaves the text to
// inet_pton, which decides everything else.
bool read_common_form(std::string_view text, ipv4_addr& value) {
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
    if (ipv4_addr v; read_common_form(text, v)) return {true, v};
    // inet_pton wants a C string; no address is longer than 15 characters,
    // so anything longer is refused without copying.
    char copy[16];
    if (text.size() >= sizeof copy) return {false, 0};
    // A NUL would end the copy early: "10.0.0.1\0x" is no address.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr) return {false, 0};
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    in_addr net{};
    if (inet_pton(AF_INET, copy, &net) != 1) return {false, 0};
    return {true, ntohl(net.s_addr)};
}

const char* format_dotted(ipv4_addr value) {
    static char text[22];
    in_addr net{};
    net.s_addr = htonl(value);
    inet_ntop(AF_INET, &net, text, sizeof text);
    return text;
}

}  // namespace vozad
