#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vozad_test {

// Where the program's standard output goes.
enum class stdout_to { pipe, socket, dev_full, dev_null, file, closed };

// How the parent leaves SIGPIPE for the child to inherit.
enum class sigpipe_as { default_action, ignored, blocked };

// What the reader does once out_limit bytes have come through.
enum class at_limit { close, shut_read };

struct run_options {
    stdout_to where = stdout_to::pipe;
    std::string path;  // for stdout_to::file, opened with file_flags
    int file_flags = O_WRONLY | O_CREAT | O_TRUNC;
    std::size_t out_limit = SIZE_MAX;  // stop reading once this much has come through
    at_limit then = at_limit::close;   // shut_read: shutdown(SHUT_RD), sockets only
    sigpipe_as sigpipe = sigpipe_as::default_action;
    bool nonblocking = false;       // the pipe or socket handed over with O_NONBLOCK set
    std::size_t read_size = 65536;  // bytes per read of standard output
    unsigned read_pause_us = 0;     // a slow reader: a pause before each read
    bool give_input = false;        // standard input: a pipe holding input (under 64 KiB)
    std::string input;
    std::size_t data_limit = 0;  // the child's RLIMIT_DATA; 0 leaves it as it is
};

struct run_result {
    std::string out;  // what came through the pipe or socket; empty for the other destinations
    std::string err;
    int status;                      // the exit status, or 128 + signal number
    bool still_nonblocking = false;  // with nonblocking: O_NONBLOCK still set afterwards
    double cpu_seconds = 0;          // the child's user and system time
    double wall_seconds = 0;         // from its start to its end
};

// Runs the built vozad with exactly this argv (argv[0] included), through the
// build's emulator when it has one, reading both streams to the end or
// stopping at out_limit bytes.
run_result run_program(const std::vector<std::string>& argv, const run_options& options = {});

// The command that runs the built vozad here: the emulator's words (none for a
// native build), then the binary.
std::vector<std::string> program_command();

}  // namespace vozad_test
