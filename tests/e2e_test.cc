// The built program, run as a user runs it: argv in; stdout, stderr and status out.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "build_values.h"
#include "capture.h"
#include "cli/texts.h"
#include "fail/messages.h"
#include "posix_only.h"
#include "run_program.h"
#include "set_model.h"
#include "texts_agree.h"

namespace vozad_test {
namespace {

using args = std::vector<std::string>;

const std::string usage =
    "usage: vz [options] <start end | CIDR block>\n"
    "\t-c\t\tprint range in CIDR notation\n"
    "\t-d <x>\t\tset the delimiter to the character with ASCII code 'x'\n"
    "\t\t\twhere 0 <= x <= 255 \n"
    "\t-h\t\tdisplay this help message and exit \n"
    "\t-f <x> \t\tset the format of addresses (hex, dec, or dot)\n"
    "\t-i <x>\t\tset the increment to 'x'\n"
    "\t-e <x.x.x,x.x>\texclude a range from the output, e.g. -e ..4. will\n"
    "\t\t\tnot print 192.168.4.[0-255]\n"
    "\t\n"
    "\t\rReport bugs to " +
    expected_contact() + "\n";
const std::string version = "vozad " + expected_version() + "\n";
const std::string bad_delimiter = "vz: delimiter must be between 0 and 255\n";
const std::string bad_increment = "vz: increment must be a positive integer\n";
const std::string bad_address = "vz: bad IP address\n";
const std::string bad_order = "vz: start address must be smaller than end address\n";
const std::string bad_offset = "CIDR offsets are between 0 and 32\n";
const std::string bad_boundary = "CIDR base address didn't start at subnet boundary\n";
const std::string long_value = "vz: exclusion value longer than 3 digits\n";
const std::string many_values = "vz: more than 256 exclusion values for one octet\n";
const std::string fifth_group = "vz: exclusion value after the fourth '.'\n";

// Each item followed by the delimiter.
std::string items(const std::vector<std::string>& list, char delimiter = '\n') {
    std::string s;
    for (const std::string& i : list) s += i + delimiter;
    return s;
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

struct e2e_case {
    args argv;        // after argv[0], which is "vz"
    std::string out;  // what came through the pipe: nothing for other destinations
    std::string err;
    int status;
    stdout_to where = stdout_to::pipe;
    const char* input = nullptr;  // standard input's bytes, when given one
    std::size_t data_limit = 0;   // RLIMIT_DATA for the run; 0: none
};

// Whether a run's memory can be limited here: an emulator or the
// sanitizers reserve memory of their own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)  // clang's word for it
#define VOZAD_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)  // gcc's
#define VOZAD_TEST_SANITIZED 1
#endif
bool limits_hold() {
#ifdef VOZAD_TEST_SANITIZED
    return false;
#elif defined(_WIN32)
    return false;  // the limit is a POSIX shell's ulimit
#else
    return program_command().size() == 1;
#endif
}

void expect_runs(const std::vector<e2e_case>& cases) {
    for (const e2e_case& tc : cases) {
        args argv{"vz"};
        argv.insert(argv.end(), tc.argv.begin(), tc.argv.end());
        std::string label;
        for (const std::string& a : tc.argv) label += a.substr(0, 30) + ' ';
        if (tc.data_limit != 0 && !limits_hold()) continue;
#ifdef _WIN32
        // POSIX by nature: no /dev/full or socket to hand over.
        if (tc.where == stdout_to::dev_full || tc.where == stdout_to::socket) continue;
#endif
        run_options options;
        options.where = tc.where;
        options.data_limit = tc.data_limit;
        if (tc.input != nullptr) {
            options.give_input = true;
            options.input = tc.input;
        }
        const run_result r = run_program(argv, options);
        // Long outputs are compared whole but shown only in part.
        EXPECT_TRUE(r.out == tc.out)
            << label << "\n got: " << r.out.substr(0, 200) << "\n want: " << tc.out.substr(0, 200);
        EXPECT_EQ(r.err, tc.err) << label;
        EXPECT_EQ(r.status, tc.status) << label;
    }
}

std::vector<e2e_case> range_cases() {
    const std::string three = "10.0.0.1 10.0.0.2 10.0.0.3";
    return {
        {{"10.0.0.1", "10.0.0.3"}, items({"10.0.0.1", "10.0.0.2", "10.0.0.3"}), "", 0},
        {{"-d", "44", "10.0.0.1", "10.0.0.3"}, "10.0.0.1,10.0.0.2,10.0.0.3,", "", 0},
        {{"-d", "0", "10.0.0.1", "10.0.0.3"},
         items({"10.0.0.1", "10.0.0.2", "10.0.0.3"}, '\0'),
         "",
         0},
        {{"-d255", "10.0.0.1", "10.0.0.2"}, items({"10.0.0.1", "10.0.0.2"}, '\xff'), "", 0},
        {{"-d", "x", "10.0.0.1", "10.0.0.1"}, items({"10.0.0.1"}, '\0'), "", 0},
        {{"-d", " +32", "10.0.0.1", "10.0.0.1"}, "10.0.0.1 ", "", 0},
        {{"-f", "hex", "0.0.0.1", "0.0.0.2"}, "1\n2\n", "", 0},
        {{"-f", "hex", "10.0.0.255", "10.0.1.0"}, "a0000ff\na000100\n", "", 0},
        {{"-f", "dec", "0.0.1.0", "0.0.1.0"}, "256\n", "", 0},
        {{"-f", "dec", "255.255.255.254", "255.255.255.255"}, "4294967294\n4294967295\n", "", 0},
        {{"-f", "hex", "255.255.255.255", "255.255.255.255"}, "ffffffff\n", "", 0},
        {{"-f", "HEX", "0.0.0.1", "0.0.0.1"}, "0.0.0.1\n", "", 0},
        {{"-f", "foo", "0.0.1.2", "0.0.1.2"}, "0.0.1.2\n", "", 0},
        {{"-f", "hex", "-f", "dot", "0.0.1.2", "0.0.1.2"}, "0.0.1.2\n", "", 0},
        {{"-i", "2", "10.0.0.1", "10.0.0.6"}, items({"10.0.0.1", "10.0.0.3", "10.0.0.5"}), "", 0},
        {{"-i", "3x", "10.0.0.1", "10.0.0.7"}, items({"10.0.0.1", "10.0.0.4", "10.0.0.7"}), "", 0},
        {{"-i", "2147483647", "0.0.0.0", "255.255.255.255"},
         items({"0.0.0.0", "127.255.255.255", "255.255.255.254"}),
         "",
         0},
        {{"-i", "99999999999", "0.0.0.0", "255.255.255.255"},
         items({"0.0.0.0", "127.255.255.255", "255.255.255.254"}),
         "",
         0},
        {{"255.255.255.254", "255.255.255.255"},
         items({"255.255.255.254", "255.255.255.255"}),
         "",
         0},
        {{"-i", "7", "255.255.255.250", "255.255.255.255"}, items({"255.255.255.250"}), "", 0},
        {{"10.0.0.5", "10.0.0.5"}, "10.0.0.5\n", "", 0},
        {{"-d", "44", "-d", "59", "10.0.0.1", "10.0.0.2"}, "10.0.0.1;10.0.0.2;", "", 0},
        {{"-cd", "44", "--", "10.0.0.0", "10.0.0.255"}, "10.0.0.0/24,", "", 0},
        {{"-", "10.0.0.1"}, "", bad_address, 1},
    };
}

TEST(EndToEnd, RangesRenderingsAndDelimiters) {
    expect_runs(range_cases());
}

std::vector<e2e_case> failure_cases() {
    return {
        {{"-d", "256", "10.0.0.1", "10.0.0.2"}, "", bad_delimiter, 1},
        {{"-d", "-1", "10.0.0.1", "10.0.0.2"}, "", bad_delimiter, 1},
        {{"-d", "99999999999", "10.0.0.1", "10.0.0.2"}, "", bad_delimiter, 1},
        {{"-d", "-99999999999", "10.0.0.1", "10.0.0.2"}, "", bad_delimiter, 1},
        {{"-d", "300", "-d", "44", "10.0.0.1", "10.0.0.2"}, "", bad_delimiter, 1},
        {{"-i", "0", "10.0.0.1", "10.0.0.2"}, "", bad_increment, 1},
        {{"-i", "-5", "10.0.0.1", "10.0.0.2"}, "", bad_increment, 1},
        {{"-i", "-99999999999", "10.0.0.1", "10.0.0.2"}, "", bad_increment, 1},
        {{"-i", "x", "10.0.0.1", "10.0.0.2"}, "", bad_increment, 1},
        {{"10.0.0.1", "10.0.0.x"}, "", bad_address, 1},
        {{"10.0.0.x", "10.0.0.1"}, "", bad_address, 1},
        {{"10.0.0.9", "10.0.0.x"}, "", bad_address, 1},
        {{"10.0.0.5", "10.0.0.1"}, "", bad_order, 1},
        {{"255.255.255.255", "0.0.0.0"}, "", bad_order, 1},
        {{}, "", usage, 1},
        {{"10.0.0.1", "10.0.0.2", "10.0.0.3"}, "", usage, 1},
        {{"10.0.0.1", "10.0.0.2", "-c"}, "", usage, 1},
        {{"-h"}, "", usage, 1},
        {{"-x", "10.0.0.1", "10.0.0.2"}, "", usage, 1},
        {{"--x"}, "", usage, 1},
        {{"10.0.0.1", "-d"}, "", bad_address, 1},
        {{"-d"}, "", usage, 1},
        {{"-v"}, version, "", 0},
        {{"-v", "-x"}, version, "", 0},
        {{"-cv", "1", "2", "3"}, version, "", 0},
        {{"-x", "-v"}, "", usage, 1},
        {{"-d", "300", "-v"}, "", bad_delimiter, 1},
    };
}

TEST(EndToEnd, FailuresAndUsage) {
    expect_runs(failure_cases());
}

std::vector<e2e_case> block_cases() {
    return {
        {{"192.168.1.0/30"},
         items({"192.168.1.0", "192.168.1.1", "192.168.1.2", "192.168.1.3"}),
         "",
         0},
        {{"192.168.1.1/24"}, "", bad_boundary, 1},
        {{"10.1.2.3/32"}, "10.1.2.3\n", "", 0},
        {{"10.0.0.0/0"}, "", bad_boundary, 1},
        {{"10.0.0.0/33"}, "", bad_offset, 1},
        {{"10.0.0.0/-1"}, "", bad_offset, 1},
        {{"10.0.0.0/99999999999"}, "", bad_offset, 1},
        {{"10.0.0.0/-99999999999"}, "", bad_offset, 1},
        {{"10.0.0.0/4294967304"}, "", bad_offset, 1},
        {{"10.0.0.0"}, "", usage, 1},
        {{"10.0.0.0/"}, "", usage, 1},
        {{"x/33"}, "", bad_address, 1},
        {{"10.0.0.0//31"}, "10.0.0.0\n10.0.0.1\n", "", 0},
        {{"/10.0.0.0/31"}, "10.0.0.0\n10.0.0.1\n", "", 0},
        {{"10.0.0.0/31/16"}, "10.0.0.0\n10.0.0.1\n", "", 0},
        {{"10.0.0.0/31abc"}, "10.0.0.0\n10.0.0.1\n", "", 0},
        {{"10.0.0.0/x"}, "", bad_boundary, 1},
        {{"-c", "10.0.0.1/24"}, "", bad_boundary, 1},
        {{"-c", "10.0.0.1", "10.0.0.2"}, "10.0.0.0/30\n", "", 0},
        {{"-c", "10.0.0.0", "10.0.0.255"}, "10.0.0.0/24\n", "", 0},
        {{"-c", "10.0.0.7", "10.0.0.7"}, "10.0.0.7/32\n", "", 0},
        {{"-c", "0.0.0.0", "255.255.255.255"}, "0.0.0.0/0\n", "", 0},
        {{"-c", "1.0.0.0", "200.0.0.0"}, "0.0.0.0/0\n", "", 0},
        {{"-c", "10.0.0.0/8"}, "10.0.0.0/8\n", "", 0},
        {{"-c", "-d", "44", "10.0.0.0/8"}, "10.0.0.0/8,", "", 0},
        {{"-c", "-d", "0", "-f", "hex", "-i", "9", "10.0.0.0/8"},
         std::string("10.0.0.0/8\0", 11),
         "",
         0},
        {{"-c", "10.0.0.2", "10.0.0.1"}, "", bad_order, 1},
    };
}

TEST(EndToEnd, BlocksAndCovering) {
    expect_runs(block_cases());
}

std::vector<e2e_case> exclusion_cases() {
    return {
        {{"-e", "..4.", "192.168.3.254", "192.168.5.1"},
         items({"192.168.3.254", "192.168.3.255", "192.168.5.0", "192.168.5.1"}),
         "",
         0},
        {{"-e", "..4.", "192.168.4.100", "192.168.5.2"},
         items({"192.168.5.0", "192.168.5.1", "192.168.5.2"}),
         "",
         0},
        {{"-e", "..4.", "-i", "2", "192.168.4.0", "192.168.5.5"},
         items({"192.168.5.1", "192.168.5.3", "192.168.5.5"}),
         "",
         0},
        {{"-e", "..4.", "-i", "2", "192.168.3.253", "192.168.5.5"},
         items({"192.168.3.253", "192.168.3.255", "192.168.5.1", "192.168.5.3", "192.168.5.5"}),
         "",
         0},
        {{"-e", "10", "9.255.255.255", "11.0.0.0"}, items({"9.255.255.255", "11.0.0.0"}), "", 0},
        {{"-e", "...5", "10.0.0.0", "10.0.0.9"},
         items({"10.0.0.0", "10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.6", "10.0.0.7",
                "10.0.0.8", "10.0.0.9"}),
         "",
         0},
        {{"-e", "1,2", "0.255.255.255", "3.0.0.0"}, items({"0.255.255.255", "3.0.0.0"}), "", 0},
        {{"-e", "1 2", "0.255.255.255", "3.0.0.0"}, items({"0.255.255.255", "3.0.0.0"}), "", 0},
        {{"-e", "", "10.0.0.0/31"}, "10.0.0.0\n10.0.0.1\n", "", 0},
        {{"-e", "...", "10.0.0.0/31"}, "10.0.0.0\n10.0.0.1\n", "", 0},
        {{"-e", "300", "10.0.0.0/31"}, "10.0.0.0\n10.0.0.1\n", "", 0},
        {{"-e", "1", "-e", "..2.", "1.0.1.255", "1.0.3.0"}, items({"1.0.1.255", "1.0.3.0"}), "", 0},
        {{"-e", "255", "255.0.0.0", "255.255.255.255"}, "", "", 0},
        {{"-e", "...255", "-f", "hex", "255.255.255.254", "255.255.255.255"}, "fffffffe\n", "", 0},
        {{"-c", "-e", "10", "10.0.0.0/8"}, "10.0.0.0/8\n", "", 0},
        {{"-e", "10.0", "10.255.255.254", "11.1.0.1"}, items({"11.1.0.0", "11.1.0.1"}), "", 0},
        // Values above 255 never match, not even as the next octet's 0.
        {{"-e", "256", "0.255.255.255", "1.0.0.1"},
         items({"0.255.255.255", "1.0.0.0", "1.0.0.1"}),
         "",
         0},
        {{"-e", "...256", "-f", "hex", "1.0.0.255", "1.0.1.0"}, "10000ff\n1000100\n", "", 0},
        {{"-e", "1.256", "-f", "dec", "0.255.255.255", "1.0.0.0"}, "16777215\n", "", 0},
        {{"-e", "999", "-i", "2", "0.255.255.254", "1.0.0.2"},
         items({"0.255.255.254", "1.0.0.0", "1.0.0.2"}),
         "",
         0},
        {{"-e", "1000", "10.0.0.0/31"}, "", long_value, 1},
        {{"-e", "0255", "10.0.0.0/31"}, "", long_value, 1},
        {{"-e", repeat("1,", 256) + "2", "10.0.0.0/31"}, "", many_values, 1},
        {{"-e", repeat("1,", 256), "10.0.0.0/31"}, "10.0.0.0\n10.0.0.1\n", "", 0},
        {{"-e", "1.2.3.4.5", "10.0.0.0/31"}, "", fifth_group, 1},
        {{"-e", "1.2.3.4.", "10.0.0.0/31"}, "10.0.0.0\n10.0.0.1\n", "", 0},
        {{"-e", ".....", "10.0.0.0/31"}, "10.0.0.0\n10.0.0.1\n", "", 0},
        {{"-e", "1000", "-v"}, "", long_value, 1},
        {{"-v", "-e", "1000"}, version, "", 0},
    };
}

TEST(EndToEnd, Exclusions) {
    expect_runs(exclusion_cases());
}

std::vector<e2e_case> hostile_cases() {
    std::string every_byte;
    for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
    args many_delimiters(100000, "-d44");
    many_delimiters.back() = "-d59";
    many_delimiters.push_back("10.0.0.0/31");
    return {
        {{"-e", repeat(".", 10000), "10.0.0.0/31"}, "10.0.0.0\n10.0.0.1\n", "", 0},
        {{"-e", repeat("1,", 5000), "10.0.0.0/31"}, "", many_values, 1},
#ifndef _WIN32  // a Windows command line holds at most 32767 characters
        {many_delimiters, "10.0.0.0;10.0.0.1;", "", 0},
#endif
        {{every_byte, "10.0.0.1"}, "", bad_address, 1},
        {{"10.0.0.1", every_byte}, "", bad_address, 1},
        {{every_byte}, "", bad_address, 1},  // byte 47 is '/': a block with a bad base
    };
}

TEST(EndToEnd, HostileCommandLines) {
    expect_runs(hostile_cases());
}

TEST(EndToEnd, MessagesBeginWithTheWholeInvocationName) {
    // Linux hands a program started with an empty argv[0] exactly that. On
    // Windows argv[0] is the path a shell found, and the name is what the
    // user typed: its base name without ".exe".
    const struct {
        std::string name;
        std::string prefix;
#ifdef _WIN32
    } cases[] = {{"", "vozad"},
                 {"./dir/vz", "vz"},
                 {"C:\\Program Files\\vozad\\vozad.exe", "vozad"},
                 {"D:VOZAD.EXE", "VOZAD"},
                 {"tools\\vz.exe.exe", "vz.exe"}};
#else
    } cases[] = {{"", "vozad"}, {"./dir/vz", "./dir/vz"}, {"/usr/bin/vozad", "/usr/bin/vozad"}};
#endif
    for (const auto& tc : cases) {
        const run_result d = run_program({tc.name, "-d", "300", "10.0.0.1", "10.0.0.2"});
        EXPECT_EQ(d.err, tc.prefix + ": delimiter must be between 0 and 255\n");
        EXPECT_EQ(d.status, 1);
        const run_result e = run_program({tc.name, "-e", "1.2.3.4.5", "10.0.0.0/31"});
        EXPECT_EQ(e.err, tc.prefix + ": exclusion value after the fourth '.'\n");
        const run_result u = run_program({tc.name});
        EXPECT_EQ(u.err.substr(0, 7 + tc.prefix.size() + 2), "usage: " + tc.prefix + " [");
        EXPECT_EQ(u.status, 1);
    }
}

// The dotted list of count addresses from 10.0.0.0, one a line.
std::string list_from_10(std::uint32_t count) {
    std::string s;
    char line[20];
    for (std::uint32_t v = 0; v < count; ++v) {
        const int n =
            std::snprintf(line, sizeof line, "10.%u.%u.%u\n", v >> 16, (v >> 8) & 0xff, v & 0xff);
        s.append(line, static_cast<std::size_t>(n));
    }
    return s;
}

// The dotted list of 10.0.0.0/12: a dozen writes and more of any size.
const std::string& list_of_slash_12() {
    static const std::string list = list_from_10(1u << 20);
    return list;
}

run_options to(stdout_to where, const std::string& path = "",
               int flags = O_WRONLY | O_CREAT | O_TRUNC) {
    run_options o;
    o.where = where;
    o.path = path;
    o.file_flags = flags;
    return o;
}

TEST(EndToEnd, LongListIsTheSameBytesWhereverItGoes) {
    const std::string& expected = list_of_slash_12();
    const std::string path = vozad_test::make_scratch_path("e2e");
    const std::string head(1000, 'h');  // not a page: later writes must land unaligned
    const struct {
        const char* what;
        run_options options;
        std::string before;  // the file's bytes before the run
    } cases[] = {
        {"pipe", to(stdout_to::pipe), ""},
        {"new file", to(stdout_to::file, path), ""},
        {"appended file", to(stdout_to::file, path, O_WRONLY | O_APPEND), head},
        {"/dev/null", to(stdout_to::dev_null), ""},
    };
    for (const auto& tc : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << tc.before;
        const run_result r = run_program({"vz", "10.0.0.0/12"}, tc.options);
        EXPECT_EQ(r.err, "") << tc.what;
        EXPECT_EQ(r.status, 0) << tc.what;
        if (tc.options.where == stdout_to::pipe) {
            EXPECT_TRUE(r.out == expected) << tc.what;
        }
        if (tc.options.where == stdout_to::file) {
            const std::string bytes = file_contents(path);
            EXPECT_EQ(bytes.size(), tc.before.size() + expected.size()) << tc.what;
            EXPECT_TRUE(bytes == tc.before + expected) << tc.what;
        }
    }
    std::remove(path.c_str());
}

std::vector<e2e_case> output_failure_cases() {
    const std::string full = "vz: write error: No space left on device\n";
#ifdef _WIN32
    const std::string closed = "vz: write error: " + vozad_test::windows_error_text(6) + "\n";
#else
    const std::string closed = "vz: write error: Bad file descriptor\n";
#endif
    return {
        {{"10.0.0.0/8"}, "", full, 1, stdout_to::dev_full},
        {{"10.0.0.0/31"}, "", full, 1, stdout_to::dev_full},
        {{"-c", "10.0.0.0/8"}, "", full, 1, stdout_to::dev_full},
        {{"-v"}, "", full, 1, stdout_to::dev_full},
        {{"-e", "255", "255.0.0.0", "255.255.255.255"}, "", "", 0, stdout_to::dev_full},
        {{"10.0.0.0/31"}, "", closed, 1, stdout_to::closed},
        {{"10.0.0.0/8"}, "", closed, 1, stdout_to::closed},
        {{"-v"}, "", closed, 1, stdout_to::closed},
    };
}

TEST(EndToEnd, FailedOutputIsReported) {
    expect_runs(output_failure_cases());
}

std::vector<std::vector<e2e_case>> all_tables();

// A documented message as a pattern: its capitals (WHERE, TEXT, FILE,
// REASON, A, B) stand for any text.
std::regex documented_pattern(const std::string& documented) {
    const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    const std::string escaped = std::regex_replace(documented, special, "\\$&");
    // Built up in steps: GCC 12 warns wrongly (-Wrestrict) on "^" + ... + "$".
    const std::regex capitals(R"(\b(WHERE|TEXT|FILE|REASON|OPTION|A|B)\b)");
    std::string pattern(1, '^');
    pattern += std::regex_replace(escaped, capitals, ".*");
    pattern += '$';
    return std::regex(pattern);
}

// The rows' messages, as the man page would show them ("vozad: ...").
std::vector<std::string> messages_met(const std::vector<std::vector<e2e_case>>& tables) {
    std::vector<std::string> met;
    for (const auto& table : tables) {
        for (const e2e_case& tc : table) {
            if (tc.err.empty() || tc.err == usage) continue;
            std::string m = tc.err.substr(0, tc.err.size() - 1);  // without its line feed
            if (m.rfind("vz: ", 0) == 0) m = "vozad: " + m.substr(4);
            met.push_back(m);
        }
    }
    return met;
}

// Every message of the code is in the man page's DIAGNOSTICS and nothing
// else is, every row's message is one of them, and every one is met by a row.
TEST(EndToEnd, EveryMessageIsInTheManPageAndMet) {
    const std::set<std::string> documented = man_page_diagnostics();
    std::set<std::string> coded;
    for (const vozad::message_row& m : vozad::ALL_MESSAGES) coded.insert(m.documented);
    EXPECT_EQ(documented, coded);
    std::set<std::string> met;
    for (const std::string& m : messages_met(all_tables())) {
        int matches = 0;
        for (const std::string& d : coded) {
            if (!std::regex_match(m, documented_pattern(d))) continue;
            ++matches;
            met.insert(d);
        }
        EXPECT_EQ(matches, 1) << "a row's message that the code does not list once: " << m;
    }
    for (const std::string& m : coded) EXPECT_EQ(met.count(m), 1u) << "no row meets: " << m;
}

// Every failure names its message from the one list: a text written in
// place would escape the ties above.
TEST(EndToEnd, EveryFailureNamesItsMessage) {
    const std::regex literal(R"(\bfail(_unprefixed)?\s*\(\s*")");
    int files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(VOZAD_SOURCE_DIR) + "/src")) {
        const std::string path = entry.path().string();
        if (!entry.is_regular_file() || path.find("_test.cc") != std::string::npos) continue;
        if (path.size() < 3 ||
            (path.substr(path.size() - 3) != ".cc" && path.substr(path.size() - 2) != ".h"))
            continue;
        ++files;
        EXPECT_FALSE(std::regex_search(file_contents(path), literal))
            << path << " fails with a text of its own; name it in src/fail/messages.h";
    }
    EXPECT_GT(files, 10);
    // And every constant of the list has its row in ALL_MESSAGES.
    const std::string list = source_file("src/fail/messages.h");
    const std::regex constant(R"(inline constexpr char (MSG_[A-Z0-9_]+)\[\])");
    int constants = 0;
    for (std::sregex_iterator m(list.begin(), list.end(), constant), end; m != end;
         ++m, ++constants)
        EXPECT_NE(list.find("{" + (*m)[1].str() + ","), std::string::npos)
            << (*m)[1].str() << " has no row in ALL_MESSAGES";
    EXPECT_EQ(constants, static_cast<int>(std::size(vozad::ALL_MESSAGES)));
}

