// POSIX: Linux, macOS and the BSDs.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/random.h>  // getentropy
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/system.h"

namespace vozad {

write_facts gather_write_facts(int fd) {
    write_facts facts;
    facts.page = sysconf(_SC_PAGESIZE);
    struct stat st;
    if (fstat(fd, &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            facts.kind = WRITE_FILE;
            facts.size = static_cast<std::uint64_t>(st.st_size);
        } else if (S_ISBLK(st.st_mode)) {
            facts.kind = WRITE_BLOCK_DEVICE;
        } else if (S_ISCHR(st.st_mode)) {
            facts.kind = WRITE_CHAR_DEVICE;
        } else if (S_ISFIFO(st.st_mode)) {
            facts.kind = WRITE_PIPE;
        }
    }
// Linux's own; elsewhere (and with the fallbacks forced) a pipe of unknown
// capacity gets OUT_OTHER_WRITE.
#if defined(F_GETPIPE_SZ) && !defined(VOZAD_FORCE_FALLBACKS)
    if (facts.kind == WRITE_PIPE) {
        const int capacity = fcntl(fd, F_GETPIPE_SZ);
        if (capacity > 0) facts.pipe_capacity = static_cast<std::size_t>(capacity);
    }
#endif
    const int flags = fcntl(fd, F_GETFL);
    facts.append = flags >= 0 && (flags & O_APPEND) != 0;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at > 0) facts.position = static_cast<std::uint64_t>(at);
    return facts;
}

void system_start() {
    // A parent may have left SIGPIPE ignored or blocked; a filter whose reader
    // is gone should just end.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
}

std::ptrdiff_t system_write(int fd, const void* bytes, std::size_t n) {
    return write(fd, bytes, n);
}

#if defined(__APPLE__) || defined(VOZAD_FORCE_FALLBACKS)
int system_wait(int fd, int timeout_ms) {
    if (fd < 0 || fd >= FD_SETSIZE) {
        errno = EBADF;
        return -1;
    }
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(fd, &writable);
    timeval limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    return select(fd + 1, nullptr, &writable, nullptr, timeout_ms < 0 ? nullptr : &limit);
}
#else
int system_wait(int fd, int timeout_ms) {
    pollfd p = {fd, POLLOUT, 0};
    return poll(&p, 1, timeout_ms);
}
#endif

bool system_raise_sigpipe() {
    std::raise(SIGPIPE);  // default and unblocked since system_start
    return true;
}

const char* system_error_text(int error) {
    return std::strerror(error);
}

const char* system_program_name(const char* argv0) {
    return argv0;
}

system_seed_draw system_seed() {
    std::uint64_t seed = 0;
    if (getentropy(&seed, sizeof seed) == 0) return {seed, true};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<std::uint64_t>(now.tv_sec) * 1000000007u ^
                static_cast<std::uint64_t>(now.tv_nsec) ^
                static_cast<std::uint64_t>(getpid()) << 40,
            false};
}

int system_open_read(const char* path) {
    return open(path, O_RDONLY | O_CLOEXEC);
}

std::ptrdiff_t system_read(int fd, void* bytes, std::size_t n) {
    return read(fd, bytes, n);
}

void system_close(int fd) {
    close(fd);
}

void* system_alloc_table(std::size_t n) {
#if defined(MADV_HUGEPAGE) && !defined(VOZAD_FORCE_FALLBACKS)
    // Whole huge pages, asked for where the kernel gives them on request.
    constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    if (n >= HUGE_PAGE) {
        const std::size_t size = (n + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* table = std::aligned_alloc(HUGE_PAGE, size);
        if (table != nullptr)
            madvise(table, size, MADV_HUGEPAGE);  // a hint: its failure costs nothing
        return table;
    }
#endif
    return std::malloc(n);
}

void system_free_table(void* table) {
    std::free(table);
}

}  // namespace vozad
