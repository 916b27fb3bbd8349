#pragma once

// The one way vozad fails: a line on standard error, then status 1.

namespace vozad {

// The name the prefixed messages begin with; "vozad" until set.
void fail_set_name(const char* invocation_name);
const char* fail_name();

// Writes "NAME: text\n" and ends the process with status 1.
[[noreturn]] void fail(const char* text);

// Writes text and a line feed, with no name before it, and ends with status 1.
[[noreturn]] void fail_unprefixed(const char* text);

// Writes "NAME: write error: REASON\n", REASON being strerror(error), and ends with status 1.
[[noreturn]] void fail_write(int error);

// Ends with status 1 after the caller has written its own text (the usage).
[[noreturn]] void fail_quietly();

}  // namespace vozad
