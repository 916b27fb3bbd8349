#include "out/out_buffer.h"

#include <cerrno>
#include <cstring>

#include "fail/fail.h"
#include "platform/system.h"

namespace vozad {

namespace {

// A gone reader: a pipe says EPIPE, a socket may say ECONNRESET first (its
// reader closed with bytes unread), and a shut-down socket says EPIPE without
// the signal. Each ends vozad as the kernel ends it for a pipe; Windows has
// no such signal, and vozad ends quietly with status 1.
[[noreturn]] void reader_gone(int error) {
    if (!system_raise_sigpipe()) fail_quietly();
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
        const std::ptrdiff_t k = out.calls->write(out.fd, out.data + from + done, n - done);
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
