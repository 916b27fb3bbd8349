#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/system.h"  // write_facts, gather_write_facts

namespace vozad {

// The largest write, and a file's write size. Into the page cache, 1 MiB
// writes now and then cost several times as much (large folios), and 512 KiB
// gained nothing over 256 KiB.
inline constexpr std::size_t OUT_MAX_WRITE = 256 * 1024;
// Where fd 1 is neither a file nor a pipe whose size can be asked.
inline constexpr std::size_t OUT_OTHER_WRITE = 32 * 1024;
inline constexpr std::size_t OUT_DEFAULT_PAGE = 4096;

// How standard output is written: in pieces of about write_size bytes that
// end on a page boundary of where they land.
struct write_plan {
    std::size_t write_size = OUT_OTHER_WRITE;  // W: write once this much is pending
    std::size_t page = OUT_DEFAULT_PAGE;       // P: a power of two, at most OUT_MAX_WRITE
    std::uint64_t offset = 0;                  // o: where the next written byte lands
};

// The plan for those facts, asking nothing. A file or a block or character
// device (a terminal, /dev/null: each takes a write whole) gets
// OUT_MAX_WRITE; a pipe whose capacity is known pipe_write_size of it;
// anything else OUT_OTHER_WRITE; and never less than one page (64 KiB
// pages: every write is at least a page). The page is the reported one when
// it is a power of two up to OUT_MAX_WRITE, else OUT_DEFAULT_PAGE. The offset
// is a file's size under O_APPEND, else the position.
write_plan plan_writes(const write_facts& facts);

// plan_writes(gather_write_facts(fd)).
write_plan probe_write_plan(int fd);

// A pipe's write size: half its capacity, so the reader drains one half while
// vozad fills the other, at most OUT_MAX_WRITE, in whole pages, at least one.
std::size_t pipe_write_size(std::size_t capacity, std::size_t page);

// How many of n pending bytes to write now: all of them when last, none
// while n < write_size, else round_down(offset + write_size, page) - offset,
// which is at least 1 because write_size >= page.
std::size_t bytes_to_write(const write_plan& plan, std::size_t n, bool last);

}  // namespace vozad
