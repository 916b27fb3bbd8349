#pragma once

#include <cstdint>
#include <string_view>

namespace vozad {

// An IPv4 address in host order: 10.0.0.1 is 10 * 2^24 + 1.
using ipv4_addr = std::uint32_t;

struct parsed_addr {
    bool ok;
    ipv4_addr value;  // meaningful only when ok
};

// Reads dotted-quad text as inet_pton(AF_INET) does on Linux and the BSDs:
// four octets 0 to 255 without leading zeros, nothing else.
parsed_addr parse_addr(std::string_view text);

// Returns the dotted text of value in a buffer that the next call overwrites.
const char* format_dotted(ipv4_addr value);

}  // namespace vozad
