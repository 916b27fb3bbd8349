#pragma once

namespace vozad {

// The option letters; a letter followed by ':' takes an argument.
inline constexpr char OPTION_STRING[] = "d:f:i:e:cv";

// Scanner state, one set per process. Setting opt_index to 0 starts a new scan.
extern int opt_index;          // next argv element to look at; the first operand after -1
extern const char* opt_place;  // next unread letter of the current cluster, or null
extern const char* opt_arg;    // argument of the option just returned; points into argv

// Returns the next option letter from the leading options of argv, '?' for a
// letter not in OPTION_STRING, for ':' and for a missing argument, or -1 when
// the options end (at the first operand, a lone "-", or after "--").
// Never reorders argv and writes nothing.
int next_option(int argc, char* const argv[]);

}  // namespace vozad
