#include "set/run_sort.h"

#include <bit>
#include <cstring>

namespace vozad {

namespace {

// A run's sort key: width bits of first from bit shift up, 32 at most.
struct key_bits {
    unsigned shift;
    unsigned width;
    std::uint32_t mask() const { return width >= 32 ? ~0u : (1u << width) - 1; }
};

std::uint32_t key_of(ipv4_addr v, unsigned shift) {
    return shift >= 32 ? 0 : v >> shift;
}
std::uint32_t key_of(const ipv6_addr& v, unsigned shift) {
    return static_cast<std::uint32_t>((v >> shift).lo);
}

unsigned width_of(ipv4_addr v) {
    return static_cast<unsigned>(std::bit_width(v));
}
unsigned width_of(const ipv6_addr& v) {
    return bit_width(v);
}

// Groups at or below this size that share their key are finished by insertion.
constexpr std::size_t SMALL = 16;
constexpr unsigned DIGIT_BITS = 11, BUCKETS = 1u << DIGIT_BITS, MOST_PASSES = 3;

// The key for n runs whose firsts differ only below bit top: the bits just
// below top, enough that few runs share a key (about n / 8 of them, in
// pairs) in as few passes as that takes.
key_bits key_for(std::size_t n, unsigned top) {
    const unsigned wanted = static_cast<unsigned>(std::bit_width(n)) + 3;
    unsigned width = wanted <= DIGIT_BITS       ? DIGIT_BITS
                     : wanted <= 2 * DIGIT_BITS ? 2 * DIGIT_BITS
                                                : 32;
    if (width > top) width = top;
    return {top - width, width};
}

std::size_t digit_counts[MOST_PASSES][BUCKETS];

// Sorts a[0, n) by key, a pass for every 11 bits of it (skipping a digit
// that every run shares), the counts taken in one reading; returns a or b,
// wherever the sorted runs ended.
template <typename Run>
Run* sort_by_key(Run* a, Run* b, std::size_t n, key_bits key) {
    const unsigned passes = (key.width + DIGIT_BITS - 1) / DIGIT_BITS;
    const std::uint32_t mask = key.mask();
    const auto key_at = [&](const Run& r) { return key_of(r.first, key.shift) & mask; };
    auto& counts = digit_counts;
    std::memset(counts, 0, sizeof counts);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t k = key_at(a[i]);
        ++counts[0][k & (BUCKETS - 1)];
        ++counts[1][(k >> DIGIT_BITS) & (BUCKETS - 1)];
        ++counts[2][k >> (2 * DIGIT_BITS)];
    }
    Run* from = a;
    Run* to = b;
    for (unsigned pass = 0; pass < passes; ++pass) {
        const unsigned shift = pass * DIGIT_BITS;
        std::size_t* c = counts[pass];
        if (c[(key_at(from[0]) >> shift) & (BUCKETS - 1)] == n) continue;
        std::size_t at = 0;
        for (unsigned d = 0; d < BUCKETS; ++d) {
            const std::size_t here = c[d];
            c[d] = at;
            at += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            to[c[(key_at(from[i]) >> shift) & (BUCKETS - 1)]++] = from[i];
        Run* t = from;
        from = to;
        to = t;
    }
    return from;
}

template <typename Run>
void insertion_sort(Run* a, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        const Run r = a[i];
        std::size_t k = i;
        for (; k > 0 && a[k - 1].first > r.first; --k) a[k] = a[k - 1];
        a[k] = r;
    }
}

template <typename Run>
void sort_below(Run* a, Run* spare, std::size_t n, unsigned top);

// Sorts each group of a[0, n), sorted by key, that shares its key by the
// bits below it. Such runs are few, and sit together.
template <typename Run>
void sort_groups(Run* a, Run* spare, std::size_t n, key_bits key) {
    if (key.shift == 0) return;
    const std::uint32_t mask = key.mask();
    const auto key_at = [&](const Run& r) { return key_of(r.first, key.shift) & mask; };
    std::size_t start = 0;
    std::uint32_t start_key = key_at(a[0]);
    for (std::size_t i = 1; i <= n; ++i) {
        const std::uint32_t k = i < n ? key_at(a[i]) : ~start_key;
        if (i < n && k == start_key) continue;
        if (i - start > 1) sort_below(a + start, spare + start, i - start, key.shift);
        start = i;
        start_key = k;
    }
}

template <typename Run>
Run* sort_either(Run* a, Run* b, std::size_t n, unsigned top);

// Sorts a[0, n), whose firsts differ only below bit top, where it lies, with
// spare[0, n) to work in.
template <typename Run>
void sort_below(Run* a, Run* spare, std::size_t n, unsigned top) {
    // Groups this large are rare: a copy back costs little.
    const Run* const sorted = sort_either(a, spare, n, top);
    if (sorted != a) std::memcpy(static_cast<void*>(a), sorted, n * sizeof(Run));
}

// Sorts a[0, n), whose firsts differ only below bit top, into a or b, where
// the passes leave it, and returns which; the other is left in any order.
template <typename Run>
Run* sort_either(Run* a, Run* b, std::size_t n, unsigned top) {
    if (n <= SMALL) {
        insertion_sort(a, n);
        return a;
    }
    const key_bits key = key_for(n, top);
    Run* const sorted = sort_by_key(a, b, n, key);
    sort_groups(sorted, sorted == a ? b : a, n, key);
    return sorted;
}

template <typename Run>
Run* sort_all(Run* a, Run* b, std::size_t n) {
    // Only the bits below the highest one that differs need sorting.
    decltype(a[0].first) differ{};
    for (std::size_t i = 1; i < n; ++i) differ = differ | (a[i].first ^ a[0].first);
    return sort_either(a, b, n, width_of(differ));
}

}  // namespace

addr_run* sort_runs(addr_run* a, addr_run* b, std::size_t n) {
    return sort_all(a, b, n);
}
addr_run6* sort_runs(addr_run6* a, addr_run6* b, std::size_t n) {
    return sort_all(a, b, n);
}

}  // namespace vozad
