#pragma once

namespace vozad {

// The whole program: reads argv, writes the list, the block or the version to
// standard output and returns 0; every failure ends the process with status 1.
int vozad_main(int argc, char* argv[]);

}  // namespace vozad
