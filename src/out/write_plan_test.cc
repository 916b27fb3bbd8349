/*
 * Checks the sizing of output writes at two levels. Tables of literal numbers drive
 * bytes_to_write, pipe_write_size and plan_writes, which need no descriptor. Then real files,
 * pipes and devices are opened and handed to gather_write_facts through expect_facts, and
 * probe_write_plan is run on files of 5 GiB to join both halves. The descriptor tests exist once
 * for Windows and once for POSIX, under the same test names, and share the facts_case table form.
 */
#include "out/write_plan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "capture.h"

namespace vozad {
namespace {

// Each row goes through round_down(o + W, P) - o. With W 262144, P 4096 and o 4095 the sum is
// 266239, which rounds down to 262144, so 258049 bytes go now and the next write starts aligned.
TEST(BytesToWrite, EndsEveryWriteButTheLastOnAPageBoundary) {
    const struct {
        // Every row keeps w >= p, which bytes_to_write relies on: with w 100, p 4096 and o 1000
        // the end would round down to 0 and the unsigned subtraction would wrap.
        std::size_t w, p;
        std::uint64_t o;
        std::size_t n;
        bool last;
        // The count expected back; 0 means keep collecting, except in the last-flush row that has
        // nothing pending.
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
        // Filled in by hand rather than by plan_writes, so a failure here points at the rounding
        // alone.
        write_plan plan;
        plan.write_size = tc.w;
        plan.page = tc.p;
        plan.offset = tc.o;
        EXPECT_EQ(bytes_to_write(plan, tc.n, tc.last), tc.now)
            << "W " << tc.w << " P " << tc.p << " o " << tc.o << " n " << tc.n;
    }
}

// Order matters in the rows: halve, cap, round down to pages, then lift to one page. Capacity
// 196608 with 64 KiB pages halves to 98304 and rounds down to 65536; capacity 1 halves to 0 and is
// lifted to 4096.
TEST(PipeWriteSize, HalfTheCapacityInWholePagesBetweenOnePageAndTheCap) {
    const struct {
        std::size_t capacity, page, size;
    } cases[] = {
        {65536, 4096, 32768},            // the default pipe
        {4096, 4096, 4096},              // one page: the floor
        {12288, 4096, 4096},             // half is 1.5 pages
        {1048576, 4096, OUT_MAX_WRITE},  // capped
        {1048576, 65536, OUT_MAX_WRITE},
        {65536, 65536, 65536},  // one 64 KiB page: the floor again
        {524288, 65536, 262144},
        {196608, 65536, 65536},
        {1, 4096, 4096},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(pipe_write_size(tc.capacity, tc.page), tc.size)
            << "capacity " << tc.capacity << " page " << tc.page;
}

// The plan from the facts alone, every size written out.
TEST(PlanWrites, FromTheFactsAlone) {
    // Above 2^32, so an offset cut to 32 bits would come back as 1 GiB and fail its row.
    const std::uint64_t big = std::uint64_t{5} << 30;
    const struct {
        const char* what;
        // Fields in order: kind, page, pipe capacity, position, size, append. The block device row
        // sets append and still expects its position, since only a WRITE_FILE takes its offset
        // from the size.
        write_facts facts;
        // The page is settled before the write size. A reported page of 6000 is no power of two,
        // so 4096 replaces it and half of a 65536-byte pipe stays 32768.
        std::size_t write_size, page;
        std::uint64_t offset;
    } cases[] = {
        {"file", {WRITE_FILE, 4096, 0, 0, 0, false}, 262144, 4096, 0},
        {"file at 600", {WRITE_FILE, 4096, 0, 600, 1000, false}, 262144, 4096, 600},
        {"appended file", {WRITE_FILE, 4096, 0, 600, 1000, true}, 262144, 4096, 1000},
        {"appended file past 4 GiB", {WRITE_FILE, 4096, 0, 0, big, true}, 262144, 4096, big},
        {"block device", {WRITE_BLOCK_DEVICE, 4096, 0, 0, 0, false}, 262144, 4096, 0},
        {"block device at 8 KiB", {WRITE_BLOCK_DEVICE, 4096, 0, 8192, 0, true}, 262144, 4096, 8192},
        {"file, 64 KiB pages", {WRITE_FILE, 65536, 0, 0, 0, false}, 262144, 65536, 0},
        {"default pipe", {WRITE_PIPE, 4096, 65536, 0, 0, false}, 32768, 4096, 0},
        {"one-page pipe", {WRITE_PIPE, 4096, 4096, 0, 0, false}, 4096, 4096, 0},
        {"1 MiB pipe", {WRITE_PIPE, 4096, 1048576, 0, 0, false}, 262144, 4096, 0},
        {"pipe, 64 KiB pages", {WRITE_PIPE, 65536, 65536, 0, 0, false}, 65536, 65536, 0},
        {"4 MiB pipe, 64 KiB pages", {WRITE_PIPE, 65536, 4194304, 0, 0, false}, 262144, 65536, 0},
        {"pipe of unknown size", {WRITE_PIPE, 4096, 0, 0, 0, false}, 32768, 4096, 0},
        {"socket", {WRITE_OTHER, 4096, 0, 0, 0, false}, 32768, 4096, 0},
        {"socket, 64 KiB pages", {WRITE_OTHER, 65536, 0, 0, 0, false}, 65536, 65536, 0},
        {"terminal at 12", {WRITE_CHAR_DEVICE, 4096, 0, 12, 0, false}, 262144, 4096, 12},
        {"/dev/null, 64 KiB pages", {WRITE_CHAR_DEVICE, 65536, 0, 0, 0, false}, 262144, 65536, 0},
        {"no page size", {WRITE_FILE, -1, 0, 0, 0, false}, 262144, 4096, 0},
        {"odd page size", {WRITE_PIPE, 6000, 65536, 0, 0, false}, 32768, 4096, 0},
        {"page past the largest write", {WRITE_OTHER, 1048576, 0, 0, 0, false}, 32768, 4096, 0},
    };
    for (const auto& tc : cases) {
        const write_plan plan = plan_writes(tc.facts);
        EXPECT_EQ(plan.write_size, tc.write_size) << tc.what;
        EXPECT_EQ(plan.page, tc.page) << tc.what;
        EXPECT_EQ(plan.offset, tc.offset) << tc.what;
    }
}

// A descriptor and what the system should say of it.
struct facts_case {
    const char* what;
    // Owned by the test that opened it; expect_facts neither closes nor moves it.
    int fd;
    write_kind kind;
    // 0 for whatever is not a pipe, and for a pipe whose capacity is not asked.
    std::size_t capacity;
    // Independent of each other: a file sought to 600 still reports its full size of 1000.
    std::uint64_t position, size;
    bool append;
};

// The page is one argument, not a column, because it belongs to the system: even a closed
// descriptor must report it. EXPECT rather than ASSERT lets one run show every wrong fact.
void expect_facts(const std::vector<facts_case>& cases, long page) {
    for (const facts_case& tc : cases) {
        const write_facts facts = gather_write_facts(tc.fd);
        EXPECT_EQ(facts.kind, tc.kind) << tc.what;
        EXPECT_EQ(facts.pipe_capacity, tc.capacity) << tc.what;
        EXPECT_EQ(facts.position, tc.position) << tc.what;
        EXPECT_EQ(facts.size, tc.size) << tc.what;
        EXPECT_EQ(facts.append, tc.append) << tc.what;
        EXPECT_EQ(facts.page, page) << tc.what;
    }
}

#ifdef _WIN32
// Windows' handles behind the C runtime's descriptors: a disk file (from its
// position: a shell's >> opens at the end), an anonymous pipe of the size it
// was made with, NUL and a closed descriptor.
TEST(GatherWriteFacts, SeesWhatTheDescriptorIs) {
    // The file has to exist already, as the _open calls below pass no _O_CREAT.
    const std::string path = vozad_test::make_scratch_path("probe");
    const int plain = _open(path.c_str(), _O_WRONLY | _O_BINARY);
    ASSERT_TRUE(vozad_test::write_bytes(plain, std::string(1000, 'x').data(), 1000));
    const int seeked = _open(path.c_str(), _O_WRONLY | _O_BINARY);
    ASSERT_EQ(_lseeki64(seeked, 600, SEEK_SET), 600);
    // Writing left this descriptor at 1000; rewinding gives the table a file whose position (0)
    // and size (1000) differ.
    ASSERT_EQ(_lseeki64(plain, 0, SEEK_SET), 0);
    int pipe_ends[2];
    ASSERT_EQ(_pipe(pipe_ends, 1 << 16, _O_BINARY), 0);
    // Expected as WRITE_OTHER, unlike /dev/null in the POSIX table, so plan_writes would give it
    // 32 KiB writes, not 256 KiB.
    const int null = _open("NUL", _O_WRONLY);
    // Opened last and closed at once to get a number that is no longer open. An open added after
    // this could be given the same number and spoil the "closed" row.
    const int closed = _open("NUL", _O_WRONLY);
    _close(closed);
    // Windows says nothing of appending: a shell's >> moves to the end.
    expect_facts({{"file", plain, WRITE_FILE, 0, 0, 1000, false},
                  {"file at 600", seeked, WRITE_FILE, 0, 600, 1000, false},
                  {"pipe", pipe_ends[1], WRITE_PIPE, 1 << 16, 0, 0, false},
                  {"NUL", null, WRITE_OTHER, 0, 0, 0, false},
                  {"closed", closed, WRITE_OTHER, 0, 0, 0, false}},
                 4096);
    for (int fd : {plain, seeked, pipe_ends[0], pipe_ends[1], null}) _close(fd);
    // Comes after the closes, since Windows refuses to delete a file the C runtime still holds
    // open.
    std::remove(path.c_str());
}

TEST(ProbeWritePlan, SeesSizesAndOffsetsBeyondFourGiB) {
    const std::string path = vozad_test::make_scratch_path("large");
    const std::uint64_t five_gib = std::uint64_t{5} << 30;
    const std::uint64_t three_gib = std::uint64_t{3} << 30;
    const int made = _open(path.c_str(), _O_WRONLY | _O_BINARY);
    ASSERT_EQ(_chsize_s(made, static_cast<__int64>(five_gib)), 0);
    _close(made);
    const int at_end = _open(path.c_str(), _O_WRONLY | _O_BINARY);
    // Stands in for a shell's >>: the offset must come from the position, as no append flag is
    // reported here.
    ASSERT_EQ(_lseeki64(at_end, 0, SEEK_END), static_cast<__int64>(five_gib));
    const int seeked = _open(path.c_str(), _O_WRONLY | _O_BINARY);
    ASSERT_EQ(_lseeki64(seeked, static_cast<__int64>(three_gib + 1000), SEEK_SET),
              static_cast<__int64>(three_gib + 1000));
    EXPECT_EQ(probe_write_plan(at_end).offset, five_gib);
    const write_plan inside = probe_write_plan(seeked);
    EXPECT_EQ(inside.write_size, OUT_MAX_WRITE);
    EXPECT_EQ(inside.offset, three_gib + 1000);
    _close(at_end);
    _close(seeked);
    std::remove(path.c_str());
}
#else
// What the probe learns of a pipe the kernel gave this capacity: nothing
// where it does not ask (the portable path).
std::size_t asked_capacity(int capacity) {
#ifdef VOZAD_FORCE_FALLBACKS
    (void)capacity;
    // With 0, plan_writes keeps OUT_OTHER_WRITE for the pipe.
    return 0;
#else
    return static_cast<std::size_t>(capacity);
#endif
}

// A descriptor of each kind stdout can be, and what the system is asked:
// every expectation is the kernel's own answer (the capacity it gave a
// pipe, the page size), so the table holds with 4 KiB and 64 KiB pages.
TEST(GatherWriteFacts, SeesWhatTheDescriptorIs) {
    const long page = sysconf(_SC_PAGESIZE);
    // A writable array, because mkstemp replaces the X's in place; the opens below use the
    // resulting name.
    char path[] = "/tmp/vozad_probe_XXXXXX";
    const int made = mkstemp(path);
    ASSERT_GE(made, 0);
    ASSERT_EQ(write(made, std::string(1000, 'x').data(), 1000), 1000);
    close(made);

    // Separate opens, not dup: each has its own position, so seeking one to 600 leaves the others
    // at 0.
    const int plain = open(path, O_WRONLY);
    const int appending = open(path, O_WRONLY | O_APPEND);
    const int seeked = open(path, O_WRONLY);
    ASSERT_EQ(lseek(seeked, 600, SEEK_SET), 600);
    int small_pipe[2], large_pipe[2], sockets[2];
    ASSERT_EQ(pipe(small_pipe), 0);
    ASSERT_EQ(pipe(large_pipe), 0);
    // F_SETPIPE_SZ returns the capacity really set, which may exceed the request: with 64 KiB
    // pages, 4096 becomes 65536. The table therefore uses the result, not the request.
    const int small = fcntl(small_pipe[1], F_SETPIPE_SZ, 4096);
    const int large = fcntl(large_pipe[1], F_SETPIPE_SZ, 1 << 20);
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const int null = open("/dev/null", O_WRONLY);
    // Same order as on Windows: POSIX hands out the lowest free number, so any open after the
    // close would revive this one.
    const int closed = open("/dev/null", O_WRONLY);
    close(closed);

    expect_facts(
        {
            {"file", plain, WRITE_FILE, 0, 0, 1000, false},
            {"file under O_APPEND", appending, WRITE_FILE, 0, 0, 1000, true},
            {"file at 600", seeked, WRITE_FILE, 0, 600, 1000, false},
            {"small pipe", small_pipe[1], WRITE_PIPE, asked_capacity(small), 0, 0, false},
            {"1 MiB pipe", large_pipe[1], WRITE_PIPE, asked_capacity(large), 0, 0, false},
            {"socket", sockets[0], WRITE_OTHER, 0, 0, 0, false},
            {"/dev/null", null, WRITE_CHAR_DEVICE, 0, 0, 0, false},
            {"closed", closed, WRITE_OTHER, 0, 0, 0, false},
        },
        page);
    // The read ends and the second socket stay open until here, so the probed ends still have a
    // peer; the closed descriptor is left out.
    for (int fd : {plain, appending, seeked, small_pipe[0], small_pipe[1], large_pipe[0],
                   large_pipe[1], sockets[0], sockets[1], null})
        close(fd);
    std::remove(path);
}

// Past 4 GiB on a 32-bit system the probe must still see the file's size and
// position, or writes stop ending on page boundaries.
TEST(ProbeWritePlan, SeesSizesAndOffsetsBeyondFourGiB) {
    char path[] = "/tmp/vozad_large_XXXXXX";
    const int made = mkstemp(path);
    ASSERT_GE(made, 0);
    const std::uint64_t five_gib = std::uint64_t{5} << 30;
    const std::uint64_t three_gib = std::uint64_t{3} << 30;
    ASSERT_EQ(ftruncate(made, static_cast<off_t>(five_gib)), 0);  // sparse
    close(made);
    // Its position is still 0, so an offset of 5 GiB can only come from the size.
    const int appending = open(path, O_WRONLY | O_APPEND);
    const int seeked = open(path, O_WRONLY);
    // 3 GiB + 1000 lies inside the file, beyond what a signed 32-bit offset holds, and off a page
    // boundary.
    ASSERT_EQ(lseek(seeked, static_cast<off_t>(three_gib + 1000), SEEK_SET),
              static_cast<off_t>(three_gib + 1000));
    const write_plan at_end = probe_write_plan(appending);
    EXPECT_EQ(at_end.write_size, OUT_MAX_WRITE);
    EXPECT_EQ(at_end.offset, five_gib);
    const write_plan inside = probe_write_plan(seeked);
    EXPECT_EQ(inside.write_size, OUT_MAX_WRITE);
    EXPECT_EQ(inside.offset, three_gib + 1000);
    // With 4 KiB pages the first write is 261144 bytes, ending at 3 GiB + 262144. Taking the page
    // from the plan keeps the check valid for other page sizes.
    EXPECT_EQ((inside.offset + bytes_to_write(inside, OUT_MAX_WRITE, false)) % inside.page, 0u)
        << "the first write ends on a page boundary";
    close(appending);
    close(seeked);
    std::remove(path);
}

#endif

}  // namespace
}  // namespace vozad