// A gone reader ends vozad silently: by SIGPIPE where there is one (vozad
// must restore the default action itself, and unblock the signal), with
// status 1 on Windows.
#ifdef _WIN32
const int gone_reader_status = 1;
const sigpipe_as parents[] = {sigpipe_as::default_action};
#else
const int gone_reader_status = 128 + SIGPIPE;
const sigpipe_as parents[] = {sigpipe_as::default_action, sigpipe_as::ignored, sigpipe_as::blocked};
#endif

TEST(EndToEnd, GoneReaderEndsTheWalkSilently) {
    for (const sigpipe_as parent : parents) {
        run_options options;
        options.out_limit = 300000;
        options.sigpipe = parent;
        const run_result r = run_program({"vz", "10.0.0.0/12"}, options);
        const std::string& list = list_of_slash_12();
        EXPECT_GE(r.out.size(), options.out_limit);
        EXPECT_TRUE(list.compare(0, r.out.size(), r.out) == 0) << "not a prefix of the list";
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, gone_reader_status) << static_cast<int>(parent);
    }
}

// A socket's reader may go away with bytes unread (the next write then fails
// with ECONNRESET) or shut its reading side (EPIPE): either way vozad ends as
// a pipe's writer does, by SIGPIPE and silently. Some shells build pipelines
// from socketpairs. Repeated: which error comes first depends on timing.
TEST(EndToEnd, GoneSocketReaderEndsTheWalkBySigpipe) {
    SKIP_ON_WINDOWS("a socket as standard output");
    const std::string& list = list_of_slash_12();
    for (const at_limit then : {at_limit::close, at_limit::shut_read}) {
        for (int run = 0; run < 30; ++run) {
            run_options options;
            options.where = stdout_to::socket;
            options.out_limit = 300000;
            options.then = then;
            const run_result r = run_program({"vz", "10.0.0.0/12"}, options);
            ASSERT_GE(r.out.size(), options.out_limit);
            ASSERT_TRUE(list.compare(0, r.out.size(), r.out) == 0) << "not a prefix of the list";
            ASSERT_EQ(r.err, "") << "run " << run;
            ASSERT_EQ(r.status, gone_reader_status) << "run " << run;
        }
    }
}

