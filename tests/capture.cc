#include "capture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace vozad_test {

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

std::string capture_walk(walk_fn walk, const vozad::walk_options& options, vozad::ipv4_addr start,
                         vozad::ipv4_addr end) {
    static const int fd = memfd_create("walk", 0);
    static vozad::out_buffer out;
    if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
    out_open(out, fd);
    walk(options, start, end, out);
    out_flush(out);
    return file_contents(fd);
}

}  // namespace vozad_test
