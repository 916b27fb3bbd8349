// The test support's system calls on POSIX.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "capture.h"

namespace vozad_test {

// Gives a file with no name left to clean up: closing the descriptor frees it. A failure comes
// back as a negative descriptor for the caller to check, where the path makers below abort.
int make_scratch_file(const char* name) {
#if defined(__linux__) && !defined(VOZAD_FORCE_FALLBACKS)
    return memfd_create(name, 0);
#else
    (void)name;
    char path[] = "/tmp/vozad_scratch_XXXXXX";
    const int fd = mkstemp(path);
    // The open descriptor keeps the file alive after its name has gone.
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

bool empty_scratch_file(int fd) {
    // Truncating does not move the offset; without the seek the next write would leave a gap of
    // zeros before it.
    return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0;
}

// A short write counts as a failure and is not resumed.
bool write_bytes(int fd, const void* bytes, std::size_t n) {
    return write(fd, bytes, n) == static_cast<ssize_t>(n);
}

void close_fd(int fd) {
    close(fd);
}

std::string make_scratch_path(const char* name) {
    // mkstemp writes the final name over the X's, so path must be a writable buffer of its own.
    std::string path = "/tmp/vozad_" + std::string(name) + "_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) std::abort();
    close(fd);
    return path;
}

std::string make_scratch_dir(const char* name) {
    std::string path = "/tmp/vozad_" + std::string(name) + "_XXXXXX";
    if (mkdtemp(path.data()) == nullptr) std::abort();
    return path;
}

// Rounds up to whole pages and adds one that faults on access: 5000 bytes with 4096-byte pages
// give 8192 usable and 12288 mapped. To catch an overrun of one byte, data must end right at the
// fence, not start at the base.
fenced_area map_fenced(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t open = (bytes + page - 1) / page * page;
    void* area =
        mmap(nullptr, open + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) std::abort();
    char* const fence = static_cast<char*>(area) + open;
    if (mprotect(fence, page, PROT_NONE) != 0) std::abort();
    return {static_cast<char*>(area), fence, open + page};
}

void unmap_fenced(const fenced_area& area) {
    munmap(area.base, area.size);
}

// pread takes its own offset, so the descriptor's position stays put. A read error ends the loop
// just as the end of the file does.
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
    // A file that cannot be opened reads as an empty one.
    if (fd < 0) return {};
    std::string bytes = file_contents(fd);
    close(fd);
    return bytes;
}

}  // namespace vozad_test
