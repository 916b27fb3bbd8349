// The fast walk and the plain walk write the same bytes for fuzzer-chosen
// start, length, format, delimiter, increment and -e pattern (a few thousand
// addresses at most), reaching whole chunks at step 1 on purpose.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capture.h"
#include "walk/walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // start (4) | length (2) | format (1) | delimiter (1) | increment (4) | flags (1) | pattern
    if (size < 13) return 0;
    std::uint32_t start;
    std::uint16_t length;
    std::uint32_t raw_step;
    std::memcpy(&start, data, 4);
    std::memcpy(&length, data + 4, 2);
    std::memcpy(&raw_step, data + 8, 4);
    static vozad::exclude_table table;
    vozad::walk_options s;
    s.format = static_cast<vozad::addr_format>(data[6] % (vozad::FMT_COUNT + 1));
    s.delimiter = static_cast<char>(data[7]);
    // Steps from 1 to 2^31 - 1, small ones most often, and 1 itself (the image
    // path) as often as all the others.
    s.step = data[12] & 1 ? raw_step % 300 + 1 : raw_step % 2147483647u + 1;
    if (data[12] & 4) s.step = 1;
    // A start just before a chunk boundary of every rendering (a multiple of
    // 256 and of 1000), so that whole chunks follow a partial one.
    if (data[12] & 8) start = start - start % 256000 - (length >> 12);
    const std::uint64_t visits = length % (s.step == 1 ? 4096u : 2048u) + 1;
    const std::uint64_t span = std::min<std::uint64_t>((visits - 1) * s.step, 0xffffffffu - start);
    const auto end = static_cast<vozad::ipv4_addr>(start + span);
    if (data[12] & 2) {
        std::string pattern(reinterpret_cast<const char*>(data + 13), size - 13);
        pattern = pattern.substr(0, pattern.find('\0'));
        if (vozad::parse_exclusion(pattern.c_str(), table) != vozad::EXCLUSION_OK) return 0;
        s.exclude = &table;
    }
    if (vozad_test::capture_walk(s, start, end) != vozad_test::capture_plain(s, start, end))
        std::abort();
    return 0;
}