// A parent may hand over its pipe or socket non-blocking; the description is
// shared, so vozad waits for room rather than failing or changing the flags.
TEST(EndToEnd, NonBlockingOutputIsWaitedOn) {
    SKIP_ON_WINDOWS("O_NONBLOCK: Windows' standard handles always block");
    const std::string expected = list_from_10(1u << 18);
    for (const stdout_to where : {stdout_to::pipe, stdout_to::socket}) {
        run_options options;
        options.where = where;
        options.nonblocking = true;
        options.read_size = 4096;
        options.read_pause_us = 50;
        const run_result r = run_program({"vz", "10.0.0.0/14"}, options);
        const char* what = where == stdout_to::pipe ? "pipe" : "socket";
        EXPECT_EQ(r.out.size(), expected.size()) << what;
        EXPECT_TRUE(r.out == expected) << what;
        EXPECT_EQ(r.err, "") << what;
        EXPECT_EQ(r.status, 0) << what;
        EXPECT_TRUE(r.still_nonblocking) << what;
        // Waiting is sleeping: a busy wait burns the whole time the reader
        // takes. An emulator's own work would blur the share.
        if (program_command().size() == 1) {
            EXPECT_LT(r.cpu_seconds, 0.5 * r.wall_seconds)
                << what << ": " << r.cpu_seconds << " s of CPU in " << r.wall_seconds << " s";
        }
    }
}

