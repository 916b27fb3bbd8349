#include "out/write_plan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace vozad {
namespace {

TEST(BytesToWrite, EndsEveryWriteButTheLastOnAPageBoundary) {
    const struct {
        std::size_t w, p;
        std::uint64_t o;
        std::size_t n;
        bool last;
        std::size_t now;
    } cases[] = {
        {262144, 4096, 0, 262143, false, 0},          // not yet a write's worth
        {262144, 4096, 0, 262144, false, 262144},     // aligned already
        {262144, 4096, 0, 270000, false, 262144},     // the rest waits
        {262144, 4096, 1000, 262144, false, 261144},  // ends at byte 262,144
        {262144, 4096, 1000, 262143, false, 0},
        {262144, 4096, 4095, 300000, false, 258049},
        {262144, 4096, 1000, 5, true, 5},  // the last flush takes all
        {262144, 4096, 1000, 0, true, 0},
        {32768, 4096, 32768, 40000, false, 32768},
        {4096, 4096, 4095, 4096, false, 1},  // one page: at least one byte
        {4096, 4096, 4097, 9000, false, 4095},
        {65536, 65536, 100, 65536, false, 65436},  // large pages
        {262144, 4096, (std::uint64_t{1} << 40) + 10, 262144, false, 262134},
    };
    for (const auto& tc : cases) {
        write_plan plan;
        plan.write_size = tc.w;
        plan.page = tc.p;
        plan.offset = tc.o;
        EXPECT_EQ(bytes_to_write(plan, tc.n, tc.last), tc.now)
            << "W " << tc.w << " P " << tc.p << " o " << tc.o << " n " << tc.n;
    }
}

// A descriptor of each kind stdout can be, and what the probe makes of it.
TEST(ProbeWritePlan, SizesWritesForWhatTheDescriptorIs) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    char path[] = "/tmp/vozad_probe_XXXXXX";
    const int made = mkstemp(path);
    ASSERT_GE(made, 0);
    ASSERT_EQ(write(made, std::string(1000, 'x').data(), 1000), 1000);
    close(made);

    const int plain = open(path, O_WRONLY);
    const int appending = open(path, O_WRONLY | O_APPEND);
    const int seeked = open(path, O_WRONLY);
    ASSERT_EQ(lseek(seeked, 600, SEEK_SET), 600);
    int small_pipe[2], default_pipe[2], sockets[2];
    ASSERT_EQ(pipe(small_pipe), 0);
    ASSERT_EQ(pipe(default_pipe), 0);
    ASSERT_EQ(fcntl(small_pipe[1], F_SETPIPE_SZ, 4096), 4096);
    const auto default_size = static_cast<std::size_t>(fcntl(default_pipe[1], F_GETPIPE_SZ));
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const int null = open("/dev/null", O_WRONLY);
    const int closed = open("/dev/null", O_WRONLY);
    close(closed);

    const struct {
        const char* what;
        int fd;
        std::size_t write_size;
        std::uint64_t offset;
    } cases[] = {
        {"file", plain, OUT_MAX_WRITE, 0},
        {"file under O_APPEND", appending, OUT_MAX_WRITE, 1000},
        {"file at 600", seeked, OUT_MAX_WRITE, 600},
        {"pipe of 4096", small_pipe[1], page, 0},
        {"default pipe", default_pipe[1], default_size / 2 / page * page, 0},
        {"socket", sockets[0], OUT_OTHER_WRITE, 0},
        {"/dev/null", null, OUT_OTHER_WRITE, 0},
        {"closed", closed, OUT_OTHER_WRITE, 0},
    };
    for (const auto& tc : cases) {
        const write_plan plan = probe_write_plan(tc.fd);
        EXPECT_EQ(plan.write_size, tc.write_size) << tc.what;
        EXPECT_EQ(plan.offset, tc.offset) << tc.what;
        EXPECT_EQ(plan.page, page) << tc.what;
    }
    for (int fd : {plain, appending, seeked, small_pipe[0], small_pipe[1], default_pipe[0],
                   default_pipe[1], sockets[0], sockets[1], null})
        close(fd);
    std::remove(path);
}

}  // namespace
}  // namespace vozad
