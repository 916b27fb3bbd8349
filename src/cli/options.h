#pragma once

namespace vozad {

// The option letters; a letter followed by ':' takes an argument.
inline constexpr char OPTION_STRING[] = "d:f:i:e:cv";

// The long options (--NAME, --NAME=VALUE), each with a code above any letter.
enum long_option {
    OPT_HELP = 256,
    OPT_VERSION,
    OPT_INCLUDE,
    OPT_INCLUDE_FILE,
    OPT_EXCLUDE,
    OPT_EXCLUDE_FILE,
    OPT_EXCLUDE_RESERVED,
    OPT_COUNT,
    OPT_CIDRS,
    OPT_RANGES,
    OPT_SHUFFLE,
    OPT_SEED,
    OPT_SHARD,
    OPT_SKIP,
    OPT_LIMIT,
    OPT_FAMILY,
    OPT_EXPANDED,
    OPT_REVERSE,
};

struct long_option_row {
    const char* name;  // "--NAME", as messages quote it
    long_option code;
    bool takes_value;
};

inline constexpr long_option_row LONG_OPTIONS[] = {
    {"--help", OPT_HELP, false},
    {"--version", OPT_VERSION, false},
    {"--include", OPT_INCLUDE, true},
    {"--include-file", OPT_INCLUDE_FILE, true},
    {"--exclude", OPT_EXCLUDE, true},
    {"--exclude-file", OPT_EXCLUDE_FILE, true},
    {"--exclude-reserved", OPT_EXCLUDE_RESERVED, false},
    {"--count", OPT_COUNT, false},
    {"--cidrs", OPT_CIDRS, false},
    {"--ranges", OPT_RANGES, false},
    {"--shuffle", OPT_SHUFFLE, false},
    {"--seed", OPT_SEED, true},
    {"--shard", OPT_SHARD, true},
    {"--skip", OPT_SKIP, true},
    {"--limit", OPT_LIMIT, true},
    {"--family", OPT_FAMILY, true},
    {"--expanded", OPT_EXPANDED, false},
    {"--reverse", OPT_REVERSE, false},
};

// "--NAME" of a long option's code.
const char* long_option_name(int code);

// Scanner state, one set per process. Setting opt_index to 0 starts a new scan.
extern int opt_index;          // next argv element to look at; the first operand after -1
extern const char* opt_place;  // next unread letter of the current cluster, or null
extern const char* opt_arg;    // argument of the option just returned; points into argv

// Returns the next option letter from the leading options of argv, '?' for a
// letter not in OPTION_STRING, for ':' and for a missing argument, or -1 when
// the options end (at the first operand, a lone "-", or after "--"). An
// element "--NAME" or "--NAME=VALUE" is a long option: its code, matched by
// the exact name, its value (after '=' or the next element) in opt_arg; '?'
// for an unknown name, a missing value, or a value given to one that takes
// none. Never reorders argv and writes nothing.
int next_option(int argc, char* const argv[]);

}  // namespace vozad
