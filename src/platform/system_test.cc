#include "platform/system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "capture.h"
#include "platform/windows_errors.h"

namespace vozad {
namespace {

TEST(SystemProgramName, IsWhatMessagesBeginWith) {
    const struct {
        const char* argv0;
        const char* name;
    } cases[] = {
#ifdef _WIN32
        // What the user typed: the base name without ".exe", in any case.
        {"C:\\Program Files\\vozad\\vozad.exe", "vozad"},
        {"C:/tools/VOZAD.EXE", "VOZAD"},
        {"D:vz.Exe", "vz"},
        {"vozad", "vozad"},
        {"dir\\.exe", ".exe"},  // nothing but the suffix: it stays
        {"a.exe.exe", "a.exe"},
#else
        {"/usr/bin/vozad", "/usr/bin/vozad"},
        {"./vz.exe", "./vz.exe"},
        {"vozad", "vozad"},
#endif
    };
    for (const auto& tc : cases) EXPECT_STREQ(system_program_name(tc.argv0), tc.name) << tc.argv0;
}

// A pipe whose reader has gone fails the write with EPIPE on every system,
// and its text is the system's own.
TEST(SystemWrite, AGoneReaderIsEpipe) {
    int ends[2];
    vozad_test::make_cloexec_pipe(ends);
    vozad_test::close_fd(ends[0]);
#ifndef _WIN32
    const auto was = std::signal(SIGPIPE, SIG_IGN);  // the test process stays
#endif
    errno = 0;
    EXPECT_EQ(system_write(ends[1], "x", 1), -1);
    const int error = errno;
#ifndef _WIN32
    std::signal(SIGPIPE, was);
#endif
    EXPECT_EQ(error, EPIPE);
    vozad_test::close_fd(ends[1]);
    const std::string text = system_error_text(error);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "no line end in: " << text;
#ifdef _WIN32
    EXPECT_EQ(text, vozad_test::windows_error_text(232)) << "ERROR_NO_DATA's own text";
#else
    EXPECT_EQ(text, std::strerror(EPIPE));
#endif
}

TEST(SystemWrite, WritesEveryByteToAFile) {
    const int fd = vozad_test::make_scratch_file("system");
    ASSERT_GE(fd, 0);
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    bytes += "\r\n\n\x1a\r";  // no CR put in, no end at ^Z
    EXPECT_EQ(system_write(fd, bytes.data(), bytes.size()),
              static_cast<std::ptrdiff_t>(bytes.size()));
    EXPECT_EQ(vozad_test::file_contents(fd), bytes);
    vozad_test::close_fd(fd);
}

// A Windows write's failure as the out buffer sees it: every way a pipe's
// reader goes is EPIPE, which ends vozad silently; the rest are reported.
TEST(WindowsErrors, EveryGoneReaderIsEpipe) {
    const struct {
        std::uint32_t code;
        int error;
    } cases[] = {
        {232, EPIPE},  // ERROR_NO_DATA: the reader closed its end
        {109, EPIPE},  // ERROR_BROKEN_PIPE: the reader ended
        {233, EPIPE},  // ERROR_PIPE_NOT_CONNECTED: wine's word for a Linux pipe's gone reader
        {112, ENOSPC}, {39, ENOSPC}, {6, EBADF}, {5, EIO}, {0, EIO},
    };
    for (const auto& tc : cases) EXPECT_EQ(errno_for_windows_error(tc.code), tc.error) << tc.code;
}

// From the system's random source, which every system the suite runs on
// has: the clock fallback is for sandboxes that deny it.
TEST(SystemSeed, ComesFromTheRandomSourceAndDiffersFromCallToCall) {
    std::set<std::uint64_t> seeds;
    for (int i = 0; i < 8; ++i) {
        const system_seed_draw draw = system_seed();
        EXPECT_TRUE(draw.random);
        seeds.insert(draw.value);
    }
    EXPECT_EQ(seeds.size(), 8u);
}

// A table of any size, huge pages or not, holds what is stored in it, up to
// its last byte.
TEST(SystemTable, HoldsItsBytes) {
    for (const std::size_t n :
         {std::size_t{1}, std::size_t{4096}, (std::size_t{2} << 20) + 3, std::size_t{9} << 20}) {
        auto* table = static_cast<unsigned char*>(system_alloc_table(n));
        ASSERT_NE(table, nullptr) << n;
        for (std::size_t i = 0; i < n; ++i) table[i] = static_cast<unsigned char>(i * 7);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < n; ++i) wrong += table[i] != static_cast<unsigned char>(i * 7);
        EXPECT_EQ(wrong, 0u) << n;
        system_free_table(table);
    }
}

// A growing array keeps the bytes it was told are used, up to its last
// one, as it grows from the allocator's sizes past a huge page, in place or
// moved; and holds what is stored in the room it grew by.
TEST(SystemArray, KeepsItsUsedBytesAsItGrows) {
    const auto byte_at = [](std::size_t i) { return static_cast<unsigned char>(i * 7 + i / 4096); };
    const auto grow_through = [&](void* (*between)(void*, std::size_t), std::size_t last) {
        unsigned char* block = nullptr;
        std::size_t size = 0;
        for (const std::size_t n :
             {std::size_t{100}, std::size_t{300} << 10, (std::size_t{1} << 20) + 5,
              (std::size_t{3} << 20) + 1, std::size_t{3} << 21, std::size_t{25} << 20, last}) {
            if (n <= size) continue;
            void* blocker = between(block, size);
            auto* grown = static_cast<unsigned char*>(system_grow_array(block, size, size, n));
            ASSERT_NE(grown, nullptr) << n;
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < size; ++i) wrong += grown[i] != byte_at(i);
            EXPECT_EQ(wrong, 0u) << "kept of " << size << " grown to " << n;
            for (std::size_t i = size; i < n; ++i) grown[i] = byte_at(i);
            block = grown;
            size = n;
            if (blocker != nullptr) std::free(blocker);
        }
        system_free_array(block, size);
    };
    // Nothing in the way, and an allocation made between every two growths.
    // Once past the largest size with huge pages asked for.
    grow_through([](void*, std::size_t) -> void* { return nullptr; }, std::size_t{70} << 20);
    grow_through([](void*, std::size_t) { return std::malloc(std::size_t{4} << 20); }, 0);
#if defined(__linux__) && defined(MAP_FIXED_NOREPLACE)
    // A page mapped where a mapped array would grow in place: it moves.
    static void* in_the_way = nullptr;
    grow_through(
        [](void* block, std::size_t size) -> void* {
            if (in_the_way != nullptr) munmap(in_the_way, 4096);
            in_the_way = nullptr;
            constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
            if (size < HUGE_PAGE / 2) return nullptr;
            char* const end =
                static_cast<char*>(block) + (size + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
            void* p = mmap(end, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                           -1, 0);
            if (p != MAP_FAILED) in_the_way = p;
            return nullptr;
        },
        0);
    if (in_the_way != nullptr) munmap(in_the_way, 4096);
#endif
}

}  // namespace
}  // namespace vozad
