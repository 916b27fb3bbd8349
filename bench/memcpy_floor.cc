// The floor of the rendering rows: BYTES bytes copied from one constant
// image of address text through vozad's own output buffer to standard
// output, as the walk would hand them over but with nothing to render.
//   memcpy_floor BYTES
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "out/out_buffer.h"

namespace {

vozad::out_buffer out;

// A dotted /24 as text: what a walk's chunk looks like.
char image[vozad::OUT_RESERVE_MAX];

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: memcpy_floor BYTES\n");
        return 2;
    }
    unsigned long long left = std::strtoull(argv[1], nullptr, 10);
    std::size_t len = 0;
    for (int d = 0; d < 256; ++d)
        len += static_cast<std::size_t>(
            std::snprintf(image + len, sizeof image - len, "10.123.45.%d\n", d));
    vozad::out_open(out, 1);
    while (left > 0) {
        const std::size_t n = left < len ? static_cast<std::size_t>(left) : len;
        char* p = vozad::out_reserve(out);
        std::memcpy(p, image, n);
        vozad::out_commit(out, p + n);
        left -= n;
    }
    vozad::out_flush(out);
    return 0;
}
