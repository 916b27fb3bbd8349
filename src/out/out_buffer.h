#pragma once

#include <cstddef>

#include "out/write_plan.h"

namespace vozad {

// The most a writer may append after one out_reserve.
inline constexpr std::size_t OUT_RESERVE_MAX = 16 * 1024;

// The system calls the buffer writes through, replaceable in tests.
struct out_calls {
    std::ptrdiff_t (*write)(int fd, const void* bytes, std::size_t n);  // as system_write
    int (*wait)(int fd, int timeout_ms);                                // as system_wait
};
// system_write and system_wait.
extern const out_calls OUT_SYSTEM_CALLS;

// Standard output's buffer: bytes collect in data and leave through write(2)
// as plan says. Invariant between calls: len < plan.write_size + OUT_RESERVE_MAX.
struct out_buffer {
    int fd = 1;
    const out_calls* calls = &OUT_SYSTEM_CALLS;
    write_plan plan;
    std::size_t len = 0;
    // Page-aligned, so the kernel copies from whole pages into whole pages.
    alignas(4096) char data[OUT_MAX_WRITE + OUT_RESERVE_MAX];
};

// Points out at fd and sizes its writes for what fd is (probe_write_plan).
void out_open(out_buffer& out, int fd);

// Writes whole pages while plan.write_size or more bytes are pending, keeping
// the tail. Writes loop over short writes and EINTR, and wait in poll(2)
// while a non-blocking fd is full. A gone reader (EPIPE, ECONNRESET) ends the
// process by SIGPIPE; any other failure is reported as "NAME: write error:
// REASON" (fail_write).
void out_drain(out_buffer& out);

// Writes every pending byte, failing as out_drain does. Nothing pending means
// no write call.
void out_flush(out_buffer& out);

// Reservation: out_reserve drains if need be and returns where the next
// OUT_RESERVE_MAX bytes may be written; the writer then appends at most that
// many and hands the end of what it wrote to out_commit.
inline char* out_reserve(out_buffer& out) {
    if (out.len >= out.plan.write_size) out_drain(out);
    return out.data + out.len;
}
inline void out_commit(out_buffer& out, const char* end) {
    out.len = static_cast<std::size_t>(end - out.data);
}

// Appends n bytes, or one, through reservations.
void out_put(out_buffer& out, const char* bytes, std::size_t n);

inline void out_byte(out_buffer& out, char c) {
    char* p = out_reserve(out);
    *p = c;
    out_commit(out, p + 1);
}

}  // namespace vozad
