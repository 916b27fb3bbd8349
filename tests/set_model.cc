/*
 * Makes random cases inside one block of 65536 addresses and works out the expected output by
 * walking flags address by address. random_model_case fills a case, model_list turns it into the
 * addresses that remain, and the text functions render that one list as items, a count, ranges or
 * CIDR blocks. model_sets loads the same runs into vozad's own sets for the code under test. The
 * model leans on vozad for -e: parse_exclusion and exclusion_skip are called here too, so a slip
 * inside them would show on both sides.
 */
#include "set_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vozad_test {

namespace {

std::uint32_t u32(std::mt19937& rng) {
    // mt19937's result type may be wider than 32 bits; the cast keeps the arithmetic on draws the
    // same width everywhere.
    return static_cast<std::uint32_t>(rng());
}

std::string render(const model_case& c, std::uint32_t v) {
    char text[32];
    switch (c.options.format) {
        case vozad::FMT_HEX:
            std::snprintf(text, sizeof text, "%x", v);
            break;
        case vozad::FMT_DEC:
            std::snprintf(text, sizeof text, "%u", v);
            break;
        default:
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xff,
                          (v >> 8) & 0xff, v & 0xff);
    }
    return text;
}

// The flag of universe offset i (below 65536, so it fits any size_t).
bool at_offset(const std::vector<bool>& f, std::uint64_t i) {
    return f[static_cast<std::size_t>(i)];
}

// Runs may overlap or repeat, since setting a flag twice changes nothing, but each must lie within
// the universe or the index leaves the vector. The counter has 64 bits so that a run ending at
// 0xffffffff can end the loop.
std::vector<bool> flags(const model_case& c, const std::vector<vozad::addr_run>& runs) {
    std::vector<bool> f(65536);
    for (const vozad::addr_run& r : runs)
        for (std::uint64_t v = r.first; v <= r.last; ++v)
            f[static_cast<std::size_t>(v - c.base)] = true;
    return f;
}

vozad::addr_run random_target(std::mt19937& rng, std::uint32_t base) {
    // The low 16 bits of base are zero, so adding an offset below 65536 cannot wrap.
    const std::uint32_t a = base + u32(rng) % 65536;
    switch (u32(rng) % 4) {
        case 0:
            return {a, a};
        case 1: {  // an aligned block, /16 to /32
            // At most 16 bits, so the block never grows past the universe: offset 0x1234 with 4
            // bits gives 0x1230 to 0x123f.
            const unsigned bits = u32(rng) % 17;
            const std::uint32_t size = std::uint32_t{1} << bits;
            const std::uint32_t b = a & ~(size - 1);
            return {b, b + (size - 1)};
        }
        default: {  // a range, short or long
            const std::uint32_t span = u32(rng) % (u32(rng) % 2 ? 300 : 20000);
            // Summed in 64 bits, then cut to the universe's last address; in 32 bits a range near
            // 0xffffffff would wrap to a low end.
            const auto last = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(std::uint64_t{a} + span, base + 65535ull));
            return {a, last};
        }
    }
}

// An address at an included run's edge, where boundary slips hide: its
// first or last address, one either side, or the end of a block that holds
// one of those. Inside the universe.
std::uint32_t edge_of(std::mt19937& rng, const model_case& c) {
    // Needs at least one include, or the remainder divides by zero.
    const vozad::addr_run& r = c.includes[u32(rng) % c.includes.size()];
    // Held in 64 bits so that one past 0xffffffff is 2^32, which the limits below bring back to
    // hi.
    std::uint64_t a = u32(rng) % 2 ? r.first : r.last;
    switch (u32(rng) % 4) {
        case 0:
            a = a - 1;
            break;
        case 1:
            a = a + 1;
            break;
        case 2: {  // the first or last address of an aligned block around it
            // Sizes run from 2 to 4096. With size 16, offset 0x1234 moves to 0x1230 or 0x123f.
            const std::uint64_t size = std::uint64_t{1} << (1 + u32(rng) % 12);
            a = u32(rng) % 2 ? a & ~(size - 1) : a | (size - 1);
            break;
        }
        default:
            break;
    }
    const std::uint64_t lo = c.base, hi = c.base + 65535ull;
    return static_cast<std::uint32_t>(a < lo ? lo : a > hi ? hi : a);
}

// A target starting or ending at an edge of the includes.
vozad::addr_run edge_target(std::mt19937& rng, const model_case& c) {
    const std::uint32_t a = edge_of(rng, c);
    // A span of 0 makes the target a single address.
    const std::uint32_t span = u32(rng) % 3 == 0 ? 0 : u32(rng) % (u32(rng) % 2 ? 10 : 3000);
    if (u32(rng) % 2) {
        const auto last = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{a} + span, c.base + 65535ull));
        return {a, last};
    }
    // Compares offsets, because a - span could wrap below zero when base is 0. Offset 5 with span
    // 9 starts at the base.
    const std::uint32_t first = a - c.base < span ? c.base : a - span;
    return {first, a};
}

}  // namespace

