#include "capture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace vozad_test {

int make_scratch_file(const char* name) {
#if defined(__linux__) && !defined(VOZAD_FORCE_FALLBACKS)
    return memfd_create(name, 0);
#else
    (void)name;
    char path[] = "/tmp/vozad_scratch_XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) unlink(path);
    return fd;
#endif
}

void make_cloexec_pipe(int fds[2]) {
#if defined(__linux__) && !defined(VOZAD_FORCE_FALLBACKS)
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
#else
    if (pipe(fds) != 0) std::abort();
    for (int i = 0; i < 2; ++i)
        if (fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) std::abort();
#endif
}

std::string file_contents(int fd) {
    std::string bytes;
    char chunk[65536];
    ssize_t n;
    for (off_t at = 0; (n = pread(fd, chunk, sizeof chunk, at)) > 0; at += n)
        bytes.append(chunk, static_cast<std::size_t>(n));
    return bytes;
}

std::string file_contents(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string bytes = file_contents(fd);
    close(fd);
    return bytes;
}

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
    if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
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

}  // namespace vozad_test
