// The order over the whole space: every one of the 2^32 positions comes
// exactly once (a bitmap of 512 MiB). Too large for the unit tests; run by
// hand: build-bench/permutation_check [SEED].
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "order/permutation.h"

int main(int argc, char** argv) {
    const std::uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    const std::uint64_t n = std::uint64_t{1} << 32;
    const vozad::permutation p = vozad::make_permutation(n, seed);
    std::vector<std::uint64_t> seen(static_cast<std::size_t>(n / 64));
    std::uint64_t batch[4096];
    for (std::uint64_t i = 0; i < n; i += 4096) {
        vozad::permute_batch(p, i, 1, 4096, batch);
        for (const std::uint64_t x : batch) {
            const auto word = static_cast<std::size_t>(x / 64);
            if (x >= n || (seen[word] >> (x % 64) & 1) != 0) {
                std::printf("seed %llu: position %llu repeats or is out of range\n",
                            static_cast<unsigned long long>(seed),
                            static_cast<unsigned long long>(x));
                return 1;
            }
            seen[word] |= std::uint64_t{1} << (x % 64);
        }
    }
    std::printf("seed %llu: all 4294967296 positions once each\n",
                static_cast<unsigned long long>(seed));
    return 0;
}