// Target files for the rows below, made once per process.
const std::string& fixture(const char* name) {
    static const std::string dir = [] {
        const std::string d = vozad_test::make_scratch_dir("lists");
        // Far more runs than 4 MiB of data holds: every other address of a /12.
        std::ofstream many(d + "/many", std::ios::binary);
        for (std::uint32_t v = 0; v < (1u << 20); v += 2)
            many << "10." << (v >> 16) << '.' << ((v >> 8) & 0xff) << '.' << (v & 0xff) << '\n';
        std::ofstream(d + "/hosts", std::ios::binary)
            << "# scanners' style\n10.0.0.0/30\n\n10.0.0.8-10.0.0.9 "
               "10.0.0.12,10.0.0.13\r\n10.0.0.20 # the last";
        std::ofstream(d + "/bad", std::ios::binary) << "10.0.0.1\n# fine\n\n10.0.0.256\n";
        std::ofstream(d + "/bits", std::ios::binary) << "10.0.0.1/24";
        std::ofstream(d + "/prefix", std::ios::binary) << "\n10.0.0.0/33";
        std::ofstream(d + "/backwards", std::ios::binary) << "10.0.0.9-10.0.0.1\n";
        std::ofstream(d + "/empty", std::ios::binary);
        std::ofstream(d + "/long", std::ios::binary) << std::string(100, '7') << '\n';
        // Valid, and longer than a message quotes: read whole all the same.
        std::ofstream(d + "/long_block", std::ios::binary)
            << "1.2.3.0/" << std::string(57, '0') << "24\n";
        std::ofstream(d + "/long_prefix", std::ios::binary)
            << "1.2.3.4/" << std::string(57, '9') << '\n';
        // Bytes as they are: a text-mode read would end at the ^Z, unseen.
        std::ofstream(d + "/ctrl_z", std::ios::binary) << "10.0.0.1\r\n\x1a"
                                                          "10.0.0.2\r\n";
        return d;
    }();
    static std::string paths[16];
    static int used = 0;
    for (int i = 0; i < used; ++i)
        if (paths[i] == dir + "/" + name) return paths[i];
    paths[used] = dir + "/" + name;
    return paths[used++];
}

const std::string help = vozad::help_text;

