#pragma once

#include <cstddef>

namespace vozad {

// Writes of 32-40 KiB keep a 64 KiB pipe from stalling mid-write; 64 KiB and up
// measured about half as fast into pv.
inline constexpr std::size_t OUT_FLUSH_AT = 32 * 1024;
inline constexpr std::size_t OUT_SLACK = 8 * 1024;  // room for one rendering pass past it

// Standard output's buffer: bytes collect in data and leave through write(2).
struct out_buffer {
    int fd = 1;
    const char* invocation_name = "vozad";  // heads the write error message
    std::size_t len = 0;
    char data[OUT_FLUSH_AT + OUT_SLACK];
};

// Writes every pending byte, looping over short writes and EINTR. Any other
// failure is reported as "NAME: write error: REASON" and ends the process with
// status 1. Nothing pending means no write call.
void out_flush(out_buffer& out);

// Appends n bytes, flushing as the buffer fills.
void out_put(out_buffer& out, const char* bytes, std::size_t n);

inline void out_byte(out_buffer& out, char c) {
    if (out.len == sizeof out.data) out_flush(out);
    out.data[out.len++] = c;
}

}  // namespace vozad
