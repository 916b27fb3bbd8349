#include "cli/driver.h"

#include <csignal>
#include <cstdint>
#include <cstring>

#include "addr/addr_text.h"
#include "addr/cidr.h"
#include "cli/options.h"
#include "cli/settings.h"
#include "cli/texts.h"
#include "exclude/exclusion.h"
#include "fail/fail.h"
#include "fail/messages.h"
#include "out/out_buffer.h"
#include "walk/walk.h"

namespace vozad {

namespace {

[[noreturn]] void usage() {
    print_usage(fail_name());
    fail_quietly();
}

// The text for a refused pattern; empty for EXCLUSION_OK, which is no failure.
const char* exclusion_message(exclusion_status status) {
    switch (status) {
        case EXCLUSION_LONG_VALUE:
            return MSG_LONG_VALUE;
        case EXCLUSION_TOO_MANY_VALUES:
            return MSG_MANY_VALUES;
        case EXCLUSION_FIFTH_GROUP:
            return MSG_FIFTH_GROUP;
        case EXCLUSION_OK:
            break;
    }
    return "";
}

struct address_range {
    ipv4_addr start;
    ipv4_addr end;
};

// The range the operands name: two addresses, or one block base/prefix.
address_range read_range(int operands, char* const operand[]) {
    if (operands == 2) {
        const parsed_addr first = parse_addr(operand[0]);
        const parsed_addr last = parse_addr(operand[1]);
        if (!first.ok || !last.ok) fail(MSG_BAD_ADDRESS);
        return {first.value, last.value};
    }
    if (operands != 1) usage();
    const block_parts parts = split_block(operand[0]);
    if (parts.prefix.empty()) usage();
    const parsed_addr base = parse_addr(parts.base);
    if (!base.ok) fail(MSG_BAD_ADDRESS);
    return {base.value, cidr_block_end(base.value, read_number(parts.prefix))};
}

// Static: the buffer and the walk's tables are too large to want on the stack.
out_buffer out;
walk_state walk;

}  // namespace

const char* invocation_name_of(int argc, char* const argv[]) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') return "vozad";
    return argv[0];
}

int vozad_main(int argc, char* argv[]) {
    // A parent may have left SIGPIPE ignored or blocked; a filter whose reader
    // is gone should just end.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
    fail_set_name(invocation_name_of(argc, argv));
    out_open(out, 1);
    run_settings settings;

    for (int c; (c = next_option(argc, argv)) != -1;) {
        switch (c) {
            case 'c':
                settings.cidr_output = 1;
                break;
            case 'd':
                settings.delimiter = read_number(opt_arg);
                if (static_cast<unsigned>(settings.delimiter) > 255) fail(MSG_BAD_DELIMITER);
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
                if (settings.increment < 1) fail(MSG_BAD_INCREMENT);
                break;
            case 'v':
                out_put(out, version_text, std::strlen(version_text));
                out_flush(out);
                return 0;
            default:
                usage();
        }
    }

    const address_range range = read_range(argc - opt_index, argv + opt_index);
    if (range.start > range.end) fail(MSG_BAD_ORDER);

    if (settings.cidr_output) {
        const char* block = range_to_cidr(range.start, range.end);
        out_put(out, block, std::strlen(block));
        out_byte(out, static_cast<char>(settings.delimiter));
    } else {
        walk_options options;
        options.format = static_cast<addr_format>(settings.format);
        options.delimiter = static_cast<char>(settings.delimiter);
        options.step = static_cast<std::uint32_t>(settings.increment);
        options.exclude = settings.exclude_on ? &settings.exclude_table : nullptr;
        walk_prepare(walk, options);
        walk_range(walk, range.start, range.end, out);
    }
    out_flush(out);
    return 0;
}

}  // namespace vozad
