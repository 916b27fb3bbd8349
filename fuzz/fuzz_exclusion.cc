// parse_exclusion on any pattern (refusals included), then the slot scan and
// the lookup on addresses taken from the bytes after the pattern's NUL: both
// agree, and a jump only moves an address forward to the end of its block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exclude/exclusion.h"

namespace {

void check(vozad::ipv4_addr a, const vozad::exclude_table& table,
           const vozad::exclude_lookup& lookup) {
    vozad::ipv4_addr slow = a;
    vozad::ipv4_addr fast = a;
    const bool slow_hit = vozad::exclusion_skip(slow, table);
    const bool fast_hit = vozad::exclusion_skip_fast(fast, lookup);
    if (slow_hit != fast_hit || slow != fast) std::abort();
    if (!slow_hit && slow != a) std::abort();
    if (slow_hit && slow != a && slow != (a | 0xffu) && slow != (a | 0xffffu) &&
        slow != (a | 0xffffffu))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = bytes.find('\0');
    const std::string pattern = bytes.substr(0, nul);
    static vozad::exclude_table table;
    static vozad::exclude_lookup lookup;
    const vozad::exclusion_status status = vozad::parse_exclusion(pattern.c_str(), table);
    if (status > vozad::EXCLUSION_FIFTH_GROUP) std::abort();
    vozad::build_exclude_lookup(table, lookup);
    for (vozad::ipv4_addr a : {0u, 0xffffffffu, 0x0a000005u, 0xc0a80464u}) check(a, table, lookup);
    if (nul == std::string::npos) return 0;
    for (std::size_t i = nul + 1; i + 4 <= size; i += 4) {
        vozad::ipv4_addr a;
        std::memcpy(&a, data + i, 4);
        check(a, table, lookup);
    }
    return 0;
}