std::vector<e2e_case> list_cases() {
    const std::string hosts = fixture("hosts"), bad = fixture("bad");
    const std::string missing = fixture("empty") + ".missing";
    const std::string together = "vz: -c and --count cannot be used together\n";
    const std::string nines(57, '9');
    return {
        // An exclude that starts at an included run's last address cuts it.
        {{"--exclude", "10.0.0.3", "10.0.0.0/30"},
         items({"10.0.0.0", "10.0.0.1", "10.0.0.2"}),
         "",
         0},
        {{"--cidrs", "--exclude", "10.0.0.255", "10.0.0.0/24"},
         items({"10.0.0.0/25", "10.0.0.128/26", "10.0.0.192/27", "10.0.0.224/28", "10.0.0.240/29",
                "10.0.0.248/30", "10.0.0.252/31", "10.0.0.254/32"}),
         "",
         0},
        // The excluded run ends inside -e's /24, and a step from the run's
        // end would land inside the block too: on from the block's end.
        {{"-e", "..1.", "-i", "7", "--exclude", "10.0.1.1-10.0.1.250", "10.0.0.254", "10.0.2.20"},
         items({"10.0.0.254", "10.0.2.6", "10.0.2.13", "10.0.2.20"}),
         "",
         0},
        // -c covers what the excludes leave, and -e plays no part in it.
        {{"-c", "--exclude", "10.0.0.0/25", "10.0.0.0/24"}, "10.0.0.128/25\n", "", 0},
        {{"-c", "--exclude", "10.0.0.0/24", "10.0.0.0/24"}, "", "", 0},
        {{"-c", "-e", "...0", "--include", "10.0.0.0/24"}, "10.0.0.0/24\n", "", 0},
        // What --exclude-reserved leaves of the whole space, as literal ranges.
        {{"--ranges", "--exclude-reserved", "0.0.0.0/0"},
         items({"1.0.0.0-9.255.255.255", "11.0.0.0-100.63.255.255", "100.128.0.0-126.255.255.255",
                "128.0.0.0-169.253.255.255", "169.255.0.0-172.15.255.255",
                "172.32.0.0-191.255.255.255", "192.0.1.0-192.0.1.255", "192.0.3.0-192.167.255.255",
                "192.169.0.0-198.17.255.255", "198.20.0.0-198.51.99.255",
                "198.51.101.0-203.0.112.255", "203.0.114.0-223.255.255.255"}),
         "",
         0},
        // The README's count.
        {{"--count", "--exclude-reserved", "0.0.0.0/0"}, "3702258688\n", "", 0},
        // Targets are read whole, in files as in lists; messages cut the text.
        {{"--count", "--include-file", fixture("long_block")}, "256\n", "", 0},
        {{"--count", "--include", "1.2.3.0/" + std::string(57, '0') + "24"}, "256\n", "", 0},
        {{"--include-file", fixture("long_prefix")},
         "",
         "vz: " + fixture("long_prefix") + ":1: prefix outside 0 to 32 in '1.2.3.4/" +
             nines.substr(0, 56) + "...'\n",
         1},
        {{"--include", "10.0.0.1, 1.2.3.4/" + nines},
         "",
         "vz: --include: prefix outside 0 to 32 in '1.2.3.4/" + nines.substr(0, 56) + "...'\n",
         1},
        // A comment ends at a lone CR as well as at a LF.
        {{"--include-file", "-"},
         items({"1.2.3.4", "1.2.3.5"}),
         "",
         0,
         stdout_to::pipe,
         "# c\r1.2.3.4\n# d\r\n1.2.3.5"},
        // Standard input once: a second reading would be silently empty.
        {{"--include-file", "-", "--exclude-file", "-"},
         "",
         "vz: standard input named twice\n",
         1,
         stdout_to::pipe,
         "10.0.0.1\n"},
        {{"--include-file", "-", "--include-file=-"},
         "",
         "vz: standard input named twice\n",
         1,
         stdout_to::pipe,
         "10.0.0.1\n"},
        {{"--include", "10.0.0.0/30,10.0.0.8"},
         items({"10.0.0.0", "10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.8"}),
         "",
         0},
        {{"--include=10.0.0.9", "--include", " 10.0.0.7 , 10.0.0.8"},
         items({"10.0.0.7", "10.0.0.8", "10.0.0.9"}),
         "",
         0},
        {{"--include", "10.0.0.10", "10.0.0.0/31"},
         items({"10.0.0.0", "10.0.0.1", "10.0.0.10"}),
         "",
         0},
        {{"--exclude", "10.0.0.1", "10.0.0.0/30"},
         items({"10.0.0.0", "10.0.0.2", "10.0.0.3"}),
         "",
         0},
        {{"--exclude", "10.0.0.0/8", "10.0.0.0/30"}, "", "", 0},
        {{"--count", "--exclude", "10.0.0.0/8", "10.0.0.0/30"}, "0\n", "", 0},
        {{"--include-file", hosts, "-f", "hex", "-d", "44"},
         "a000000,a000001,a000002,a000003,a000008,a000009,a00000c,a00000d,a000014,",
         "",
         0},
        {{"--ranges", "--include-file", hosts},
         items({"10.0.0.0-10.0.0.3", "10.0.0.8-10.0.0.9", "10.0.0.12-10.0.0.13",
                "10.0.0.20-10.0.0.20"}),
         "",
         0},
        {{"--cidrs", "--include-file", hosts, "--exclude", "10.0.0.2"},
         items({"10.0.0.0/31", "10.0.0.3/32", "10.0.0.8/31", "10.0.0.12/31", "10.0.0.20/32"}),
         "",
         0},
        {{"--ranges", "-f", "dec", "--include-file", "-"},
         "167772161-167772163\n",
         "",
         0,
         stdout_to::pipe,
         "10.0.0.1 10.0.0.2\n10.0.0.3"},
        {{"--count", "--include-file", fixture("empty")}, "0\n", "", 0},
        {{"--count", "0.0.0.0/0"}, "4294967296\n", "", 0},
        {{"--count", "-i", "2", "-e", "...1", "10.0.0.0/24"}, "128\n", "", 0},
        {{"--count", "--", "10.0.0.0/8"}, "16777216\n", "", 0},
        {{"--exclude-reserved", "--ranges", "9.255.255.254", "11.0.0.1"},
         items({"9.255.255.254-9.255.255.255", "11.0.0.0-11.0.0.1"}),
         "",
         0},
        {{"-c", "--include", "10.0.0.1,10.0.0.9"}, "10.0.0.0/28\n", "", 0},
        {{"-c", "--include-file", fixture("empty")}, "", "", 0},
        {{"-e", "...1", "-i", "2", "--include", "10.0.0.0-10.0.0.4,10.0.1.0/30"},
         items({"10.0.0.0", "10.0.0.2", "10.0.0.4", "10.0.1.0", "10.0.1.2"}),
         "",
         0},
        {{"--help"}, help, "", 0},
        {{"--help", "-x"}, help, "", 0},
        {{"--version"}, version, "", 0},
        {{"-v", "--include", "10.0.0.256"}, version, "", 0},
        {{"--count", "-v"}, version, "", 0},
        // What the design refuses stays refused: the usage, status 1.
        {{"--exclude", "10.0.0.1"}, "", usage, 1},
        {{"--bogus", "10.0.0.0/30"}, "", usage, 1},
        {{"--coun", "10.0.0.0/30"}, "", usage, 1},
        {{"--count=1", "10.0.0.0/30"}, "", usage, 1},
        {{"--include"}, "", usage, 1},
        {{"10.0.0.0/30", "--include", "10.0.0.9"}, "", usage, 1},
        {{"--include", "10.0.0.1", "1", "2", "3"}, "", usage, 1},
        {{"--include", "10.0.0.1", "10.0.0.9", "10.0.0.1"}, "", bad_order, 1},
        // The lists' own messages, each when its option is met.
        {{"--include", "10.0.0.256", "-v"}, "", "vz: --include: bad target '10.0.0.256'\n", 1},
        {{"--exclude", "10.0.0.1,", "10.0.0.0/30"}, "", "vz: --exclude: bad target ''\n", 1},
        {{"--include", "10.0.0.0/33"},
         "",
         "vz: --include: prefix outside 0 to 32 in '10.0.0.0/33'\n",
         1},
        {{"--include-file", fixture("prefix")},
         "",
         "vz: " + fixture("prefix") + ":2: prefix outside 0 to 32 in '10.0.0.0/33'\n",
         1},
        {{"--include-file", bad}, "", "vz: " + bad + ":4: bad target '10.0.0.256'\n", 1},
        {{"--exclude-file", fixture("bits"), "10.0.0.0/8"},
         "",
         "vz: " + fixture("bits") + ":1: bits set past the prefix in '10.0.0.1/24'\n",
         1},
        {{"--include-file", fixture("backwards")},
         "",
         "vz: " + fixture("backwards") + ":1: range ends before it starts in '10.0.0.9-10.0.0.1'\n",
         1},
        {{"--include-file", fixture("long")},
         "",
         "vz: " + fixture("long") + ":1: bad target '" + std::string(64, '7') + "...'\n",
         1},
        {{"--include-file", "-"},
         "",
         "vz: -:2: bad target 'x'\n",
         1,
         stdout_to::pipe,
         "10.0.0.1\nx\n"},
        {{"--include-file", "-"},
         "",
         "vz: -:2: bad target '\x1a"
         "10.0.0.2'\n",
         1,
         stdout_to::pipe,
         "10.0.0.1\r\n\x1a"
         "10.0.0.2\r\n"},
        {{"--include-file", fixture("ctrl_z")},
         "",
         "vz: " + fixture("ctrl_z") +
             ":2: bad target '\x1a"
             "10.0.0.2'\n",
         1},
        {{"--include-file", missing},
         "",
         "vz: cannot read " + missing + ": No such file or directory\n",
         1},
#ifdef _WIN32
        {{"--exclude-file", "/"}, "", "vz: cannot read /: Permission denied\n", 1},
#else
        {{"--exclude-file", "/"}, "", "vz: cannot read /: Is a directory\n", 1},
#endif
        {{"-c", "--count", "10.0.0.0/8"}, "", together, 1},
        {{"--cidrs", "--ranges", "10.0.0.0/8"},
         "",
         "vz: --cidrs and --ranges cannot be used together\n",
         1},
        {{"--count", "--count", "10.0.0.0/31"}, "2\n", "", 0},
        {{"--count", "-c", "10.0.0.0/8"}, "", "vz: --count and -c cannot be used together\n", 1},
        {{"-c", "--count", "10.0.0.256"}, "", together, 1},
        {{"--count"}, "", usage, 1},
        {{"--count", "--include-file", fixture("many")},
         "",
         "vz: out of memory\n",
         1,
         stdout_to::pipe,
         nullptr,
         4 << 20},
        {{"--count", "--include-file", fixture("many")}, "524288\n", "", 0},
    };
}

