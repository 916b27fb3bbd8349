#include "capture.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace vozad_test {

namespace {
int memory_file() {
    static const int fd = make_scratch_file("walk");
    return fd;
}
vozad::out_buffer out;
vozad::walk_state state;
}  // namespace

vozad::out_buffer& capture_buffer() {
    const int fd = memory_file();
    if (fd < 0 || !empty_scratch_file(fd)) std::abort();
    out_open(out, fd);
    return out;
}

std::string capture_finish() {
    out_flush(out);
    return file_contents(memory_file());
}

std::string capture_walk(const vozad::walk_options& options, vozad::ipv4_addr start,
                         vozad::ipv4_addr end, vozad::blend_fn pass,
                         vozad::walk_counters* counters) {
    vozad::walk_prepare(state, options, pass);
    const std::string bytes =
        capture_output([&](vozad::out_buffer& o) { vozad::walk_range(state, start, end, o); });
    if (counters != nullptr) *counters = state.counters;
    return bytes;
}

std::string capture_plain(const vozad::walk_options& options, vozad::ipv4_addr start,
                          vozad::ipv4_addr end) {
    return capture_output(
        [&](vozad::out_buffer& o) { vozad::walk_range_plain(options, start, end, o); });
}

bool cpu_lists(const char* flag, bool& asked) {
    std::ifstream info("/proc/cpuinfo");
    asked = info.is_open();
    for (std::string line; std::getline(info, line);)
        if (line.rfind("flags", 0) == 0)
            return (line + ' ').find(' ' + std::string(flag) + ' ') != std::string::npos;
    return false;
}

}  // namespace vozad_test
