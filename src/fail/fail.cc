#include "fail/fail.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fail/messages.h"

namespace vozad {

namespace {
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

void fail_write(int error) {
    std::fprintf(stderr, "%s: %s: %s\n", name, MSG_WRITE_ERROR, std::strerror(error));
    fail_quietly();
}

void fail_quietly() {
    std::exit(1);
}

}  // namespace vozad