TEST(EndToEnd, TargetListsExcludesAndSummaries) {
    expect_runs(list_cases());
}

// A peer's exclude file gives other lists when two of its lines swap: here
// the order of targets and excludes, in a file or across options, never
// changes a byte, in any output mode, and every order gives what the
// address-by-address model of the same targets gives.
TEST(EndToEnd, TargetOrderNeverChangesTheBytes) {
    std::mt19937 rng(11);
    std::vector<std::string> targets, excludes;
    static model_case model;
    model.base = 0x0a000000u;
    model.includes.clear();
    model.omits.clear();
    const auto address = [&](std::uint32_t v) {
        return "10.0." + std::to_string((v >> 8) & 0xff) + '.' + std::to_string(v & 0xff);
    };
    for (int i = 0; i < 300; ++i) {
        const auto v = static_cast<std::uint32_t>(rng() % 65536);
        const auto span = static_cast<std::uint32_t>(rng() % 600);
        const std::string a = address(v);
        std::uint32_t first = v, last = v;
        switch (rng() % 3) {
            case 0:
                (i % 2 ? targets : excludes).push_back(a);
                break;
            case 1:
                (i % 2 ? targets : excludes).push_back(address(v & 0xff00u) + "/24");
                first = v & 0xff00u;
                last = first | 0xffu;
                break;
            default:
                last = std::min(v + span, 65535u);
                (i % 2 ? targets : excludes).push_back(a + "-" + address(last));
        }
        (i % 2 ? model.includes : model.omits).push_back({model.base + first, model.base + last});
    }
    const std::string dir = fixture("hosts").substr(0, fixture("hosts").rfind('/'));
    const auto write_list = [&](const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream f(dir + "/" + name, std::ios::binary);
        for (const std::string& l : lines) f << l << (rng() % 2 ? "\n" : " , ");
        return dir + "/" + name;
    };
    const std::vector<std::vector<std::string>> modes = {
        {}, {"--count"}, {"--cidrs"}, {"--ranges"}, {"-i", "3", "-e", "...7"}};
    for (const auto& mode : modes) {
        model.options = vozad::walk_options{};
        model.options.exclude = nullptr;
        if (mode.size() == 4) {
            model.options.step = 3;
            ASSERT_EQ(vozad::parse_exclusion("...7", model.table), vozad::EXCLUSION_OK);
            model.options.exclude = &model.table;
        }
        const std::vector<std::uint32_t> list = model_list(model);
        const std::string summary = mode.empty() ? "" : mode[0];
        const std::string want = summary == "--count"    ? model_count(model, list)
                                 : summary == "--cidrs"  ? model_cidrs(model, list)
                                 : summary == "--ranges" ? model_ranges(model, list)
                                                         : model_bytes(model, list);
        for (int shuffle = 0; shuffle < 4; ++shuffle) {
            std::vector<std::string> t = targets, x = excludes;
            if (shuffle > 0) {
                std::shuffle(t.begin(), t.end(), rng);
                std::shuffle(x.begin(), x.end(), rng);
            }
            args argv{"vz"};
            argv.insert(argv.end(), mode.begin(), mode.end());
            // Half the targets from a file, the rest from one option each.
            const std::vector<std::string> in_file(
                t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.size() / 2));
            argv.push_back("--include-file");
            argv.push_back(write_list("shuffled_in", in_file));
            for (std::size_t i = t.size() / 2; i < t.size(); ++i)
                argv.push_back("--include=" + t[i]);
            argv.push_back("--exclude-file");
            argv.push_back(write_list("shuffled_out", x));
            const run_result r = run_program(argv);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_FALSE(r.out.empty());
            EXPECT_TRUE(r.out == want) << "mode " << (mode.empty() ? "list" : mode[0]) << ", order "
                                       << shuffle << ": " << first_difference(r.out, want);
        }
    }
}

// The order of this version for --shuffle --seed 1 10.0.0.0/30.
std::string vozad_test_shuffled_30() {
    return items({"10.0.0.3", "10.0.0.2", "10.0.0.1", "10.0.0.0"});
}

