#include "out/out_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vozad {

void out_flush(out_buffer& out) {
    std::size_t done = 0;
    while (done < out.len) {
        const ssize_t n = write(out.fd, out.data + done, out.len - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) errno = ENOSPC;  // no progress: never spin on it
        if (errno != EINTR) {
            std::fprintf(stderr, "%s: write error: %s\n", out.invocation_name,
                         std::strerror(errno));
            std::exit(1);
        }
    }
    out.len = 0;
}

void out_put(out_buffer& out, const char* bytes, std::size_t n) {
    while (n > 0) {
        if (out.len == sizeof out.data) out_flush(out);
        const std::size_t room = sizeof out.data - out.len;
        const std::size_t take = n < room ? n : room;
        std::memcpy(out.data + out.len, bytes, take);
        out.len += take;
        bytes += take;
        n -= take;
    }
}

}  // namespace vozad
