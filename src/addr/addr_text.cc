#include "addr/addr_text.h"

#include <arpa/inet.h>

#include <cstring>

namespace vozad {

parsed_addr parse_addr(std::string_view text) {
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
