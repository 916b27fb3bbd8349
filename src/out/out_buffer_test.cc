#include "out/out_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "fail/fail.h"
#include "posix_only.h"

namespace vozad {
namespace {

using vozad_test::file_contents;

TEST(OutBuffer, KeepsEveryByteAcrossFlushes) {
    static out_buffer out;
    out.fd = vozad_test::make_scratch_file("out");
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
    vozad_test::close_fd(out.fd);
}

#ifdef _WIN32
WINDOWS_SKIPPED_TEST(OutBufferDeathTest, AFailedWriteEndsWithStatusOne, "/dev/full")
#else
TEST(OutBufferDeathTest, AFailedWriteEndsWithStatusOne) {
    static out_buffer out;
    out.fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(out.fd, 0);
    fail_set_name("name");
    out_put(out, "x", 1);
    EXPECT_EXIT(out_flush(out), testing::ExitedWithCode(1),
                "^name: write error: No space left on device\n$");
}
#endif

// Every write but the last ends on a page boundary of the file, whatever the
// offset it starts from and however the bytes arrive.
TEST(OutBuffer, WritesWholePagesOfWhereTheyLand) {
    static out_buffer out;
    const int fd = vozad_test::make_scratch_file("out");
    ASSERT_GE(fd, 0);
    const std::string head(1000, 'h');
    ASSERT_TRUE(vozad_test::write_bytes(fd, head.data(), head.size()));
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
    vozad_test::close_fd(fd);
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

// A scripted system: each write takes the next step of the script (a count
// of bytes to accept, or an errno to fail with), then accepts everything.
struct script_step {
    std::size_t accept;  // bytes taken when error is 0; 0 with no error returns 0
    int error;
};
std::vector<script_step> script;
std::size_t script_at;
std::string written;
std::vector<int> waits;  // the timeout of every wait

std::ptrdiff_t scripted_write(int, const void* bytes, std::size_t n) {
    if (script_at < script.size()) {
        const script_step step = script[script_at++];
        if (step.error != 0) {
            errno = step.error;
            return -1;
        }
        n = std::min(n, step.accept);
    }
    written.append(static_cast<const char*>(bytes), n);
    return static_cast<std::ptrdiff_t>(n);
}

int scripted_wait(int, int timeout_ms) {
    waits.push_back(timeout_ms);
    return 1;
}

const out_calls SCRIPTED = {scripted_write, scripted_wait};

// A buffer whose writes follow the script, planned as a pipe's.
out_buffer& scripted_buffer(std::vector<script_step> steps) {
    static out_buffer out;
    out.calls = &SCRIPTED;
    out.fd = 99;
    out.plan = plan_writes({WRITE_PIPE, 4096, 65536, 0, 0, false});
    out.len = 0;
    script = std::move(steps);
    script_at = 0;
    written.clear();
    waits.clear();
    return out;
}

// Short writes, EINTR and a full non-blocking pipe (EAGAIN, EWOULDBLOCK)
// are carried on from exactly where they left off, and every wait is
// without a time limit: a timeout of 0 would spin while a slow reader reads.
TEST(OutBuffer, ScriptedWritesLoseAndRepeatNothing) {
    out_buffer& out = scripted_buffer({{1, 0},
                                       {0, EINTR},
                                       {4095, 0},
                                       {0, EAGAIN},
                                       {7, 0},
                                       {0, EWOULDBLOCK},
                                       {0, EINTR},
                                       {100000, 0},
                                       {3, 0},
                                       {0, EAGAIN},
                                       {0, EAGAIN}});
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        const std::string piece = std::to_string(i) + '\n';
        expected += piece;
        out_put(out, piece.data(), piece.size());
    }
    out_flush(out);
    EXPECT_EQ(script_at, script.size()) << "the whole script was played";
    EXPECT_TRUE(written == expected) << written.size() << " bytes of " << expected.size();
    EXPECT_EQ(waits, std::vector<int>({-1, -1, -1, -1}));
}

TEST(OutBufferDeathTest, ScriptedFailuresEndAsTheyShould) {
    const struct {
        script_step step;
        const char* message;  // null: a gone reader, silently (SIGPIPE where there is one)
    } cases[] = {
        {{0, 0}, "^name: write error: No space left on device\n$"},
        {{0, EIO}, "^name: write error: Input/output error\n$"},
        {{0, ENOSPC}, "^name: write error: No space left on device\n$"},
        {{0, EBADF}, "^name: write error: Bad file descriptor\n$"},
        {{0, EPIPE}, nullptr},
        {{0, ECONNRESET}, nullptr},
    };
    fail_set_name("name");
    for (const auto& tc : cases) {
        out_buffer& out = scripted_buffer({{5, 0}, tc.step});
        out_put(out, "0123456789", 10);
        if (tc.message != nullptr) {
            EXPECT_EXIT(out_flush(out), testing::ExitedWithCode(1), tc.message);
        } else {
#ifdef _WIN32
            EXPECT_EXIT(out_flush(out), testing::ExitedWithCode(1), "^$");
#else
            EXPECT_EXIT(out_flush(out), testing::KilledBySignal(SIGPIPE), "^$");
#endif
        }
    }
}

}  // namespace
}  // namespace vozad
