/*
 * Writes one-line diagnostics to standard error and ends the process with status 1. Each message
 * form prints its own layout and then calls fail_quietly, where the exit happens, so none returns
 * to its caller. The prefixed forms share the name stored by fail_set_name.
 */
#include "fail/fail.h"

#include <cstdio>
#include <cstdlib>

#include "fail/messages.h"
#include "platform/system.h"

namespace vozad {

namespace {
// Only the pointer is kept, so the string given to fail_set_name must outlive every later message.
const char* name = "vozad";
}  // namespace

void fail_set_name(const char* invocation_name) {
    name = invocation_name;
}

const char* fail_name() {
    return name;
}

void fail(const char* text) {
    std::fprintf(stderr, "%s: %s\n", name, text);
    fail_quietly();
}

void fail_unprefixed(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    fail_quietly();
}

void fail_quoted(const char* where, const char* text, std::string_view quoted, bool cut) {
    // Written as bytes: the text may hold a NUL.
    std::fprintf(stderr, "%s: %s: %s '", name, where, text);
    // A text of exactly 64 bytes is shown whole; one of 65 shows 64 and then "...".
    if (quoted.size() > QUOTED_TEXT_MAX) {
        quoted = std::string_view(quoted.data(), QUOTED_TEXT_MAX);
        cut = true;
    }
    std::fwrite(quoted.data(), 1, quoted.size(), stderr);
    std::fprintf(stderr, "%s'\n", cut ? "..." : "");
    fail_quietly();
}

void fail_system(const char* text, const char* subject, int error) {
    std::fprintf(stderr, "%s: %s %s: %s\n", name, text, subject, system_error_text(error));
    fail_quietly();
}

void fail_option(const char* option, const char* text) {
    std::fprintf(stderr, "%s: %s %s\n", name, option, text);
    fail_quietly();
}

void fail_pair(const char* a, const char* b, const char* text) {
    std::fprintf(stderr, "%s: %s and %s %s\n", name, a, b, text);
    fail_quietly();
}

void fail_write(int error) {
    std::fprintf(stderr, "%s: %s: %s\n", name, MSG_WRITE_ERROR, system_error_text(error));
    fail_quietly();
}

void fail_quietly() {
    std::exit(1);
}

}  // namespace vozad
