#pragma once

namespace vozad {

// The whole program: reads argv, writes the list, the block or the version to
// standard output and returns 0; every failure ends the process with status 1.
int vozad_main(int argc, char* argv[]);

// The name the driver's messages begin with: argv[0] as the system names
// programs (system_program_name), or "vozad" when the vector has none or it
// is empty.
const char* invocation_name_of(int argc, char* const argv[]);

}  // namespace vozad
