// A shuffled IPv6 list of 2^32 positions, whole: ::/96 less ::/112, beside
// 1::/112 (two stretches, so the index is asked), every position permuted
// and looked up once, each address marked in a bitmap of 512 MiB; with
// "wide", 2^33 positions of the wide network (::/95 less nothing, 1 GiB).
// Too large for the unit tests; run by hand:
// build-bench/shuffle6_check [SEED] [wide].
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "order/permutation.h"
#include "order/position_list.h"
#include "order/wide_permutation.h"

using namespace vozad;

namespace {

run_set6 include, omit;
position_list6 positions;

// The address's place in 0 .. n - 1: ::/96's offset, 1::/112's in the
// 65536 places that ::/112 leaves.
std::uint64_t place_of(ipv6_addr v, bool wide) {
    if (wide || v.hi == 0) return v.lo;
    return v.lo & 0xffffu;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    const bool wide = argc > 2 && std::strcmp(argv[2], "wide") == 0;
    const std::uint64_t n = wide ? std::uint64_t{1} << 33 : std::uint64_t{1} << 32;
    if (wide) {
        if (!run_set_add(include, {}, u128_of(n - 1))) return 2;
    } else {
        if (!run_set_add(include, {}, u128_of(0xffffffffu)) ||
            !run_set_add(include, {1, 0}, {1, 0xffff}) || !run_set_add(omit, {}, u128_of(0xffff)))
            return 2;
    }
    if (!run_set_merge(include) || !run_set_merge(omit) ||
        !build_position_list(positions, include, omit, 1))
        return 2;
    if (positions.n.low != u128_of(n)) {
        std::printf("the list has the wrong size\n");
        return 1;
    }
    const permutation narrow = make_permutation(wide ? 1 : n, seed);
    const wide_permutation broad = make_wide_permutation({u128_of(n), 0}, seed);
    std::vector<std::uint64_t> seen(static_cast<std::size_t>(n / 64));
    constexpr std::size_t BATCH = 4096;
    std::vector<std::uint64_t> at(BATCH);
    std::vector<u128> q(BATCH);
    std::vector<ipv6_addr> found(BATCH);
    for (std::uint64_t i = 0; i < n; i += BATCH) {
        if (wide) {
            for (std::size_t t = 0; t < BATCH; ++t) q[t] = permute(broad, {u128_of(i + t), 0}).low;
        } else {
            permute_batch(narrow, i, 1, BATCH, at.data());
            for (std::size_t t = 0; t < BATCH; ++t) q[t] = u128_of(at[t]);
        }
        addresses_at(positions, q.data(), BATCH, found.data());
        for (const ipv6_addr v : found) {
            const std::uint64_t x = place_of(v, wide);
            const auto word = static_cast<std::size_t>(x / 64);
            if (x >= n || (seen[word] >> (x % 64) & 1) != 0) {
                std::printf("seed %llu: an address repeats or is out of the list\n",
                            static_cast<unsigned long long>(seed));
                return 1;
            }
            seen[word] |= std::uint64_t{1} << (x % 64);
        }
    }
    std::printf("seed %llu: all %llu addresses once each (%s network)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(n),
                wide ? "wide" : "narrow");
    free_position_list(positions);
    return 0;
}
