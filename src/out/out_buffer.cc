#include "out/out_buffer.h"

#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "fail/fail.h"

namespace vozad {

namespace {

ssize_t system_write(int fd, const void* bytes, std::size_t n) {
    return write(fd, bytes, n);
}

#if defined(__APPLE__) || defined(VOZAD_FORCE_FALLBACKS)
// macOS's poll cannot wait on a terminal; select can, everywhere.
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

// A gone reader: a pipe says EPIPE, a socket may say ECONNRESET first (its
// reader closed with bytes unread), and a shut-down socket says EPIPE without
// the signal. Each ends vozad as the kernel ends it for a pipe.
[[noreturn]] void reader_gone(int error) {
    std::raise(SIGPIPE);  // default and unblocked since start-up
    fail_write(error);
}

// Waits until a non-blocking descriptor takes bytes again; the flags belong
// to the open file description the parent shares, so they stay as they are.
// No time limit: a slow reader must cost no CPU.
void wait_writable(const out_buffer& out) {
    while (out.calls->wait(out.fd, -1) < 0)
        if (errno != EINTR) fail_write(errno);
}

// Writes n pending bytes from data + from, moving the plan's offset by what lands.
void write_all(out_buffer& out, std::size_t from, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t k = out.calls->write(out.fd, out.data + from + done, n - done);
        if (k > 0) {
            done += static_cast<std::size_t>(k);
            out.plan.offset += static_cast<std::uint64_t>(k);
            continue;
        }
        const int error = k == 0 ? ENOSPC : errno;  // no progress: never spin on it
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            wait_writable(out);
            continue;
        }
        if (error == EPIPE || error == ECONNRESET) reader_gone(error);
        fail_write(error);
    }
}

}  // namespace

const out_calls OUT_SYSTEM_CALLS = {system_write, system_wait};

void out_open(out_buffer& out, int fd) {
    out.fd = fd;
    out.plan = probe_write_plan(fd);
    out.len = 0;
}

void out_drain(out_buffer& out) {
    std::size_t done = 0;
    for (std::size_t n; (n = bytes_to_write(out.plan, out.len - done, false)) != 0; done += n)
        write_all(out, done, n);
    // What is left is short of a write: cheap to carry over, once.
    std::memmove(out.data, out.data + done, out.len - done);
    out.len -= done;
}

void out_flush(out_buffer& out) {
    write_all(out, 0, bytes_to_write(out.plan, out.len, true));
    out.len = 0;
}

void out_put(out_buffer& out, const char* bytes, std::size_t n) {
    while (n > 0) {
        const std::size_t take = n < OUT_RESERVE_MAX ? n : OUT_RESERVE_MAX;
        char* p = out_reserve(out);
        std::memcpy(p, bytes, take);
        out_commit(out, p + take);
        bytes += take;
        n -= take;
    }
}

}  // namespace vozad