// Overwrites what the case held before. The includes must be drawn first, since edge_target and
// edge_of read them.
void random_model_case(std::mt19937& rng, model_case& c) {
    // A quarter of the cases sit at the very top of the address space, where 32-bit sums overflow.
    c.base = u32(rng) % 4 == 0 ? 0xffff0000u : (u32(rng) & 0xffff0000u);
    c.includes.clear();
    c.omits.clear();
    const unsigned includes = 1 + u32(rng) % 12, excludes = u32(rng) % 12;
    for (unsigned i = 0; i < includes; ++i) c.includes.push_back(random_target(rng, c.base));
    // Half the excludes begin or end where an include does, or next to it.
    for (unsigned i = 0; i < excludes; ++i)
        c.omits.push_back(u32(rng) % 2 ? edge_target(rng, c) : random_target(rng, c.base));
    c.options = vozad::walk_options{};
    // The remainder lets FMT_COUNT itself through, a value past the named formats.
    c.options.format = static_cast<vozad::addr_format>(u32(rng) % (vozad::FMT_COUNT + 1));
    const char delimiters[] = {'\n', ',', '\0'};
    c.options.delimiter = delimiters[u32(rng) % 3];
    // A step of 70000 exceeds the universe, so each included run yields one address at most.
    const std::uint32_t steps[] = {1, 1, 1, 2, 3, 7, 256, 1000, 70000};
    c.options.step = steps[u32(rng) % 9];
    c.pattern.clear();
    if (u32(rng) % 3 == 0) {
        // Values near the universe's own octets, so they match now and then.
        const unsigned group = u32(rng) % 4;
        // Leading dots skip octets: group 2 with value 168 gives "..168".
        for (unsigned g = 0; g < group; ++g) c.pattern += '.';
        // Or an octet of an include's edge, so -e's blocks begin and end
        // where runs do.
        const unsigned own = group < 2 ? (c.base >> (24 - 8 * group)) & 0xff : u32(rng) % 256;
        // Octet 0 is the top byte, so the shift falls from 24 to 0 as group rises.
        const unsigned edge = (edge_of(rng, c) >> (24 - 8 * group)) & 0xff;
        const unsigned pick = u32(rng) % 3;
        c.pattern += std::to_string(pick == 0 ? own : pick == 1 ? edge : u32(rng) % 256);
        if (u32(rng) % 2) {
            c.pattern += ',';
            c.pattern += std::to_string(u32(rng) % 256);
        }
        if (group < 3 && u32(rng) % 2) {  // and a last octet
            // Enough dots to reach the fourth octet: group 1 with 5, then 7, gives ".5..7".
            c.pattern.append(3 - group, '.');
            c.pattern += std::to_string(u32(rng) % 2 ? edge_of(rng, c) & 0xff : u32(rng) % 256);
        }
        // Every pattern built above is meant to parse, so a refusal stops the test at once.
        if (vozad::parse_exclusion(c.pattern.c_str(), c.table) != vozad::EXCLUSION_OK) std::abort();
        // The options now point into this same case, so the case must stay alive and in place
        // while they are used.
        c.options.exclude = &c.table;
    }
}

// The step counts afresh from each included run's start and does not carry over: offsets 0-4 and
// 10-12 with step 3 give 0, 3 and 10. Touching or overlapping includes have merged in the flags
// and count as one run.
std::vector<std::uint32_t> model_list(const model_case& c) {
    const std::vector<bool> in = flags(c, c.includes), out = flags(c, c.omits);
    const std::uint64_t step = c.options.step;
    std::vector<std::uint32_t> list;
    for (std::uint64_t s = 0; s < 65536; ++s) {
        if (!at_offset(in, s) || (s > 0 && at_offset(in, s - 1)))
            continue;  // s starts an included run
        std::uint64_t e = s;
        while (e + 1 < 65536 && at_offset(in, e + 1)) ++e;
        for (std::uint64_t at = s; at <= e;) {
            const auto v = static_cast<std::uint32_t>(c.base + at);
            // exclusion_skip gets a copy it may move; after a match, current is read as the last
            // address to pass over, while v stays the address being tested.
            vozad::ipv4_addr current = v;
            const bool e_match =
                c.options.exclude != nullptr && vozad::exclusion_skip(current, *c.options.exclude);
            if (at_offset(out, at)) {
                std::uint64_t last = at;
                while (last + 1 < 65536 && at_offset(out, last + 1)) ++last;
                std::uint64_t jump = c.base + last;
                // When both kinds of exclusion hit, the one reaching further wins. With step 3 at
                // offset 5, an omitted run ending at 9 resumes at 12; a pattern block ending at 11
                // resumes at 14.
                if (e_match && current > jump) jump = current;
                at = jump - c.base + step;
                continue;
            }
            if (e_match) {
                // The step is added to the block's last address, not to the address that matched.
                at = std::uint64_t{current} - c.base + step;
                continue;
            }
            list.push_back(v);
            at += step;
        }
    }
    return list;
}