std::vector<e2e_case> share_cases() {
    const std::string shuffled_30 = vozad_test_shuffled_30();
    // --shuffle --seed 3 -i 2 10.0.0.0/29.
    const std::string stepped_8 = items({"10.0.0.0", "10.0.0.6", "10.0.0.4", "10.0.0.2"});
    return {
        {{"--shard", "2/3", "10.0.0.0/29"}, items({"10.0.0.1", "10.0.0.4", "10.0.0.7"}), "", 0},
        {{"--skip", "2", "--limit", "3", "10.0.0.0/29"},
         items({"10.0.0.2", "10.0.0.3", "10.0.0.4"}),
         "",
         0},
        {{"--skip=6", "10.0.0.0/29"}, items({"10.0.0.6", "10.0.0.7"}), "", 0},
        {{"--limit", "0", "10.0.0.0/29"}, "", "", 0},
        {{"--skip", "99", "10.0.0.0/29"}, "", "", 0},
        {{"--count", "--shard", "2/3", "--skip", "1", "10.0.0.0/29"}, "2\n", "", 0},
        {{"--count", "--shard", "4294967296/4294967296", "0.0.0.0/0"}, "1\n", "", 0},
        {{"--shard", "4294967296/4294967296", "0.0.0.0/0"}, "255.255.255.255\n", "", 0},
        {{"--ranges", "--shard", "1/2", "-f", "dec", "0.0.0.0/29"}, "0-0\n2-2\n4-4\n6-6\n", "", 0},
        {{"--cidrs", "--limit", "6", "10.0.0.0/24"}, "10.0.0.0/30\n10.0.0.4/31\n", "", 0},
        {{"--limit", "2", "-i", "3", "-e", "...3", "10.0.0.0/29"},
         items({"10.0.0.0", "10.0.0.6"}),
         "",
         0},
        {{"--shuffle", "--seed", "1", "10.0.0.0/30"}, shuffled_30, "", 0},
        {{"--seed=1", "--shuffle", "10.0.0.0/30"}, shuffled_30, "", 0},
        {{"--shuffle", "--seed", "18446744073709551615", "--count", "10.0.0.0/8"},
         "16777216\n",
         "",
         0},
        {{"--shuffle", "--limit", "1", "10.0.0.7/32"}, "10.0.0.7\n", "", 0},
        {{"--shuffle", "--count", "--limit", "1000", "0.0.0.0/0"}, "1000\n", "", 0},
        {{"--seed", "1", "10.0.0.0/30"}, "", "vz: --seed needs --shuffle\n", 1},
        {{"--shuffle", "--shard", "1/2", "10.0.0.0/30"},
         "",
         "vz: --shard needs --seed with --shuffle\n",
         1},
        // The README's: a seed given is a seed.
        {{"--shuffle", "--seed", "7", "--shard", "2/4", "10.0.0.0/30"}, "10.0.0.1\n", "", 0},
        // The message names the first of the two.
        {{"--shuffle", "--shard", "1/2", "--skip", "1", "10.0.0.0/30"},
         "",
         "vz: --shard needs --seed with --shuffle\n",
         1},
        {{"--shuffle", "--skip", "1", "--shard", "1/2", "10.0.0.0/30"},
         "",
         "vz: --skip needs --seed with --shuffle\n",
         1},
        // A count of a share is the same in every order: no seed needed.
        {{"--shuffle", "--count", "--shard", "1/2", "--skip", "1", "10.0.0.0/30"}, "1\n", "", 0},
        // The walked path (a step past exclusions) takes a limit of 0 too.
        {{"--limit", "0", "-i", "3", "-e", "...3", "10.0.0.0/29"}, "", "", 0},
        {{"--limit", "0", "-i", "2", "--exclude", "10.0.0.2", "10.0.0.0/29"}, "", "", 0},
        // Excludes that leave nothing out do not stop a stepped shuffle.
        {{"--shuffle", "--seed", "3", "-i", "2", "-e", "", "10.0.0.0/29"}, stepped_8, "", 0},
        {{"--shuffle", "--seed", "3", "-i", "2", "-e", "999", "10.0.0.0/29"}, stepped_8, "", 0},
        {{"--shuffle", "--seed", "3", "-i", "2", "--exclude-file", fixture("empty"), "10.0.0.0/29"},
         stepped_8,
         "",
         0},
        {{"--shuffle", "--seed", "3", "-i", "2", "--exclude", "10.0.1.0/24", "10.0.0.0/29"},
         stepped_8,
         "",
         0},
        {{"--shuffle", "--seed", "3", "-i", "2", "-e", "...6", "10.0.0.0/29"},
         "",
         "vz: --shuffle with -i above 1 cannot leave anything out\n",
         1},
        // Every quoted value is cut as a target is.
        {{"--limit", std::string(100, '1'), "10.0.0.0/30"},
         "",
         "vz: --limit: bad number '" + std::string(64, '1') + "...'\n",
         1},
        {{"--shard", "1/" + std::string(100, '2'), "10.0.0.0/30"},
         "",
         "vz: --shard: bad share '1/" + std::string(62, '2') + "...'\n",
         1},
        {{"--skip", "1", "--shuffle", "10.0.0.0/30"},
         "",
         "vz: --skip needs --seed with --shuffle\n",
         1},
        {{"--shuffle", "-i", "2", "--exclude", "10.0.0.1", "10.0.0.0/30"},
         "",
         "vz: --shuffle with -i above 1 cannot leave anything out\n",
         1},
        {{"-e", "...1", "-i", "2", "--shuffle", "10.0.0.0/30"},
         "",
         "vz: --shuffle with -i above 1 cannot leave anything out\n",
         1},
        {{"--limit", "10x", "10.0.0.0/30"}, "", "vz: --limit: bad number '10x'\n", 1},
        {{"--skip", "-1", "10.0.0.0/30"}, "", "vz: --skip: bad number '-1'\n", 1},
        {{"--seed", "18446744073709551616", "10.0.0.0/30"},
         "",
         "vz: --seed: bad number '18446744073709551616'\n",
         1},
        {{"--limit", "", "10.0.0.0/30"}, "", "vz: --limit: bad number ''\n", 1},
        {{"--limit", " 5", "10.0.0.0/30"}, "", "vz: --limit: bad number ' 5'\n", 1},
        {{"--shard", "0/3", "10.0.0.0/30"}, "", "vz: --shard: bad share '0/3'\n", 1},
        {{"--shard", "4/3", "10.0.0.0/30"}, "", "vz: --shard: bad share '4/3'\n", 1},
        {{"--shard", "1/4294967297", "10.0.0.0/30"},
         "",
         "vz: --shard: bad share '1/4294967297'\n",
         1},
        {{"--shard", "3", "10.0.0.0/30"}, "", "vz: --shard: bad share '3'\n", 1},
        {{"--limit", "x", "--limit", "5"}, "", "vz: --limit: bad number 'x'\n", 1},
        {{"-c", "--shuffle", "10.0.0.0/30"},
         "",
         "vz: -c and --shuffle cannot be used together\n",
         1},
        {{"--skip", "1", "-c", "10.0.0.0/30"},
         "",
         "vz: --skip and -c cannot be used together\n",
         1},
        {{"--shuffle", "--cidrs", "10.0.0.0/30"},
         "",
         "vz: --shuffle and --cidrs cannot be used together\n",
         1},
        {{"--ranges", "--shuffle", "10.0.0.0/30"},
         "",
         "vz: --ranges and --shuffle cannot be used together\n",
         1},
        {{"--limit"}, "", usage, 1},
        {{"--shuffle=1", "10.0.0.0/30"}, "", usage, 1},
    };
}

