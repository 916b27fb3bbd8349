// parse_addr agrees with the platform's inet_pton, and format_dotted's text
// parses back to the same value.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "addr/addr_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));  // as argv text would be
    const vozad::parsed_addr got = vozad::parse_addr(text);
    in_addr net{};
    const bool platform_ok = inet_pton(AF_INET, text.c_str(), &net) == 1;
    if (got.ok != platform_ok) std::abort();
    if (!got.ok) return 0;
    if (got.value != ntohl(net.s_addr)) std::abort();
    const vozad::parsed_addr back = vozad::parse_addr(vozad::format_dotted(got.value));
    if (!back.ok || back.value != got.value) std::abort();
    return 0;
}
