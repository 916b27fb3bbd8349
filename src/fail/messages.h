#pragma once

#include <cstddef>

// Every message vozad writes, each once. The man page's DIAGNOSTICS lists
// exactly these, and the end-to-end tests meet every one.

namespace vozad {

// Driver messages: fail() writes them after "NAME: ".
inline constexpr char MSG_BAD_DELIMITER[] = "delimiter must be between 0 and 255";
inline constexpr char MSG_BAD_INCREMENT[] = "increment must be a positive integer";
inline constexpr char MSG_BAD_ADDRESS[] = "bad IP address";
inline constexpr char MSG_BAD_ORDER[] = "start address must be smaller than end address";
inline constexpr char MSG_LONG_VALUE[] = "exclusion value longer than 3 digits";
inline constexpr char MSG_MANY_VALUES[] = "more than 256 exclusion values for one octet";
inline constexpr char MSG_FIFTH_GROUP[] = "exclusion value after the fourth '.'";
// Followed by ": REASON", the system's text (fail_write).
inline constexpr char MSG_WRITE_ERROR[] = "write error";

// The block arithmetic's messages, written without a name (fail_unprefixed).
inline constexpr char MSG_BAD_OFFSET[] = "CIDR offsets are between 0 and 32";
inline constexpr char MSG_BAD_BOUNDARY[] = "CIDR base address didn't start at subnet boundary";

struct message_row {
    const char* text;
    bool prefixed;  // written after "NAME: "
};

inline constexpr message_row ALL_MESSAGES[] = {
    {MSG_BAD_DELIMITER, true}, {MSG_BAD_INCREMENT, true}, {MSG_BAD_ADDRESS, true},
    {MSG_BAD_ORDER, true},     {MSG_LONG_VALUE, true},    {MSG_MANY_VALUES, true},
    {MSG_FIFTH_GROUP, true},   {MSG_WRITE_ERROR, true},   {MSG_BAD_OFFSET, false},
    {MSG_BAD_BOUNDARY, false},
};

}  // namespace vozad
