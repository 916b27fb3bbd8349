#include "out/out_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace vozad {
namespace {

std::string contents(int fd) {
    std::string s;
    char chunk[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(fd, chunk, sizeof chunk, at)) > 0; at += n)
        s.append(chunk, static_cast<std::size_t>(n));
    return s;
}

TEST(OutBuffer, KeepsEveryByteAcrossFlushes) {
    static out_buffer out;
    out.fd = memfd_create("out", 0);
    ASSERT_GE(out.fd, 0);
    std::string expected;
    for (int i = 0; i < 40000; ++i) {
        const std::string piece = std::to_string(i) + '\0';
        expected += piece;
        out_put(out, piece.data(), piece.size());
        if (i % 7 == 0) {
            out_byte(out, '\xff');
            expected += '\xff';
        }
    }
    out_flush(out);
    EXPECT_EQ(out.len, 0u);
    EXPECT_EQ(contents(out.fd), expected);
    close(out.fd);
}

TEST(OutBufferDeathTest, AFailedWriteEndsWithStatusOne) {
    static out_buffer out;
    out.fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(out.fd, 0);
    out.invocation_name = "name";
    out_put(out, "x", 1);
    EXPECT_EXIT(out_flush(out), testing::ExitedWithCode(1),
                "^name: write error: No space left on device\n$");
}

TEST(OutBuffer, FlushWithNothingPendingWritesNothing) {
    static out_buffer out;
    out.fd = -1;  // any write would fail
    out_flush(out);
    SUCCEED();
}

}  // namespace
}  // namespace vozad
