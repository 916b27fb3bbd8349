#include "cli/driver.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "addr/addr_text.h"
#include "addr/cidr.h"
#include "cli/options.h"
#include "cli/settings.h"
#include "cli/texts.h"
#include "exclude/exclusion.h"
#include "fail/fail.h"
#include "fail/messages.h"
#include "order/position_list.h"
#include "out/out_buffer.h"
#include "platform/system.h"
#include "set/reserved.h"
#include "set/run_set.h"
#include "set/stretches.h"
#include "set/target.h"
#include "share/share.h"
#include "summary/summary.h"
#include "walk/set_walk.h"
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

// Static: the buffer and the walk's tables are too large to want on the stack,
// and the target sets point into themselves. At namespace scope, not as
// static locals, whose guards would pull in the C++ runtime.
out_buffer out;
walk_state walk;
run_settings the_settings;
target_reader reader;
char piece[65536];  // a file's targets, read in pieces
char place[4200];   // "FILE:LINE" for a message; a longer path is cut

// Ends the run for a refused target list or file, where names its place.
[[noreturn]] void target_failed(const char* where, const target_failure& f) {
    const std::string_view text(f.text, f.len);
    switch (f.status) {  // no default: a new failure without its message does not compile
        case TARGET_BAD:
            fail_quoted(where, MSG_BAD_TARGET, text, f.cut);
        case TARGET_BAD_PREFIX:
            fail_quoted(where, MSG_BAD_PREFIX, text, f.cut);
        case TARGET_HOST_BITS:
            fail_quoted(where, MSG_HOST_BITS, text, f.cut);
        case TARGET_BACKWARDS:
            fail_quoted(where, MSG_BACKWARDS, text, f.cut);
        case TARGET_NO_MEMORY:
        case TARGET_OK:
            break;
    }
    fail(MSG_NO_MEMORY);
}

void read_list(run_set& set, const char* list, int option) {
    target_failure failure;
    if (!read_target_list(list, set, failure)) target_failed(long_option_name(option), failure);
}

// Reads the targets of a file, "-" being standard input, whole; standard
// input once only, since a second reading would find it empty.
void read_file(run_set& set, const char* path, bool& standard_input_read) {
    const bool standard_input = std::strcmp(path, "-") == 0;
    if (standard_input && standard_input_read) fail(MSG_STDIN_TWICE);
    standard_input_read = standard_input_read || standard_input;
    const int fd = standard_input ? 0 : system_open_read(path);
    if (fd < 0) fail_system(MSG_CANNOT_READ, path, errno);
    target_reader_start(reader, set);
    bool ok = true;
    for (;;) {
        const std::ptrdiff_t n = system_read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail_system(MSG_CANNOT_READ, path, errno);
        if (n == 0) {
            ok = target_reader_end(reader);
            break;
        }
        if (!(ok = target_reader_feed(reader, piece, static_cast<std::size_t>(n)))) break;
    }
    if (!standard_input) system_close(fd);
    target_reader_free(reader);
    if (ok) return;
    // "FILE:LINE"; a path too long for the place is cut.
    std::snprintf(place, sizeof place, "%s:%llu", path,
                  static_cast<unsigned long long>(reader.failure.line));
    target_failed(place, reader.failure);
}

void add_reserved(run_set& set) {
    for (const reserved_block& b : RESERVED_BLOCKS) {
        const ipv4_addr host = host_mask(static_cast<unsigned>(b.prefix));
        if (!run_set_add(set, b.base, b.base | host)) fail(MSG_NO_MEMORY);
    }
}

