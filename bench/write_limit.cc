// The yardstick of the output rows: writes N bytes from one constant buffer
// in pieces as fast as write(2) takes them. The pieces are the size vozad
// would choose for this standard output (its own probe, so the rule lives in
// one place), or PIECE bytes when given.
//   write_limit BYTES [PIECE]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "out/write_plan.h"

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: write_limit BYTES [PIECE]\n");
        return 2;
    }
    unsigned long long left = std::strtoull(argv[1], nullptr, 10);
    const std::size_t piece =
        argc == 3 ? std::strtoul(argv[2], nullptr, 10) : vozad::probe_write_plan(1).write_size;
    if (piece == 0) return 2;
    // Address-like text, so the bytes cost the page cache what a list would.
    std::vector<char> buffer(piece);
    const char line[] = "10.123.45.67\n";
    for (std::size_t i = 0; i < piece; ++i) buffer[i] = line[i % (sizeof line - 1)];
    while (left > 0) {
        const std::size_t n = left < piece ? static_cast<std::size_t>(left) : piece;
        const ssize_t k = write(1, buffer.data(), n);
        if (k <= 0) {
            std::perror("write_limit");
            return 1;
        }
        left -= static_cast<unsigned long long>(k);
    }
    return 0;
}