std::string model_bytes(const model_case& c, const std::vector<std::uint32_t>& list) {
    std::string s;
    // The delimiter follows each item, the last one included; an empty list gives no bytes.
    for (const std::uint32_t v : list) s += render(c, v) + c.options.delimiter;
    return s;
}

std::string model_count(const model_case& c, const std::vector<std::uint32_t>& list) {
    // The count is decimal whatever the format, and an empty list still writes 0.
    return std::to_string(list.size()) + c.options.delimiter;
}

namespace {
// The list's maximal runs of consecutive addresses.
std::vector<vozad::addr_run> runs_of(const std::vector<std::uint32_t>& list) {
    std::vector<std::uint32_t> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    std::vector<vozad::addr_run> runs;
    for (const std::uint32_t v : sorted) {
        // Addresses 5, 6, 7, 9 become the runs 5-7 and 9-9.
        if (!runs.empty() && std::uint64_t{runs.back().last} + 1 == v)
            runs.back().last = v;
        else
            runs.push_back({v, v});
    }
    return runs;
}
}  // namespace

std::string model_ranges(const model_case& c, const std::vector<std::uint32_t>& list) {
    std::string s;
    // A lone address is still written with both ends, as 5-5, so a step above 1 gives one such
    // item per address.
    for (const vozad::addr_run& r : runs_of(list))
        s += render(c, r.first) + '-' + render(c, r.last) + c.options.delimiter;
    return s;
}

std::string model_cidrs(const model_case& c, const std::vector<std::uint32_t>& list) {
    std::string s;
    for (const vozad::addr_run& r : runs_of(list)) {
        // Greedy: from the run's start, the largest aligned block that fits.
        for (std::uint64_t a = r.first; a <= r.last;) {
            // Tries sizes from 2^32 downwards, so the first fit is the largest; /32 always fits.
            // The run 5-8 becomes 5/32, 6/31, 8/32.
            int prefix = 0;
            while (prefix < 32) {
                const std::uint64_t size = std::uint64_t{1} << (32 - prefix);
                if (a % size == 0 && a + size - 1 <= r.last) break;
                ++prefix;
            }
            s += render(c, static_cast<std::uint32_t>(a)) + '/' + std::to_string(prefix) +
                 c.options.delimiter;
            // a is 64 bits wide, so stepping past 0xffffffff ends the loop rather than returning
            // to 0.
            a += std::uint64_t{1} << (32 - prefix);
        }
    }
    return s;
}

void model_sets(std::mt19937& rng, const model_case& c, vozad::run_set& include,
                vozad::run_set& omit) {
    // Both sets are emptied first, so the caller can pass the same pair for case after case.
    run_set_free(include);
    run_set_free(omit);
    std::vector<vozad::addr_run> in = c.includes, out = c.omits;
    // The result must not depend on the order in which runs are added, so each set gets them
    // shuffled; the case keeps its own order.
    std::shuffle(in.begin(), in.end(), rng);
    std::shuffle(out.begin(), out.end(), rng);
    for (const vozad::addr_run& r : in)
        if (!run_set_add(include, r.first, r.last)) std::abort();
    for (const vozad::addr_run& r : out)
        if (!run_set_add(omit, r.first, r.last)) std::abort();
    // Merging comes last, once all runs are in.
    if (!run_set_merge(include) || !run_set_merge(omit)) std::abort();
}

// Runs are given as decimal numbers whatever format the case uses.
std::string describe(const model_case& c) {
    std::string s = "format " + std::to_string(c.options.format) + " step " +
                    std::to_string(c.options.step) + " -e '" + c.pattern + "' include";
    for (const vozad::addr_run& r : c.includes)
        s += ' ' + std::to_string(r.first) + '-' + std::to_string(r.last);
    s += " exclude";
    for (const vozad::addr_run& r : c.omits)
        s += ' ' + std::to_string(r.first) + '-' + std::to_string(r.last);
    return s;
}

std::string first_difference(const std::string& got, const std::string& want) {
    // When one string is a prefix of the other, this stops at the shorter length and still reports
    // a difference: "1,2," against "1,2,3," parts at byte 4.
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    if (at == got.size() && at == want.size()) return "no difference";
    // From a little before the first differing byte: about five items.
    const std::size_t from = at < 24 ? 0 : at - 24;
    const auto shown = [&](const std::string& s) {
        // Both sides are cut from the same offset, so the excerpts line up for comparing.
        std::string part = s.substr(std::min(from, s.size()), 80);
        for (char& ch : part)
            if (ch == '\0') ch = '|';  // a NUL delimiter, visibly
        return "'" + part + "'";
    };
    return "they part at byte " + std::to_string(at) + " of " + std::to_string(got.size()) +
           " got / " + std::to_string(want.size()) + " want:\n got  from " + std::to_string(from) +
           ": " + shown(got) + "\n want from " + std::to_string(from) + ": " + shown(want);
}

}  // namespace vozad_test