// Chooses -c or a summary instead of the list; another choice is an error,
// and so are -c with a share and a shuffle's blocks or ranges.
void choose_output(run_settings& settings, const char* by, int summary) {
    if (settings.output_option != nullptr && std::strcmp(settings.output_option, by) != 0)
        fail_pair(settings.output_option, by, MSG_TOGETHER);
    if (summary < 0 && settings.share_option != nullptr)
        fail_pair(settings.share_option, by, MSG_TOGETHER);
    if ((summary == SUMMARY_CIDRS || summary == SUMMARY_RANGES) && settings.share.shuffle)
        fail_pair("--shuffle", by, MSG_TOGETHER);
    settings.output_option = by;
    if (summary < 0) {
        settings.cidr_output = 1;
    } else {
        settings.summary = summary;
        settings.lists_used = true;
    }
}

// Takes one of the share options; -c is no share's partner, nor an
// orderless summary a shuffle's.
void choose_share(run_settings& settings, int option) {
    const char* by = long_option_name(option);
    if (settings.cidr_output) fail_pair("-c", by, MSG_TOGETHER);
    if (option == OPT_SHUFFLE &&
        (settings.summary == SUMMARY_CIDRS || settings.summary == SUMMARY_RANGES))
        fail_pair(settings.output_option, by, MSG_TOGETHER);
    if (settings.share_option == nullptr) settings.share_option = by;
    settings.lists_used = true;
}

std::uint64_t share_number(const char* value, int option) {
    std::uint64_t n = 0;
    if (!read_strict_number(value, UINT64_MAX, n))
        fail_quoted(long_option_name(option), MSG_BAD_NUMBER, value, false);
    return n;
}

// What can be judged only once every option is in: a seed without a
// shuffle, a shuffle's shard or skip without a seed (a count's share has
// the same size in any order, so it needs none).
void check_share(run_settings& settings) {
    if (settings.seeded && !settings.share.shuffle) fail_option("--seed", MSG_NEEDS_SHUFFLE);
    if (!settings.share.shuffle) return;
    if (settings.option_needing_seed != nullptr && !settings.seeded &&
        settings.summary != SUMMARY_COUNT)
        fail_option(settings.option_needing_seed, MSG_NEEDS_SEED);
    if (!settings.seeded) {
        // Every run a new order.
        settings.share.seed = system_seed().value;
    }
}

// Writes what the options ask of the included set less the excluded one.
void write_lists(run_settings& settings, walk_options options) {
    if (!run_set_merge(settings.include) || !run_set_merge(settings.omit)) fail(MSG_NO_MEMORY);
    const run_set& include = settings.include;
    if (settings.cidr_output) {
        // As for one range: the block covering the lowest to the highest
        // address the excludes leave (-e plays no part in -c).
        bool any = false;
        ipv4_addr lowest = 0, highest = 0;
        walk_stretches(include, settings.omit, 1, nullptr, [&](ipv4_addr v, ipv4_addr last) {
            if (!any) lowest = v;
            any = true;
            highest = last;
            return std::uint64_t{last} + 1;
        });
        if (!any) return;
        const char* block = range_to_cidr(lowest, highest);
        out_put(out, block, std::strlen(block));
        out_byte(out, options.delimiter);
        return;
    }
    // A shuffle's positions at a step above 1 are known only where nothing
    // is left out; excludes that leave nothing out are no excludes.
    if (settings.share.shuffle && options.step > 1 &&
        (options.exclude != nullptr || settings.omit.merged > 0)) {
        if (leaves_out(include, settings.omit, options.exclude)) fail(MSG_SHUFFLE_STEP);
        options.exclude = nullptr;
        run_set_free(settings.omit);
    }
    walk_prepare(walk, options);
    if (!share_is_whole(settings.share)) {
        if (!write_share(settings.share, settings.summary, walk, include, settings.omit, out))
            fail(MSG_NO_MEMORY);
        return;
    }
    if (settings.summary >= 0) {
        write_summary(static_cast<summary_mode>(settings.summary), options, include, settings.omit,
                      out);
        return;
    }
    walk_set(walk, include, settings.omit, out);
}

}  // namespace

const char* invocation_name_of(int argc, char* const argv[]) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') return "vozad";
    return system_program_name(argv[0]);
}

