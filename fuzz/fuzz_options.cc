// The option scanner over a fuzzer-made argument vector: the input split at NUL
// bytes gives argv[1..n]. Every result is a letter of OPTION_STRING, '?', a
// long option's code, or -1, and every value points into argv. Each element is its own allocation,
// so a read past one is caught by the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::vector<char>> pieces(1, std::vector<char>{'v', 'o', 'z', 'a', 'd', '\0'});
    std::vector<char> piece;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            piece.push_back('\0');
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(static_cast<char>(data[i]));
        }
    }
    std::vector<char*> argv;
    for (auto& p : pieces) argv.push_back(p.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(pieces.size());

    vozad::opt_index = 0;
    // Each call consumes a letter or an element, so this many calls must reach -1.
    const std::size_t bound = size + 2;
    for (std::size_t calls = 0;; ++calls) {
        if (calls > bound) std::abort();
        const int c = vozad::next_option(argc, argv.data());
        if (vozad::opt_index < 1 || vozad::opt_index > argc) std::abort();
        if (c == -1) break;
        if (c > 255) {
            // A long option: one of the table's codes.
            bool known = false;
            for (const vozad::long_option_row& row : vozad::LONG_OPTIONS) known |= row.code == c;
            if (!known) std::abort();
        } else if (c != '?' && std::strchr(vozad::OPTION_STRING, c) == nullptr) {
            std::abort();
        }
        if (vozad::opt_arg != nullptr) {
            bool inside = false;
            for (int i = 1; i < argc && !inside; ++i) {
                const char* e = argv[static_cast<std::size_t>(i)];
                inside = vozad::opt_arg >= e && vozad::opt_arg <= e + std::strlen(e);
            }
            if (!inside) std::abort();
        }
    }
    return 0;
}
