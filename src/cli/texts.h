#pragma once

namespace vozad {

// A format with the invocation name, then report_contact, for its two "%s".
extern const char usage_text[];
// Written by -v.
extern const char version_text[];
// What --help writes to standard output: every option, and where the manual is.
extern const char help_text[];
// Who problems are reported to; set when the build is configured.
extern const char report_contact[];

// Writes the usage to standard error. Callers then end with status 1.
void print_usage(const char* invocation_name);

}  // namespace vozad
