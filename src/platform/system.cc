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
#include <cstdint>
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
    // Takes SIGPIPE alone out of the mask; other signals the parent blocked stay blocked.
    sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
}

std::ptrdiff_t system_write(int fd, const void* bytes, std::size_t n) {
    return write(fd, bytes, n);
}

#if defined(__APPLE__) || defined(VOZAD_FORCE_FALLBACKS)
int system_wait(int fd, int timeout_ms) {
    // FD_SET on a number outside this range would write beyond the fd_set.
    if (fd < 0 || fd >= FD_SETSIZE) {
        errno = EBADF;
        return -1;
    }
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(fd, &writable);
    // 1500 ms becomes 1 s and 500000 us. A negative timeout leaves this unused: select then gets a
    // null limit and waits without end.
    timeval limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    return select(fd + 1, nullptr, &writable, nullptr, timeout_ms < 0 ? nullptr : &limit);
}
#else
int system_wait(int fd, int timeout_ms) {
    pollfd p = {fd, POLLOUT, 0};
    // poll also returns above 0 for an error or a hang-up, so ready means only that the next write
    // will not block; that write reports the failure.
    return poll(&p, 1, timeout_ms);
}
#endif

bool system_raise_sigpipe() {
    std::raise(SIGPIPE);  // default and unblocked since system_start
    // Reached only if the signal did not end the process; reader_gone then goes on to fail_write.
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
    // The shifts and the product bind tighter than ^. Nanoseconds stay below 2^30 and the process
    // id starts at bit 40, so processes reading the same instant still differ.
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
        // Rounded up because aligned_alloc may require a multiple of the alignment: 3 MiB becomes
        // 4 MiB.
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

// Linux moves a mapping's pages by their tables (mremap), huge ones whole
// where both ends are aligned to them. The address sanitizer watches the
// allocator's arrays only, so its builds take those.
#if defined(__SANITIZE_ADDRESS__)
#define VOZAD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOZAD_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MREMAP_MAYMOVE) && \
    defined(MREMAP_FIXED) && !defined(VOZAD_FORCE_FALLBACKS) && !defined(VOZAD_ADDRESS_SANITIZER)
namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
// Arrays from a quarter of a huge page on are mapped (an IPv4 set of
// 65,536 runs, what first waits to be merged); smaller ones the
// allocator's, whose pages a small set does not round up.
constexpr std::size_t MAPPED_FROM = HUGE_PAGE / 4;
// Huge pages are asked for up to this size (an IPv4 set of 8 million runs).
constexpr std::size_t HUGE_MOST = std::size_t{64} << 20;

std::size_t mapped_size(std::size_t n) {
    return (n + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
}

// Address space of n bytes (a multiple of HUGE_PAGE) aligned to a huge
// page, mapped without access, or null.
char* reserve_aligned(std::size_t n) {
    void* p = mmap(nullptr, n + HUGE_PAGE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char* const start = static_cast<char*>(p);
    const auto offset = reinterpret_cast<std::uintptr_t>(start) % HUGE_PAGE;
    char* const aligned = offset == 0 ? start : start + (HUGE_PAGE - offset);
    if (aligned != start) munmap(start, static_cast<std::size_t>(aligned - start));
    munmap(aligned + n, static_cast<std::size_t>(start + n + HUGE_PAGE - (aligned + n)));
    return aligned;
}

// Huge pages for a mapping of n bytes up to HUGE_MOST, small ones past it:
// so many huge pages at once are seldom all at hand (in a virtual machine
// here, the first 800 MB of them took 1.7 s to touch, 22 ms once reused),
// and there they cost more than the faults they save. A hint, whose
// failure costs nothing; over the whole mapping, since advice over a part
// would split it, and a split one cannot be moved.
void advise(void* mapping, std::size_t n) {
    madvise(mapping, n, n <= HUGE_MOST ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
}

}  // namespace

void* system_grow_array(void* block, std::size_t size, std::size_t used, std::size_t n) {
    if (n < MAPPED_FROM) return std::realloc(block, n);
    if (n > SIZE_MAX - 2 * HUGE_PAGE) return nullptr;
    const std::size_t want = mapped_size(n);
    if (size >= MAPPED_FROM) {  // mapped already: in place, or its pages moved
        const std::size_t have = mapped_size(size);
        if (want <= have) return block;
        void* grown = mremap(block, have, want, 0);
        if (grown == MAP_FAILED) {
            char* const to = reserve_aligned(want);
            if (to == nullptr) return nullptr;
            grown = mremap(block, have, want, MREMAP_MAYMOVE | MREMAP_FIXED, to);
            if (grown == MAP_FAILED) {
                munmap(to, want);
                return nullptr;
            }
        }
        advise(grown, want);
        return grown;
    }
    char* const to = reserve_aligned(want);
    if (to == nullptr) return nullptr;
    if (mprotect(to, want, PROT_READ | PROT_WRITE) != 0) {
        munmap(to, want);
        return nullptr;
    }
    advise(to, want);
    if (used > 0) std::memcpy(to, block, used);
    std::free(block);
    return to;
}

void system_free_array(void* block, std::size_t size) {
    if (size < MAPPED_FROM)
        std::free(block);
    else
        munmap(block, mapped_size(size));
}
#else
void* system_grow_array(void* block, std::size_t, std::size_t, std::size_t n) {
    return std::realloc(block, n);
}

void system_free_array(void* block, std::size_t) {
    std::free(block);
}
#endif

}  // namespace vozad
