// parse_addr and parse_addr6 agree with the platform's inet_pton, and the
// text vozad writes of a value (dotted, RFC 5952, expanded) parses back to
// it, the platform's own RFC 5952 text the same where the C library writes
// that form (glibc dots ::a.b.c.d, which RFC 5952 does not).
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "addr/addr_text.h"

namespace {

vozad::ipv6_addr from_in6(const in6_addr& a) {
    vozad::ipv6_addr v;
    for (int i = 0; i < 16; ++i) v = v << 8 | vozad::u128_of(a.s6_addr[i]);
    return v;
}

void check_ipv6(const std::string& text) {
    const vozad::parsed_addr6 got = vozad::parse_addr6(text);
    in6_addr net{};
    const bool platform_ok = inet_pton(AF_INET6, text.c_str(), &net) == 1;
    if (got.ok != platform_ok) std::abort();
    if (!got.ok) return;
    if (got.value != from_in6(net)) std::abort();
    char ours[vozad::ADDR_TEXT_MAX + 1];
    for (auto put : {vozad::put_ipv6, vozad::put_ipv6_expanded}) {
        ours[put(ours, got.value)] = '\0';
        const vozad::parsed_addr6 back = vozad::parse_addr6(ours);
        if (!back.ok || back.value != got.value) std::abort();
    }
    ours[vozad::put_ipv6(ours, got.value)] = '\0';
    char platform[INET6_ADDRSTRLEN];
    if (inet_ntop(AF_INET6, &net, platform, sizeof platform) == nullptr) std::abort();
    const bool glibc_dots = got.value.hi == 0 && got.value.lo >> 32 == 0 && got.value.lo > 0xffff;
    if (!(glibc_dots && std::strchr(platform, '.') != nullptr) && std::strcmp(ours, platform) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));  // as argv text would be
    check_ipv6(text);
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