int vozad_main(int argc, char* argv[]) {
    run_settings& settings = the_settings;
    system_start();
    fail_set_name(invocation_name_of(argc, argv));
    out_open(out, 1);

    for (int c; (c = next_option(argc, argv)) != -1;) {
        switch (c) {
            case 'c':
                choose_output(settings, "-c", -1);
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
            case OPT_VERSION:
                out_put(out, version_text, std::strlen(version_text));
                out_flush(out);
                return 0;
            case OPT_HELP:
                out_put(out, help_text, std::strlen(help_text));
                out_flush(out);
                return 0;
            case OPT_INCLUDE:
            case OPT_INCLUDE_FILE:
                if (c == OPT_INCLUDE)
                    read_list(settings.include, opt_arg, c);
                else
                    read_file(settings.include, opt_arg, settings.standard_input_read);
                settings.targets_named = settings.lists_used = true;
                break;
            case OPT_EXCLUDE:
            case OPT_EXCLUDE_FILE:
            case OPT_EXCLUDE_RESERVED:
                if (c == OPT_EXCLUDE)
                    read_list(settings.omit, opt_arg, c);
                else if (c == OPT_EXCLUDE_FILE)
                    read_file(settings.omit, opt_arg, settings.standard_input_read);
                else
                    add_reserved(settings.omit);
                settings.lists_used = true;
                break;
            case OPT_COUNT:
                choose_output(settings, long_option_name(c), SUMMARY_COUNT);
                break;
            case OPT_CIDRS:
                choose_output(settings, long_option_name(c), SUMMARY_CIDRS);
                break;
            case OPT_RANGES:
                choose_output(settings, long_option_name(c), SUMMARY_RANGES);
                break;
            case OPT_SHUFFLE:
                choose_share(settings, c);
                settings.share.shuffle = true;
                break;
            case OPT_SEED:
                choose_share(settings, c);
                settings.share.seed = share_number(opt_arg, c);
                settings.seeded = true;
                break;
            case OPT_SHARD:
                choose_share(settings, c);
                if (!read_shard(opt_arg, settings.share.shard_k, settings.share.shard_n))
                    fail_quoted(long_option_name(c), MSG_BAD_SHARD, opt_arg, false);
                if (settings.option_needing_seed == nullptr)
                    settings.option_needing_seed = long_option_name(c);
                break;
            case OPT_SKIP:
                choose_share(settings, c);
                settings.share.skip = share_number(opt_arg, c);
                if (settings.option_needing_seed == nullptr)
                    settings.option_needing_seed = long_option_name(c);
                break;
            case OPT_LIMIT:
                choose_share(settings, c);
                settings.share.limit = share_number(opt_arg, c);
                break;
            default:
                usage();
        }
    }
    check_share(settings);

    walk_options options;
    options.format = static_cast<addr_format>(settings.format);
    options.delimiter = static_cast<char>(settings.delimiter);
    options.step = static_cast<std::uint32_t>(settings.increment);
    options.exclude = settings.exclude_on ? &settings.exclude_table : nullptr;

    // Targets may stand in for the operands.
    const int operands = argc - opt_index;
    if (settings.targets_named && operands == 0) {
        write_lists(settings, options);
        out_flush(out);
        return 0;
    }

    const address_range range = read_range(operands, argv + opt_index);
    if (range.start > range.end) fail(MSG_BAD_ORDER);

    if (settings.lists_used) {
        if (!run_set_add(settings.include, range.start, range.end)) fail(MSG_NO_MEMORY);
        write_lists(settings, options);
    } else if (settings.cidr_output) {
        const char* block = range_to_cidr(range.start, range.end);
        out_put(out, block, std::strlen(block));
        out_byte(out, static_cast<char>(settings.delimiter));
    } else {
        walk_prepare(walk, options);
        walk_range(walk, range.start, range.end, out);
    }
    out_flush(out);
    return 0;
}

}  // namespace vozad