// IPv6 operands and targets, alone and beside IPv4: every rendering, the
// summaries, the shares, and each refusal with its message.
std::vector<e2e_case> ipv6_cases() {
    const std::string mixed = "2001:db8::fffe-2001:db8::1:1,10.0.0.1-10.0.0.2";
    return {
        {{"2001:db8::/126"},
         items({"2001:db8::", "2001:db8::1", "2001:db8::2", "2001:db8::3"}),
         "",
         0},
        {{"-d", "32", "::fffe", "::1:1"},
         items({"::fffe", "::ffff", "::1:0", "::1:1"}, ' '),
         "",
         0},
        {{"-f", "hex", "2001:db8::ffff", "2001:db8::1:0"},
         items({"20010db800000000000000000000ffff", "20010db8000000000000000000010000"}),
         "",
         0},
        {{"-f", "dec", "::ffff:0:0/127"}, items({"281470681743360", "281470681743361"}), "", 0},
        {{"::ffff:10.0.0.255", "::ffff:10.0.1.0"},
         items({"::ffff:10.0.0.255", "::ffff:10.0.1.0"}),
         "",
         0},
        {{"--expanded", "1::ffff", "1::1:0"},
         items({"0001:0000:0000:0000:0000:0000:0000:ffff",
                "0001:0000:0000:0000:0000:0000:0001:0000"}),
         "",
         0},
        {{"--reverse", "--include", "10.0.0.1,2001:db8::1"},
         items({"1.0.0.10.in-addr.arpa",
                "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"}),
         "",
         0},
        {{"-i", "7", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fff0/124"},
         items({"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fff0",
                "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fff7",
                "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"}),
         "",
         0},
        {{"-e", "..0.", "--include", "10.0.0.1,::1"}, items({"::1"}), "", 0},
        {{"--include", mixed},
         items({"10.0.0.1", "10.0.0.2", "2001:db8::fffe", "2001:db8::ffff", "2001:db8::1:0",
                "2001:db8::1:1"}),
         "",
         0},
        {{"--family", "6", "--include", mixed},
         items({"2001:db8::fffe", "2001:db8::ffff", "2001:db8::1:0", "2001:db8::1:1"}),
         "",
         0},
        {{"--family=4", "--include", mixed}, items({"10.0.0.1", "10.0.0.2"}), "", 0},
        {{"-c", "--include", mixed}, items({"10.0.0.0/30", "2001:db8::/111"}), "", 0},
        {{"-c", "2001:db8::1", "2001:db8::ff"}, items({"2001:db8::/120"}), "", 0},
        {{"--count", "::/0"}, "340282366920938463463374607431768211456\n", "", 0},
        {{"--count", "--include", "::/0,0.0.0.0/0"},
         "340282366920938463463374607436063178752\n",
         "",
         0},
        {{"--count", "--exclude", "::/1", "::/0"},
         "170141183460469231731687303715884105728\n",
         "",
         0},
        // A share's count is its whole, past 2^128 - 1, where no --limit cuts it.
        {{"--shuffle", "--count", "::/0"}, "340282366920938463463374607431768211456\n", "", 0},
        {{"--shuffle", "--count", "--include", "::/0,0.0.0.0/0"},
         "340282366920938463463374607436063178752\n",
         "",
         0},
        {{"--skip", "1", "--count", "--include", "::/0,0.0.0.0/0"},
         "340282366920938463463374607436063178751\n",
         "",
         0},
        {{"--limit", "340282366920938463463374607431768211455", "--count", "::/0"},
         "340282366920938463463374607431768211455\n",
         "",
         0},
        {{"--cidrs", "--include", mixed},
         items({"10.0.0.1/32", "10.0.0.2/32", "2001:db8::fffe/127", "2001:db8::1:0/127"}),
         "",
         0},
        {{"--ranges", "-f", "hex", "--include", mixed},
         items({"a000001-a000002",
                "20010db800000000000000000000fffe-20010db8000000000000000000010001"}),
         "",
         0},
        {{"--cidrs", "--exclude", "::1", "::/126"}, items({"::/128", "::2/127"}), "", 0},
        {{"--cidrs", "::/0"}, items({"::/0"}), "", 0},
        // What the registries leave of both spaces: the IPv6 part by Python's ipaddress.
        {{"--count", "--exclude-reserved", "::/0"},
         "335956818475176714860210376638281547774\n",
         "",
         0},
        {{"--count", "--exclude-reserved", "--include", "::/0,0.0.0.0/0"},
         "335956818475176714860210376641983806462\n",
         "",
         0},
        // 2001::/23 whole, its reachable entries too, as 192.0.0.0/24 is.
        {{"--cidrs", "--exclude-reserved", "2001::/22"}, items({"2001:200::/23"}), "", 0},
        // Shares count positions IPv4 first.
        {{"--shard", "2/3", "--include", mixed}, items({"10.0.0.2", "2001:db8::1:0"}), "", 0},
        {{"--skip", "3", "--limit", "2", "--include", mixed},
         items({"2001:db8::ffff", "2001:db8::1:0"}),
         "",
         0},
        {{"--count", "--shard", "1/3", "::/0"}, "113427455640312821154458202477256070486\n", "", 0},
        {{"--count", "--shard", "2/3", "::/0"}, "113427455640312821154458202477256070485\n", "", 0},
        {{"--count", "--shard", "3/3", "::/0"}, "113427455640312821154458202477256070485\n", "", 0},
        {{"--skip", "340282366920938463463374607431768211454", "::/0"},
         items({"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe",
                "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}),
         "",
         0},
        {{"--count", "--limit", "340282366920938463463374607431768211455", "::/0"},
         "340282366920938463463374607431768211455\n",
         "",
         0},
        {{"--skip", "340282366920938463463374607431768211456", "::/0"},
         "",
         "vz: --skip: bad number '340282366920938463463374607431768211456'\n",
         1},
        // Refusals.
        {{"10.0.0.1", "::1"}, "", "vz: the two addresses are of different families\n", 1},
        {{"::1", "10.0.0.1"}, "", "vz: the two addresses are of different families\n", 1},
        {{"::1", "::g"}, "", bad_address, 1},
        {{"fe80::1%eth0", "fe80::2"}, "", bad_address, 1},
        {{"::2", "::1"}, "", bad_order, 1},
        {{"2001:db8::/129"}, "", "CIDR offsets are between 0 and 128\n", 1},
        {{"2001:db8::1/64"}, "", bad_boundary, 1},
        {{"--include", "fe80::1%eth0"},
         "",
         "vz: --include: zone ids are not addresses: 'fe80::1%eth0'\n",
         1},
        {{"--include", "10.0.0.1-::1"},
         "",
         "vz: --include: range mixes IPv4 and IPv6 in '10.0.0.1-::1'\n",
         1},
        {{"--include", "::/129"}, "", "vz: --include: prefix outside 0 to 128 in '::/129'\n", 1},
        {{"--include", "::1/64"}, "", "vz: --include: bits set past the prefix in '::1/64'\n", 1},
        {{"--include", "::2-::1"},
         "",
         "vz: --include: range ends before it starts in '::2-::1'\n",
         1},
        {{"--include", "[::1]"}, "", "vz: --include: bad target '[::1]'\n", 1},
        {{"--include", "1::2::3"}, "", "vz: --include: bad target '1::2::3'\n", 1},
        {{"--include", "12345::"}, "", "vz: --include: bad target '12345::'\n", 1},
        {{"--include", "1:2:3:4:5:6:7:8:9"},
         "",
         "vz: --include: bad target '1:2:3:4:5:6:7:8:9'\n",
         1},
        {{"--include", "1::2:3:4:5:6:7:8"},
         "",
         "vz: --include: bad target '1::2:3:4:5:6:7:8'\n",
         1},
        {{"--include", "::1.2.3.256"}, "", "vz: --include: bad target '::1.2.3.256'\n", 1},
        // Shuffles of IPv6 and mixed lists, pinned: the narrow network up to
        // 2^32 positions, the wide one past it.
        {{"--shuffle", "--seed", "1", "::/125"}, "::2\n::6\n::1\n::4\n::3\n::7\n::5\n::\n", "", 0},
        // A range across a carry out of the low 64 bits.
        {{"--shuffle", "--seed", "1", "2001:db8::ffff:ffff:ffff:fffd", "2001:db8:0:1::2"},
         "2001:db8::ffff:ffff:ffff:ffff\n2001:db8:0:1::2\n2001:db8::ffff:ffff:ffff:fffe\n"
         "2001:db8:0:1::1\n2001:db8:0:1::\n2001:db8::ffff:ffff:ffff:fffd\n",
         "",
         0},
        {{"--shuffle", "--seed", "1", "--include", "::/126,10.0.0.0/30"},
         "10.0.0.2\n::2\n10.0.0.1\n::\n10.0.0.3\n::3\n::1\n10.0.0.0\n",
         "",
         0},
        {{"--shuffle", "--seed", "1", "--limit", "2", "::/0"},
         "7bbc:c8a0:72ac:c0f3:e261:7051:e541:2a48\nd0b2:2938:b8e7:af36:b87f:5cf5:5617:c966\n",
         "",
         0},
        {{"--shuffle", "--seed", "1", "--shard", "2/3", "--limit", "1", "--include",
          "::/0,0.0.0.0/0"},
         "4d7f:dd01:92b8:92fd:5241:ce2:8c8e:abe0\n",
         "",
         0},
        {{"--shuffle", "--seed", "1", "-i", "3", "--include", "::/124", "--exclude", "::3-::8"},
         "::\n::e\n::b\n",
         "",
         0},
        {{"--shuffle", "--count", "--exclude", "::/120", "--include", "::/120,10.0.0.0/31"},
         "2\n",
         "",
         0},
        {{"--family", "5", "::/120"}, "", "vz: --family: not 4 or 6: '5'\n", 1},
        {{"--reverse", "--count", "::/120"},
         "",
         "vz: --count and --reverse cannot be used together\n",
         1},
        {{"--reverse", "-f", "hex", "::/120"},
         "",
         "vz: -f and --reverse cannot be used together\n",
         1},
        {{"--expanded", "-f", "dec", "::/120"},
         "",
         "vz: -f and --expanded cannot be used together\n",
         1},
    };
}

TEST(EndToEnd, Ipv6OperandsTargetsAndSummaries) {
    expect_runs(ipv6_cases());
}

TEST(EndToEnd, OrdersAndShares) {
    expect_runs(share_cases());
}

// Without a seed every run draws its own: each run a permutation, and runs
// differ (two equal orders of a /16 would take a miracle).
TEST(EndToEnd, AShuffleWithoutSeedDiffersFromRunToRun) {
    const run_result a = run_program({"vz", "--shuffle", "10.0.0.0/16"});
    const run_result b = run_program({"vz", "--shuffle", "10.0.0.0/16"});
    ASSERT_EQ(a.status, 0);
    EXPECT_NE(a.out, b.out);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = a.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(a.out.substr(at, end - at));
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const std::string& l : lines) sorted += l + '\n';
    const run_result ordered = run_program({"vz", "10.0.0.0/16"});
    std::vector<std::string> want;
    for (std::size_t at = 0, end; (end = ordered.out.find('\n', at)) != std::string::npos;
         at = end + 1)
        want.push_back(ordered.out.substr(at, end - at));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(lines, want);
}

std::vector<std::vector<e2e_case>> all_tables() {
    return {range_cases(),     failure_cases(),        block_cases(),
            exclusion_cases(), hostile_cases(),        list_cases(),
            share_cases(),     output_failure_cases(), ipv6_cases()};
}

}  // namespace
}  // namespace vozad_test
