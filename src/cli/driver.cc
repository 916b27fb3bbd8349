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
#include "walk/walk6.h"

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

// The range the operands name, of one family: two addresses, or one block
// base/prefix.
struct address_range {
    bool ipv6 = false;
    ipv4_addr start = 0, end = 0;
    ipv6_addr start6{}, end6{};
};

// Ends the run for a refused block operand; its messages carry no name.
[[noreturn]] void block_failed(block_status status, const char* bad_prefix) {
    fail_unprefixed(status == BLOCK_BAD_PREFIX ? bad_prefix : MSG_BAD_BOUNDARY);
}

address_range read_range(int operands, char* const operand[]) {
    address_range r;
    if (operands == 2) {
        const bool six[2] = {looks_like_ipv6(operand[0]), looks_like_ipv6(operand[1])};
        if (six[0] || six[1]) {
            const parsed_addr6 first = parse_addr6(operand[0]), last = parse_addr6(operand[1]);
            if ((first.ok && parse_addr(operand[1]).ok) || (last.ok && parse_addr(operand[0]).ok))
                fail(MSG_MIXED_OPERANDS);
            if (!first.ok || !last.ok) fail(MSG_BAD_ADDRESS);
            r.ipv6 = true;
            r.start6 = first.value;
            r.end6 = last.value;
            return r;
        }
        const parsed_addr first = parse_addr(operand[0]);
        const parsed_addr last = parse_addr(operand[1]);
        if (!first.ok || !last.ok) fail(MSG_BAD_ADDRESS);
        r.start = first.value;
        r.end = last.value;
        return r;
    }
    if (operands != 1) usage();
    const block_parts parts = split_block(operand[0]);
    if (parts.prefix.empty()) usage();
    if (looks_like_ipv6(parts.base)) {
        const parsed_addr6 base = parse_addr6(parts.base);
        if (!base.ok) fail(MSG_BAD_ADDRESS);
        r.ipv6 = true;
        r.start6 = base.value;
        const block_end6 b = cidr_block_end(base.value, read_number(parts.prefix));
        if (b.status != BLOCK_OK) block_failed(b.status, MSG_BAD_OFFSET6);
        r.end6 = b.end;
        return r;
    }
    const parsed_addr base = parse_addr(parts.base);
    if (!base.ok) fail(MSG_BAD_ADDRESS);
    r.start = base.value;
    const block_end b = cidr_block_end(base.value, read_number(parts.prefix));
    if (b.status != BLOCK_OK) block_failed(b.status, MSG_BAD_OFFSET);
    r.end = b.end;
    return r;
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
        case TARGET_BAD_PREFIX6:
            fail_quoted(where, MSG_BAD_PREFIX6, text, f.cut);
        case TARGET_ZONE:
            fail_quoted(where, MSG_ZONE, text, f.cut);
        case TARGET_MIXED:
            fail_quoted(where, MSG_MIXED_RANGE, text, f.cut);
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

void read_list(target_set& set, const char* list, int option) {
    target_failure failure;
    if (!read_target_list(list, set, failure)) target_failed(long_option_name(option), failure);
}

// Reads the targets of a file, "-" being standard input, whole; standard
// input once only, since a second reading would find it empty.
void read_file(target_set& set, const char* path, bool& standard_input_read) {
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

void add_reserved(target_set& set) {
    for (const reserved_block& b : RESERVED_BLOCKS) {
        const ipv4_addr host = host_mask(static_cast<unsigned>(b.prefix));
        if (!run_set_add(set.v4, b.base, b.base | host)) fail(MSG_NO_MEMORY);
    }
    for (const reserved_text6& b : RESERVED_TEXTS6) {
        const parsed_target t = parse_target(b.target);
        if (!run_set_add(set.v6, t.first6, t.last6)) fail(MSG_NO_MEMORY);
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

u128 wide_share_number(const char* value, int option) {
    u128 n;
    if (!read_wide_number(value, n))
        fail_quoted(long_option_name(option), MSG_BAD_NUMBER, value, false);
    return n;
}

// What an IPv4 list can tell apart: it has fewer than 2^33 positions.
std::uint64_t narrowed(u128 n) {
    return n.hi != 0 ? UINT64_MAX : n.lo;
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

// Whether the IPv6 part of the list has an address.
bool any_ipv6(const run_settings& settings) {
    bool any = false;
    walk_stretches(settings.include.v6, settings.omit.v6, 1, nullptr, [&](ipv6_addr, ipv6_addr) {
        any = true;
        return next6{{}, false, true};
    });
    return any;
}

// -c: the block covering each family's lowest to highest address the
// excludes leave, IPv4's first (-e plays no part in -c).
void write_covers(const run_settings& settings, const walk_options& options) {
    bool any = false;
    ipv4_addr lowest = 0, highest = 0;
    walk_stretches(settings.include.v4, settings.omit.v4, 1, nullptr,
                   [&](ipv4_addr v, ipv4_addr last) {
                       if (!any) lowest = v;
                       any = true;
                       highest = last;
                       return std::uint64_t{last} + 1;
                   });
    if (any) {
        const char* block = range_to_cidr(lowest, highest);
        out_put(out, block, std::strlen(block));
        out_byte(out, options.delimiter);
    }
    bool any6 = false;
    ipv6_addr lowest6{}, highest6{};
    walk_stretches(settings.include.v6, settings.omit.v6, 1, nullptr,
                   [&](ipv6_addr v, ipv6_addr last) {
                       if (!any6) lowest6 = v;
                       any6 = true;
                       highest6 = last;
                       return step_after(last, 1);
                   });
    if (any6) {
        char* p = out_reserve(out);
        p += put_cover6(p, lowest6, highest6, options.expanded);
        *p++ = options.delimiter;
        out_commit(out, p);
    }
}

// Writes what the options ask of the included set less the excluded one.
void write_lists(run_settings& settings, walk_options options) {
    if (!run_set_merge(settings.include) || !run_set_merge(settings.omit)) fail(MSG_NO_MEMORY);
    if (settings.family == 4) run_set_free(settings.include.v6);
    if (settings.family == 6) run_set_free(settings.include.v4);
    const run_set& include = settings.include.v4;
    const run_set& omit = settings.omit.v4;
    if (settings.cidr_output) return write_covers(settings, options);
    const bool ipv6 = any_ipv6(settings);
    // A shuffle's positions at a step above 1 are known only where nothing
    // is left out; excludes that leave nothing out are no excludes.
    if (settings.share.shuffle && options.step > 1 &&
        (options.exclude != nullptr || omit.merged > 0)) {
        if (leaves_out(include, omit, options.exclude)) fail(MSG_SHUFFLE_STEP);
        options.exclude = nullptr;
        run_set_free(settings.omit.v4);
    }
    walk_prepare(walk, options);
    // An explicit --limit counts even where it says 2^64 - 1 or more, which
    // the IPv4 request cannot tell from none.
    if (!share_is_whole(settings.share) || settings.limited) {
        const bool done =
            ipv6 ? write_share(settings.share, settings.skip, settings.limit, settings.limited,
                               settings.summary, walk, settings.include, settings.omit, out)
                 : write_share(settings.share, settings.summary, walk, include, omit, out);
        if (!done) fail(MSG_NO_MEMORY);
        return;
    }
    if (settings.summary >= 0) {
        summary_writer w = summary_start(static_cast<summary_mode>(settings.summary), options, out);
        summary_feed(w, options, include, omit);
        summary_feed(w, options.step, settings.include.v6, settings.omit.v6);
        summary_finish(w);
        return;
    }
    walk_set(walk, include, omit, out);
    if (ipv6) walk_set6(options, settings.include.v6, settings.omit.v6, out);
}

// --expanded and --reverse are renderings of their own: neither goes with
// -f hex or dec, nor --reverse with -c or a summary.
void check_renderings(const run_settings& settings) {
    const bool numeric = settings.format == FMT_HEX || settings.format == FMT_DEC;
    if (settings.expanded && settings.reverse) fail_pair("--expanded", "--reverse", MSG_TOGETHER);
    if (settings.expanded && numeric) fail_pair("-f", "--expanded", MSG_TOGETHER);
    if (settings.reverse && numeric) fail_pair("-f", "--reverse", MSG_TOGETHER);
    if (settings.reverse && settings.output_option != nullptr)
        fail_pair(settings.output_option, "--reverse", MSG_TOGETHER);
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
                settings.skip = wide_share_number(opt_arg, c);
                settings.share.skip = narrowed(settings.skip);
                if (settings.option_needing_seed == nullptr)
                    settings.option_needing_seed = long_option_name(c);
                break;
            case OPT_LIMIT:
                choose_share(settings, c);
                settings.limit = wide_share_number(opt_arg, c);
                settings.limited = true;
                settings.share.limit = narrowed(settings.limit);
                break;
            case OPT_FAMILY:
                if (std::strcmp(opt_arg, "4") != 0 && std::strcmp(opt_arg, "6") != 0)
                    fail_quoted(long_option_name(c), MSG_BAD_FAMILY, opt_arg, false);
                settings.family = opt_arg[0] - '0';
                settings.lists_used = true;
                break;
            case OPT_EXPANDED:
                settings.expanded = settings.lists_used = true;
                break;
            case OPT_REVERSE:
                settings.reverse = settings.lists_used = true;
                break;
            default:
                usage();
        }
    }
    check_share(settings);
    check_renderings(settings);

    walk_options options;
    options.format = static_cast<addr_format>(settings.format);
    options.delimiter = static_cast<char>(settings.delimiter);
    options.step = static_cast<std::uint32_t>(settings.increment);
    options.exclude = settings.exclude_on ? &settings.exclude_table : nullptr;
    options.expanded = settings.expanded;
    options.reverse = settings.reverse;

    // Targets may stand in for the operands.
    const int operands = argc - opt_index;
    if (settings.targets_named && operands == 0) {
        write_lists(settings, options);
        out_flush(out);
        return 0;
    }

    const address_range range = read_range(operands, argv + opt_index);
    if (range.ipv6) {
        if (range.start6 > range.end6) fail(MSG_BAD_ORDER);
        if (!run_set_add(settings.include.v6, range.start6, range.end6)) fail(MSG_NO_MEMORY);
        write_lists(settings, options);
        out_flush(out);
        return 0;
    }
    if (range.start > range.end) fail(MSG_BAD_ORDER);

    if (settings.lists_used) {
        if (!run_set_add(settings.include.v4, range.start, range.end)) fail(MSG_NO_MEMORY);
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
