#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vozad_test {

// Where the program's standard output goes.
enum class stdout_to { pipe, dev_full, dev_null, file, closed };

// How the parent leaves SIGPIPE for the child to inherit.
enum class sigpipe_as { default_action, ignored, blocked };

struct run_options {
    stdout_to where = stdout_to::pipe;
    std::string path;  // for stdout_to::file, opened with file_flags
    int file_flags = O_WRONLY | O_CREAT | O_TRUNC;
    std::size_t out_limit = SIZE_MAX;  // close the pipe once this much has come through
    sigpipe_as sigpipe = sigpipe_as::default_action;
};

struct run_result {
    std::string out;  // what came through the pipe; empty for the other destinations
    std::string err;
    int status;  // the exit status, or 128 + signal number
};

// Runs the built vozad with exactly this argv (argv[0] included), reading both
// streams to the end, or closing standard output's pipe at out_limit bytes.
run_result run_program(const std::vector<std::string>& argv, const run_options& options = {});

}  // namespace vozad_test
