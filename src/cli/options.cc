#include "cli/options.h"

#include <cstring>

namespace vozad {

int opt_index = 0;
const char* opt_place = nullptr;
const char* opt_arg = nullptr;

const char* long_option_name(int code) {
    for (const long_option_row& row : LONG_OPTIONS)
        if (row.code == code) return row.name;
    return "";
}

namespace {

// The long option element, "--NAME" or "--NAME=VALUE".
int scan_long_option(int argc, char* const argv[], const char* element) {
    const char* equals = std::strchr(element, '=');
    const std::size_t len =
        equals != nullptr ? static_cast<std::size_t>(equals - element) : std::strlen(element);
    for (const long_option_row& row : LONG_OPTIONS) {
        if (std::strlen(row.name) != len || std::memcmp(row.name, element, len) != 0) continue;
        if (!row.takes_value) return equals == nullptr ? static_cast<int>(row.code) : int{'?'};
        if (equals != nullptr) {
            opt_arg = equals + 1;
        } else {
            if (opt_index >= argc) return '?';
            opt_arg = argv[opt_index++];
        }
        return row.code;
    }
    return '?';
}

}  // namespace

int next_option(int argc, char* const argv[]) {
    opt_arg = nullptr;
    if (opt_index == 0) {
        opt_place = nullptr;
        opt_index = 1;
    }
    if (opt_place == nullptr || *opt_place == '\0') {
        if (opt_index >= argc) return -1;
        const char* element = argv[opt_index];
        if (element[0] != '-' || element[1] == '\0') return -1;
        ++opt_index;
        if (std::strcmp(element, "--") == 0) return -1;
        if (element[1] == '-') return scan_long_option(argc, argv, element);
        opt_place = element + 1;
    }
    const char c = *opt_place++;
    const char* letter = c == ':' ? nullptr : std::strchr(OPTION_STRING, c);
    if (letter == nullptr) return '?';
    if (letter[1] != ':') return c;
    if (*opt_place != '\0') {
        opt_arg = opt_place;
        opt_place = nullptr;
        return c;
    }
    if (opt_index >= argc) return '?';
    opt_arg = argv[opt_index++];
    return c;
}

}  // namespace vozad
