#pragma once

// The one way vozad fails: a line on standard error, then status 1.

#include <cstddef>
#include <string_view>

namespace vozad {

// The name the prefixed messages begin with; "vozad" until set.
void fail_set_name(const char* invocation_name);
const char* fail_name();

// Writes "NAME: text\n" and ends the process with status 1.
[[noreturn]] void fail(const char* text);

// Writes text and a line feed, with no name before it, and ends with status 1.
[[noreturn]] void fail_unprefixed(const char* text);

// The most of a quoted text a message shows; a longer one is cut.
inline constexpr std::size_t QUOTED_TEXT_MAX = 64;

// Writes "NAME: WHERE: TEXT 'QUOTED'\n", QUOTED cut to QUOTED_TEXT_MAX bytes
// and "..." after it when it was longer or cut says the caller cut it, and
// ends with status 1.
[[noreturn]] void fail_quoted(const char* where, const char* text, std::string_view quoted,
                              bool cut);

// Writes "NAME: TEXT SUBJECT: REASON\n", REASON being strerror(error), and
// ends with status 1.
[[noreturn]] void fail_system(const char* text, const char* subject, int error);

// Writes "NAME: OPTION TEXT\n" and ends with status 1.
[[noreturn]] void fail_option(const char* option, const char* text);

// Writes "NAME: A and B TEXT\n" and ends with status 1.
[[noreturn]] void fail_pair(const char* a, const char* b, const char* text);

// Writes "NAME: write error: REASON\n", REASON being strerror(error), and ends with status 1.
[[noreturn]] void fail_write(int error);

// Ends with status 1 after the caller has written its own text (the usage).
[[noreturn]] void fail_quietly();

}  // namespace vozad
