#pragma once

#include <cstddef>

// Every message vozad writes, each once. The man page's DIAGNOSTICS lists
// exactly these, and the end-to-end tests meet every one.

namespace vozad {

// Driver messages: fail() writes them after "NAME: ".
inline constexpr char MSG_BAD_DELIMITER[] = "delimiter must be between 0 and 255";
inline constexpr char MSG_BAD_INCREMENT[] = "increment must be a positive integer";
inline constexpr char MSG_BAD_ADDRESS[] = "bad IP address";
inline constexpr char MSG_MIXED_OPERANDS[] = "the two addresses are of different families";
inline constexpr char MSG_BAD_ORDER[] = "start address must be smaller than end address";
inline constexpr char MSG_LONG_VALUE[] = "exclusion value longer than 3 digits";
inline constexpr char MSG_MANY_VALUES[] = "more than 256 exclusion values for one octet";
inline constexpr char MSG_FIFTH_GROUP[] = "exclusion value after the fourth '.'";
// Followed by ": REASON", the system's text (fail_write).
inline constexpr char MSG_WRITE_ERROR[] = "write error";

// The target lists' messages. WHERE is the option ("--include") or
// "FILE:LINE" ("-:LINE" for standard input); the target's text follows,
// quoted (fail_quoted).
inline constexpr char MSG_BAD_TARGET[] = "bad target";
inline constexpr char MSG_BAD_PREFIX[] = "prefix outside 0 to 32 in";
inline constexpr char MSG_BAD_PREFIX6[] = "prefix outside 0 to 128 in";
inline constexpr char MSG_ZONE[] = "zone ids are not addresses:";
inline constexpr char MSG_MIXED_RANGE[] = "range mixes IPv4 and IPv6 in";
inline constexpr char MSG_HOST_BITS[] = "bits set past the prefix in";
inline constexpr char MSG_BACKWARDS[] = "range ends before it starts in";
// "cannot read FILE: REASON" (fail_system).
inline constexpr char MSG_CANNOT_READ[] = "cannot read";
inline constexpr char MSG_NO_MEMORY[] = "out of memory";
inline constexpr char MSG_STDIN_TWICE[] = "standard input named twice";
// Values of the share options: "WHERE: TEXT 'VALUE'" (fail_quoted).
inline constexpr char MSG_BAD_NUMBER[] = "bad number";
inline constexpr char MSG_BAD_SHARD[] = "bad share";
inline constexpr char MSG_BAD_FAMILY[] = "not 4 or 6:";
// "OPTION TEXT" (fail_option).
inline constexpr char MSG_NEEDS_SHUFFLE[] = "needs --shuffle";
inline constexpr char MSG_NEEDS_SEED[] = "needs --seed with --shuffle";
inline constexpr char MSG_SHUFFLE_STEP[] = "--shuffle with -i above 1 cannot leave anything out";
// "A and B cannot be used together" (fail_pair).
inline constexpr char MSG_TOGETHER[] = "cannot be used together";

// The block arithmetic's messages, written without a name (fail_unprefixed).
inline constexpr char MSG_BAD_OFFSET[] = "CIDR offsets are between 0 and 32";
inline constexpr char MSG_BAD_OFFSET6[] = "CIDR offsets are between 0 and 128";
inline constexpr char MSG_BAD_BOUNDARY[] = "CIDR base address didn't start at subnet boundary";

struct message_row {
    const char* text;
    const char* documented;  // as the man page's DIAGNOSTICS lists it, capitals standing in
};

inline constexpr message_row ALL_MESSAGES[] = {
    {MSG_BAD_DELIMITER, "vozad: delimiter must be between 0 and 255"},
    {MSG_BAD_INCREMENT, "vozad: increment must be a positive integer"},
    {MSG_BAD_ADDRESS, "vozad: bad IP address"},
    {MSG_MIXED_OPERANDS, "vozad: the two addresses are of different families"},
    {MSG_BAD_ORDER, "vozad: start address must be smaller than end address"},
    {MSG_LONG_VALUE, "vozad: exclusion value longer than 3 digits"},
    {MSG_MANY_VALUES, "vozad: more than 256 exclusion values for one octet"},
    {MSG_FIFTH_GROUP, "vozad: exclusion value after the fourth '.'"},
    {MSG_WRITE_ERROR, "vozad: write error: REASON"},
    {MSG_BAD_TARGET, "vozad: WHERE: bad target 'TEXT'"},
    {MSG_BAD_PREFIX, "vozad: WHERE: prefix outside 0 to 32 in 'TEXT'"},
    {MSG_BAD_PREFIX6, "vozad: WHERE: prefix outside 0 to 128 in 'TEXT'"},
    {MSG_ZONE, "vozad: WHERE: zone ids are not addresses: 'TEXT'"},
    {MSG_MIXED_RANGE, "vozad: WHERE: range mixes IPv4 and IPv6 in 'TEXT'"},
    {MSG_HOST_BITS, "vozad: WHERE: bits set past the prefix in 'TEXT'"},
    {MSG_BACKWARDS, "vozad: WHERE: range ends before it starts in 'TEXT'"},
    {MSG_CANNOT_READ, "vozad: cannot read FILE: REASON"},
    {MSG_NO_MEMORY, "vozad: out of memory"},
    {MSG_STDIN_TWICE, "vozad: standard input named twice"},
    {MSG_TOGETHER, "vozad: A and B cannot be used together"},
    {MSG_BAD_NUMBER, "vozad: WHERE: bad number 'TEXT'"},
    {MSG_BAD_SHARD, "vozad: WHERE: bad share 'TEXT'"},
    {MSG_BAD_FAMILY, "vozad: WHERE: not 4 or 6: 'TEXT'"},
    {MSG_NEEDS_SHUFFLE, "vozad: OPTION needs --shuffle"},
    {MSG_NEEDS_SEED, "vozad: OPTION needs --seed with --shuffle"},
    {MSG_SHUFFLE_STEP, "vozad: --shuffle with -i above 1 cannot leave anything out"},
    {MSG_BAD_OFFSET, "CIDR offsets are between 0 and 32"},
    {MSG_BAD_OFFSET6, "CIDR offsets are between 0 and 128"},
    {MSG_BAD_BOUNDARY, "CIDR base address didn't start at subnet boundary"},
};

}  // namespace vozad
