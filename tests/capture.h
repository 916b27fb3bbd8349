#pragma once

#include <string>

#include "addr/addr_text.h"
#include "out/out_buffer.h"
#include "walk/walk.h"

namespace vozad_test {

// A file that lives in memory or in /tmp, already unlinked, open for reading
// and writing: memfd_create where it is, mkstemp elsewhere (or when the
// fallbacks are forced). -1 when neither works.
int make_scratch_file(const char* name);

// pipe2(O_CLOEXEC), or pipe and FD_CLOEXEC where pipe2 is missing (or the
// fallbacks are forced). Aborts on failure.
void make_cloexec_pipe(int fds[2]);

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

}  // namespace vozad_test
