// The yardstick: a walk that converts and prints one address at a time, the
// way a straightforward implementation would.
//   printf_walk START END [STEP [hex]]
#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: printf_walk START END [STEP [hex]]\n");
        return 1;
    }
    in_addr a{};
    in_addr b{};
    if (inet_pton(AF_INET, argv[1], &a) != 1 || inet_pton(AF_INET, argv[2], &b) != 1) return 1;
    const std::uint64_t step = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    const bool hex = argc > 4;
    const std::uint64_t end = ntohl(b.s_addr);
    char text[INET_ADDRSTRLEN];
    for (std::uint64_t v = ntohl(a.s_addr); v <= end; v += step) {
        if (hex) {
            std::printf("%lx%c", static_cast<unsigned long>(v), '\n');
        } else {
            in_addr n{};
            n.s_addr = htonl(static_cast<std::uint32_t>(v));
            inet_ntop(AF_INET, &n, text, sizeof text);
            std::printf("%s%c", text, '\n');
        }
    }
    return 0;
}
