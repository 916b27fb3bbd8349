#pragma once

#include <cstddef>
#include <string>

#include "addr/addr_text.h"
#include "out/out_buffer.h"
#include "walk/walk.h"

namespace vozad_test {

// The test support's system calls: scratch.cc on POSIX, scratch_windows.cc.

// A file that lives in memory or in /tmp, already unlinked, open for reading
// and writing: memfd_create where it is, mkstemp elsewhere (or when the
// fallbacks are forced), a delete-on-close temporary file on Windows. -1 when
// none works.
int make_scratch_file(const char* name);

// pipe2(O_CLOEXEC), or pipe and FD_CLOEXEC where pipe2 is missing (or the
// fallbacks are forced), or a binary pipe no child inherits on Windows.
// Aborts on failure.
void make_cloexec_pipe(int fds[2]);

// Empties a scratch file and moves to its start; false when it cannot.
bool empty_scratch_file(int fd);

// Writes all n bytes to fd; false when it cannot.
bool write_bytes(int fd, const void* bytes, std::size_t n);

void close_fd(int fd);

// A new empty file of this process's own in the system's scratch folder:
// its path. Aborts on failure.
std::string make_scratch_path(const char* name);

// A new folder of this process's own in the system's scratch folder.
std::string make_scratch_dir(const char* name);

// At least bytes of memory ending exactly at a page no access is allowed to
// (the fence), for catching reads and writes past an end.
struct fenced_area {
    char* base;   // what map_fenced mapped
    char* fence;  // the first byte no access is allowed to
    std::size_t size;
};
fenced_area map_fenced(std::size_t bytes);
void unmap_fenced(const fenced_area& area);

#ifdef _WIN32
// Windows' own text for an error code, as FormatMessage gives it, without
// the line end.
std::string windows_error_text(unsigned long code);
#endif

// Every byte of the file behind fd, read from its start.
std::string file_contents(int fd);

// Every byte of the file at path; empty when it cannot be opened.
std::string file_contents(const std::string& path);

// Runs one fast walk, with a state of its own prepared with pass, into a
// memory file, flushes it and returns its bytes; counters, when given, get
// the walk's. Reuses one memory file, buffer and state for the whole process,
// so it is cheap to call in a loop and not reentrant.
std::string capture_walk(const vozad::walk_options& options, vozad::ipv4_addr start,
                         vozad::ipv4_addr end, vozad::blend_fn pass = vozad::blend_pass(),
                         vozad::walk_counters* counters = nullptr);

// The same for the plain walk.
std::string capture_plain(const vozad::walk_options& options, vozad::ipv4_addr start,
                          vozad::ipv4_addr end);

// Runs write_to(out) into the memory file and returns what it wrote.
template <typename F>
std::string capture_output(F write_to);

// The memory file and buffer capture_* use, emptied and opened.
vozad::out_buffer& capture_buffer();
// What the buffer holds once flushed.
std::string capture_finish();

template <typename F>
std::string capture_output(F write_to) {
    vozad::out_buffer& out = capture_buffer();
    write_to(out);
    return capture_finish();
}

// The CPU's own word on a feature, not the compiler's: whether /proc/cpuinfo
// lists flag ("avx2"); asked says whether there was a /proc/cpuinfo to ask.
bool cpu_lists(const char* flag, bool& asked);

}  // namespace vozad_test
