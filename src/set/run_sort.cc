#include "set/run_sort.h"

#include <bit>
#include <cstring>

namespace vozad {

namespace {

// A run's sort key: the 32 bits of first below bit top (all of first when
// top is 32 or less, the bits above top being the same in every run).
std::uint32_t window(ipv4_addr v, unsigned) {
    return v;
}
std::uint32_t window(const ipv6_addr& v, unsigned top) {
    return top <= 32 ? static_cast<std::uint32_t>(v.lo)
                     : static_cast<std::uint32_t>((v >> (top - 32)).lo);
}

unsigned width_of(ipv4_addr v) {
    return static_cast<unsigned>(std::bit_width(v));
}
unsigned width_of(const ipv6_addr& v) {
    return bit_width(v);
}

// Groups at or below this size that share their window are finished by insertion.
constexpr std::size_t SMALL = 16;
constexpr unsigned DIGITS = 3, DIGIT_BITS = 11, BUCKETS = 1u << DIGIT_BITS;

std::size_t digit_counts[DIGITS][BUCKETS];

// Sorts a[0, n) by window, three passes of 11 bits (skipping a digit that
// every run shares), its counts taken in one reading; returns a or b,
// wherever the sorted runs ended.
template <typename Run>
Run* sort_by_window(Run* a, Run* b, std::size_t n, unsigned top) {
    auto& counts = digit_counts;
    std::memset(counts, 0, sizeof counts);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t w = window(a[i].first, top);
        ++counts[0][w & (BUCKETS - 1)];
        ++counts[1][(w >> DIGIT_BITS) & (BUCKETS - 1)];
        ++counts[2][w >> (2 * DIGIT_BITS)];
    }
    Run* from = a;
    Run* to = b;
    for (unsigned pass = 0; pass < DIGITS; ++pass) {
        const unsigned shift = pass * DIGIT_BITS;
        std::size_t* c = counts[pass];
        if (c[(window(from[0].first, top) >> shift) & (BUCKETS - 1)] == n) continue;
        std::size_t at = 0;
        for (unsigned d = 0; d < BUCKETS; ++d) {
            const std::size_t here = c[d];
            c[d] = at;
            at += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            to[c[(window(from[i].first, top) >> shift) & (BUCKETS - 1)]++] = from[i];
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

// Sorts each group of sorted a[0, n) that shares its window by the bits
// below it. Such runs are few in most lists, and sit together.
template <typename Run>
void sort_groups(Run* a, Run* spare, std::size_t n, unsigned top) {
    if (top <= 32) return;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        if (i < n && window(a[i].first, top) == window(a[start].first, top)) continue;
        if (i - start > 1) sort_below(a + start, spare + start, i - start, top - 32);
        start = i;
    }
}

// Sorts a[0, n), whose firsts differ only below bit top, where it lies, with
// spare[0, n) to work in.
template <typename Run>
void sort_below(Run* a, Run* spare, std::size_t n, unsigned top) {
    if (n <= SMALL) {
        insertion_sort(a, n);
        return;
    }
    const Run* sorted = sort_by_window(a, spare, n, top);
    if (sorted != a) std::memcpy(static_cast<void*>(a), sorted, n * sizeof(Run));
    sort_groups(a, spare, n, top);
}

template <typename Run>
void sort_all(Run* from, Run* to, std::size_t n) {
    if (n == 0) return;
    // Only the bits below the highest one that differs need sorting.
    decltype(from[0].first) differ{};
    for (std::size_t i = 1; i < n; ++i) differ = differ | (from[i].first ^ from[0].first);
    const unsigned top = width_of(differ);
    if (n <= SMALL) {
        std::memcpy(static_cast<void*>(to), from, n * sizeof(Run));
        insertion_sort(to, n);
        return;
    }
    const Run* sorted = sort_by_window(from, to, n, top);
    if (sorted != to) std::memcpy(static_cast<void*>(to), sorted, n * sizeof(Run));
    sort_groups(to, from, n, top);
}

}  // namespace

void sort_runs(addr_run* from, addr_run* to, std::size_t n) {
    sort_all(from, to, n);
}
void sort_runs(addr_run6* from, addr_run6* to, std::size_t n) {
    sort_all(from, to, n);
}

}  // namespace vozad
