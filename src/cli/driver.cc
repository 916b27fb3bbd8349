#include "cli/driver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "addr/addr_text.h"
#include "addr/cidr.h"
#include "cli/options.h"
#include "cli/settings.h"
#include "cli/texts.h"
#include "cli/walk.h"
#include "exclude/exclusion.h"
#include "out/out_buffer.h"

namespace vozad {

namespace {

const char* invocation_name = "vozad";

// Every failure of the driver leaves through one of these two.
[[noreturn]] void fail(const char* format) {
    std::fprintf(stderr, format, invocation_name);
    std::exit(1);
}

[[noreturn]] void usage() {
    print_usage(invocation_name);
    std::exit(1);
}

const char* exclusion_message(exclusion_status status) {
    switch (status) {
        case EXCLUSION_LONG_VALUE:
            return "%s: exclusion value longer than 3 digits\n";
        case EXCLUSION_TOO_MANY_VALUES:
            return "%s: more than 256 exclusion values for one octet\n";
        case EXCLUSION_FIFTH_GROUP:
            return "%s: exclusion value after the fourth '.'\n";
        case EXCLUSION_OK:
            break;
    }
    return nullptr;
}

// Both ends of the block operand base/prefix.
void read_block(const char* operand, ipv4_addr& start, ipv4_addr& end) {
    const block_parts parts = split_block(operand);
    if (parts.prefix.empty()) usage();
    const parsed_addr base = parse_addr(parts.base);
    if (!base.ok) fail("%s: bad IP address\n");
    start = base.value;
    end = cidr_block_end(base.value, read_number(parts.prefix));
}

// Static: the table and the buffer are too large to want on the stack.
run_settings settings;
out_buffer out;

}  // namespace

int vozad_main(int argc, char* argv[]) {
    // A parent may have left SIGPIPE ignored or blocked; a filter whose reader
    // is gone should just end.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
    invocation_name = invocation_name_of(argc, argv);
    out.invocation_name = invocation_name;
    out_open(out, 1);

    for (int c; (c = next_option(argc, argv)) != -1;) {
        switch (c) {
            case 'c':
                settings.cidr_output = 1;
                break;
            case 'd':
                settings.delimiter = read_number(opt_arg);
                if (static_cast<unsigned>(settings.delimiter) > 255)
                    fail("%s: delimiter must be between 0 and 255\n");
                break;
            case 'e': {
                const exclusion_status status = parse_exclusion(opt_arg, settings.exclude_table);
                if (status != EXCLUSION_OK) fail(exclusion_message(status));
                settings.exclude_on = 1;
                break;
            }
            case 'f':
                settings.format = parse_format(opt_arg);
                break;
            case 'i':
                settings.increment = read_number(opt_arg);
                if (settings.increment < 1) fail("%s: increment must be a positive integer\n");
                break;
            case 'v':
                out_put(out, version_text, std::strlen(version_text));
                out_flush(out);
                return 0;
            default:
                usage();
        }
    }

    ipv4_addr start = 0;
    ipv4_addr end = 0;
    const int operands = argc - opt_index;
    if (operands == 2) {
        const parsed_addr first = parse_addr(argv[opt_index]);
        const parsed_addr last = parse_addr(argv[opt_index + 1]);
        if (!first.ok || !last.ok) fail("%s: bad IP address\n");
        start = first.value;
        end = last.value;
    } else if (operands == 1) {
        read_block(argv[opt_index], start, end);
    } else {
        usage();
    }
    if (start > end) fail("%s: start address must be smaller than end address\n");

    if (settings.cidr_output) {
        const char* block = range_to_cidr(start, end);
        out_put(out, block, std::strlen(block));
        out_byte(out, static_cast<char>(settings.delimiter));
    } else {
        walk_range(settings, start, end, out);
    }
    out_flush(out);
    return 0;
}

}  // namespace vozad
