#include "out/out_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capture.h"
#include "fail/fail.h"

namespace vozad {
namespace {

using vozad_test::file_contents;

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
    EXPECT_EQ(file_contents(out.fd), expected);
    close(out.fd);
}

TEST(OutBufferDeathTest, AFailedWriteEndsWithStatusOne) {
    static out_buffer out;
    out.fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(out.fd, 0);
    fail_set_name("name");
    out_put(out, "x", 1);
    EXPECT_EXIT(out_flush(out), testing::ExitedWithCode(1),
                "^name: write error: No space left on device\n$");
}

// Every write but the last ends on a page boundary of the file, whatever the
// offset it starts from and however the bytes arrive.
TEST(OutBuffer, WritesWholePagesOfWhereTheyLand) {
    static out_buffer out;
    const int fd = memfd_create("out", 0);
    ASSERT_GE(fd, 0);
    const std::string head(1000, 'h');
    ASSERT_EQ(write(fd, head.data(), head.size()), 1000);
    out_open(out, fd);
    ASSERT_EQ(out.plan.write_size, OUT_MAX_WRITE);
    ASSERT_EQ(out.plan.offset, 1000u);
    std::string expected = head;
    std::uint64_t writes_seen = 0;
    for (int i = 0; i < 800000; ++i) {
        const std::string piece = std::to_string(std::uint64_t{7919} * static_cast<unsigned>(i)) +
                                  (i % 3 ? "\n" : ",,,,,,,,,,");
        expected += piece;
        if (i % 5 == 0) {
            out_put(out, piece.data(), piece.size());
        } else {
            char* p = out_reserve(out);
            std::memcpy(p, piece.data(), piece.size());
            out_commit(out, p + piece.size());
        }
        if (out.plan.offset != 1000) {
            ASSERT_EQ(out.plan.offset % out.plan.page, 0u) << "after piece " << i;
            ASSERT_LT(out.len, out.plan.write_size + OUT_RESERVE_MAX);
            writes_seen = out.plan.offset;
        }
    }
    EXPECT_GT(writes_seen, 4 * OUT_MAX_WRITE);
    out_flush(out);
    EXPECT_EQ(out.plan.offset, expected.size());
    EXPECT_TRUE(file_contents(fd) == expected);
    close(fd);
}

TEST(OutBufferDeathTest, FlushWithNothingPendingMakesNoWrite) {
    static out_buffer out;
    out.fd = -1;  // even an empty write would fail here
    EXPECT_EXIT(
        {
            out_flush(out);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace vozad
