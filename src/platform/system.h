#pragma once

// What vozad asks of the system it runs on, the only place that includes a
// system's own headers: system.cc for POSIX (Linux, macOS, the BSDs),
// system_windows.cc for Windows. Descriptors are the C runtime's on both.

#include <cstddef>
#include <cstdint>

namespace vozad {

// What standard output is, as far as the write plan cares.
enum write_kind { WRITE_FILE, WRITE_BLOCK_DEVICE, WRITE_CHAR_DEVICE, WRITE_PIPE, WRITE_OTHER };

// What the system says of a descriptor.
struct write_facts {
    write_kind kind = WRITE_OTHER;
    long page = 0;                  // what the system reports; <= 0 when unknown
    std::size_t pipe_capacity = 0;  // 0 when it cannot be asked
    std::uint64_t position = 0;     // the descriptor's position, 0 when it has none
    std::uint64_t size = 0;         // a file's size
    bool append = false;            // every write lands at the end (O_APPEND)
};

// Asks the system about fd once. Never fails: what cannot be asked stays at
// the defaults above (and any fault shows at the first write).
write_facts gather_write_facts(int fd);

// Readies the process: on POSIX SIGPIPE takes its default action and is
// unblocked, whatever the parent left; on Windows the standard streams carry
// bytes as they are (no CR before LF, no end at ^Z).
void system_start();

// One write of up to n bytes: how many landed, or -1 with errno set. A gone
// reader is EPIPE or ECONNRESET on every system. Windows writes the handle
// with WriteFile, never through a text-mode stream.
std::ptrdiff_t system_write(int fd, const void* bytes, std::size_t n);

// Waits until fd takes bytes, as poll(2) with POLLOUT: > 0 ready, 0 timed
// out, -1 with errno set. select(2) on macOS, whose poll cannot wait on a
// terminal; at once on Windows, whose standard handles always block.
int system_wait(int fd, int timeout_ms);

// Raises SIGPIPE, whose default action ends the process, as the kernel
// ends a writer whose reader has gone. False where the system has no such
// signal (Windows).
bool system_raise_sigpipe();

// The system's text for a failure with errno error: strerror's, or on
// Windows the message of the failed call behind it.
const char* system_error_text(int error);

// argv[0] as messages name vozad: as given on POSIX; on Windows its base name
// without ".exe", as a shell user typed it.
const char* system_program_name(const char* argv0);

// A seed that differs from run to run: the system's random source, or the
// clock and the process when it has none (a sandbox); random says which.
struct system_seed_draw {
    std::uint64_t value;
    bool random;
};
system_seed_draw system_seed();

// A file opened to read its bytes as they are: a descriptor, or -1 with errno.
int system_open_read(const char* path);
// As read(2): bytes read, 0 at the end, -1 with errno set.
std::ptrdiff_t system_read(int fd, void* bytes, std::size_t n);
void system_close(int fd);

// Memory for a large table read at random (a shuffle's index), or null:
// where the system has them, in huge pages, whose fewer translations a
// random lookup misses less often. Freed by system_free_table.
void* system_alloc_table(std::size_t n);
void system_free_table(void* table);

// A growing array's memory (a run set's runs): block, of size bytes (0 for
// none yet), moved to one of n bytes (n > size) keeping its first used
// bytes, or null with block untouched. Large ones are whole huge pages
// where the system gives them on request, grown in place or moved by the
// page tables rather than copied: a few faults where there would be one a
// 4 KiB page. Freed by system_free_array with the size it was given.
void* system_grow_array(void* block, std::size_t size, std::size_t used, std::size_t n);
void system_free_array(void* block, std::size_t size);

}  // namespace vozad
