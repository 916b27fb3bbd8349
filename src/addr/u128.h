#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>

// An unsigned 128-bit integer as two 64-bit halves: the same value and the
// same wrapping arithmetic on every target, 32-bit ones included, where the
// compiler has no __int128.

namespace vozad {

struct u128 {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;

    friend constexpr bool operator==(const u128&, const u128&) = default;
    friend constexpr std::strong_ordering operator<=>(const u128& a, const u128& b) {
        if (a.hi != b.hi) return a.hi <=> b.hi;
        return a.lo <=> b.lo;
    }
};

inline constexpr u128 U128_MAX{~std::uint64_t{0}, ~std::uint64_t{0}};

constexpr u128 u128_of(std::uint64_t v) {
    return {0, v};
}

// Stores v in one 16-byte store where the CPU has one: a later whole load
// of it then takes the value at once, which after two 8-byte stores it would
// wait for until both were written.
inline void store_whole(u128& to, u128 v) {
#if defined(__GNUC__) || defined(__clang__)
    using pair = std::uint64_t __attribute__((vector_size(16)));
    const pair both = {v.hi, v.lo};
    std::memcpy(static_cast<void*>(&to), &both, sizeof to);
#else
    to = v;
#endif
}

// Sums and differences wrap modulo 2^128.
constexpr u128 operator+(u128 a, u128 b) {
    const std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
}
constexpr u128 operator-(u128 a, u128 b) {
    return {a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo};
}
constexpr u128 operator+(u128 a, std::uint64_t b) {
    return a + u128_of(b);
}
constexpr u128 operator-(u128 a, std::uint64_t b) {
    return a - u128_of(b);
}
constexpr u128 operator&(u128 a, u128 b) {
    return {a.hi & b.hi, a.lo & b.lo};
}
constexpr u128 operator|(u128 a, u128 b) {
    return {a.hi | b.hi, a.lo | b.lo};
}
constexpr u128 operator^(u128 a, u128 b) {
    return {a.hi ^ b.hi, a.lo ^ b.lo};
}
constexpr u128 operator~(u128 a) {
    return {~a.hi, ~a.lo};
}

// Shifts by 0 to 127 places; 128 or more gives 0.
constexpr u128 operator<<(u128 a, unsigned n) {
    if (n >= 128) return {};
    if (n >= 64) return {a.lo << (n - 64), 0};
    if (n == 0) return a;
    return {a.hi << n | a.lo >> (64 - n), a.lo << n};
}
constexpr u128 operator>>(u128 a, unsigned n) {
    if (n >= 128) return {};
    if (n >= 64) return {0, a.hi >> (n - 64)};
    if (n == 0) return a;
    return {a.hi >> n, a.lo >> n | a.hi << (64 - n)};
}

// The value with the low n bits set (n 0 to 128).
constexpr u128 low_bits(unsigned n) {
    return n >= 128 ? U128_MAX : (u128_of(1) << n) - u128_of(1);
}

// Significant bits: 0 for 0, 128 when the top bit is set.
constexpr unsigned bit_width(u128 a) {
    return a.hi != 0 ? 64 + static_cast<unsigned>(std::bit_width(a.hi))
                     : static_cast<unsigned>(std::bit_width(a.lo));
}

// Trailing zero bits: 128 for 0.
constexpr unsigned countr_zero(u128 a) {
    return a.lo != 0 ? static_cast<unsigned>(std::countr_zero(a.lo))
                     : 64 + static_cast<unsigned>(std::countr_zero(a.hi));
}

// a * m + add modulo 2^128, and what is carried past 2^128 (as the top word).
struct u128_product {
    u128 value;
    std::uint64_t carry;
};
constexpr u128_product multiply_add(u128 a, std::uint32_t m, std::uint32_t add) {
    // 32-bit limbs, so that no product needs more than 64 bits.
    const std::uint64_t limbs[4] = {a.lo & 0xffffffffu, a.lo >> 32, a.hi & 0xffffffffu, a.hi >> 32};
    std::uint64_t out[4] = {};
    std::uint64_t carry = add;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t t = limbs[i] * m + carry;
        out[i] = t & 0xffffffffu;
        carry = t >> 32;
    }
    return {{out[3] << 32 | out[2], out[1] << 32 | out[0]}, carry};
}

// a / d and a % d (d >= 1).
struct u128_division {
    u128 quotient;
    std::uint32_t remainder;
};
constexpr u128_division divide(u128 a, std::uint32_t d) {
    const std::uint64_t limbs[4] = {a.hi >> 32, a.hi & 0xffffffffu, a.lo >> 32, a.lo & 0xffffffffu};
    std::uint64_t q[4] = {};
    std::uint64_t r = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t t = r << 32 | limbs[i];
        q[i] = t / d;
        r = t % d;
    }
    return {{q[0] << 32 | q[1], q[2] << 32 | q[3]}, static_cast<std::uint32_t>(r)};
}

}  // namespace vozad
