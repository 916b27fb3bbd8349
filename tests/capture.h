#pragma once

#include <string>

#include "addr/addr_text.h"
#include "out/out_buffer.h"
#include "walk/walk.h"

namespace vozad_test {

using walk_fn = void (*)(const vozad::walk_options&, vozad::ipv4_addr, vozad::ipv4_addr,
                         vozad::out_buffer&);

// Every byte of the file behind fd, read from its start.
std::string file_contents(int fd);

// Every byte of the file at path; empty when it cannot be opened.
std::string file_contents(const std::string& path);

// Runs one walk into a memory file, flushes it and returns its bytes. Reuses
// one memory file and one buffer for the whole process, so it is cheap to
// call in a loop and not reentrant.
std::string capture_walk(walk_fn walk, const vozad::walk_options& options, vozad::ipv4_addr start,
                         vozad::ipv4_addr end);

}  // namespace vozad_test
