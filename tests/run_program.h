#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vozad_test {

// Where the program's standard output goes.
enum class stdout_to { pipe, dev_full, closed };

struct run_result {
    std::string out;
    std::string err;
    int status;  // the exit status, or 128 + signal number
};

// Runs the built vozad with exactly this argv (argv[0] included), reading both
// streams to the end, or closing standard output's pipe once out_limit bytes
// have come through it.
run_result run_program(const std::vector<std::string>& argv, stdout_to where = stdout_to::pipe,
                       std::size_t out_limit = SIZE_MAX);

}  // namespace vozad_test
