#include "set/target.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "addr/cidr.h"
#include "addr/dotted_ssse3.h"
#include "addr/x86_vectors.h"

namespace vozad {

namespace {

// text[from, from + n), n cut to what is there: substr without its throw,
// which would pull the C++ runtime into vozad.
std::string_view piece_of(std::string_view text, std::size_t from,
                          std::size_t n = std::string_view::npos) {
    if (from > text.size()) from = text.size();
    if (n > text.size() - from) n = text.size() - from;
    return {text.data() + from, n};
}

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The prefix's value, leading zeros allowed; max + 1 for anything past max.
unsigned prefix_value(std::string_view digits, unsigned max) {
    std::uint64_t v = 0;
    return read_strict_number(digits, max, v) ? static_cast<unsigned>(v) : max + 1;
}

bool has_zone(std::string_view text) {
    return std::memchr(text.data(), '%', text.size()) != nullptr;
}

void describe(target_failure& failure, target_status status, std::uint64_t line,
              std::string_view text) {
    failure.status = status;
    failure.line = line;
    failure.len = text.size() < TARGET_TEXT_MAX ? text.size() : TARGET_TEXT_MAX;
    if (failure.len != 0) std::memcpy(failure.text, text.data(), failure.len);
    failure.cut = text.size() > TARGET_TEXT_MAX;
}

// Reads text as a target and adds it; on a failure describes it.
bool add_target(target_set& set, std::string_view text, std::uint64_t line,
                target_failure& failure) {
    parsed_target t = parse_target(text);
    if (t.status == TARGET_OK &&
        !(t.ipv6 ? run_set_add(set.v6, t.first6, t.last6) : run_set_add(set.v4, t.first, t.last)))
        t.status = TARGET_NO_MEMORY;
    if (t.status == TARGET_OK) return true;
    describe(failure, t.status, line, text);
    return false;
}

}  // namespace

namespace {

parsed_target failed(target_status status) {
    parsed_target t;
    t.status = status;
    return t;
}

parsed_target run_of(ipv4_addr first, ipv4_addr last) {
    parsed_target t;
    t.status = TARGET_OK;
    t.first = first;
    t.last = last;
    return t;
}

parsed_target run_of(ipv6_addr first, ipv6_addr last) {
    parsed_target t;
    t.status = TARGET_OK;
    t.ipv6 = true;
    t.first6 = first;
    t.last6 = last;
    return t;
}

parsed_target parse_range(std::string_view a_text, std::string_view b_text) {
    if (!looks_like_ipv6(a_text) && !looks_like_ipv6(b_text)) {
        const parsed_addr a = parse_addr(a_text);
        const parsed_addr b = parse_addr(b_text);
        if (!a.ok || !b.ok) return failed(TARGET_BAD);
        if (a.value > b.value) return failed(TARGET_BACKWARDS);
        return run_of(a.value, b.value);
    }
    if (has_zone(a_text) || has_zone(b_text)) return failed(TARGET_ZONE);
    const parsed_addr6 a = parse_addr6(a_text);
    const parsed_addr6 b = parse_addr6(b_text);
    if ((a.ok && parse_addr(b_text).ok) || (b.ok && parse_addr(a_text).ok))
        return failed(TARGET_MIXED);
    if (!a.ok || !b.ok) return failed(TARGET_BAD);
    if (a.value > b.value) return failed(TARGET_BACKWARDS);
    return run_of(a.value, b.value);
}

}  // namespace

parsed_target parse_target(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash != std::string_view::npos)
        return parse_range(piece_of(text, 0, dash), piece_of(text, dash + 1));
    const std::size_t slash = text.find('/');
    const std::string_view base_text = piece_of(text, 0, slash);
    const std::string_view digits = piece_of(text, slash + 1);
    const bool block = slash != std::string_view::npos;
    if (looks_like_ipv6(base_text)) {
        if (has_zone(base_text)) return failed(TARGET_ZONE);
        const parsed_addr6 base = parse_addr6(base_text);
        if (!base.ok) return failed(TARGET_BAD);
        if (!block) return run_of(base.value, base.value);
        if (!all_digits(digits)) return failed(TARGET_BAD);
        const unsigned prefix = prefix_value(digits, 128);
        if (prefix > 128) return failed(TARGET_BAD_PREFIX6);
        const ipv6_addr host = low_bits(128 - prefix);
        if ((base.value & host) != u128{}) return failed(TARGET_HOST_BITS);
        return run_of(base.value, base.value | host);
    }
    const parsed_addr base = parse_addr(base_text);
    if (!base.ok) return failed(TARGET_BAD);
    if (!block) return run_of(base.value, base.value);
    if (!all_digits(digits)) return failed(TARGET_BAD);
    const unsigned prefix = prefix_value(digits, 32);
    if (prefix > 32) return failed(TARGET_BAD_PREFIX);
    const ipv4_addr host = host_mask(prefix);
    if ((base.value & host) != 0) return failed(TARGET_HOST_BITS);
    return run_of(base.value, base.value | host);
}

void target_reader_start(target_reader& reader, target_set& set, target_syntax syntax) {
    reader.set = &set;
    reader.syntax = syntax;
    reader.line = 1;
    reader.in_comment = false;
    reader.len = 0;
    reader.failure = target_failure{};
    reader.scan4 = dotted_scans().back().scan;
}

void target_reader_free(target_reader& reader) {
    std::free(reader.text);
    reader.text = nullptr;
    reader.len = reader.room = 0;
}

namespace {

// Ends the target being read, if any: in a list, blanks before the
// separator are no part of it, and an item without a target is a bad one.
bool end_text(target_reader& r) {
    if (r.syntax == TARGETS_LIST) {
        while (r.len > 0 && (r.text[r.len - 1] == ' ' || r.text[r.len - 1] == '\t')) --r.len;
        if (r.len == 0) {
            describe(r.failure, TARGET_BAD, r.text_line, {});
            return false;
        }
    }
    if (r.len == 0) return true;
    const bool ok = add_target(*r.set, std::string_view(r.text, r.len), r.text_line, r.failure);
    r.len = 0;
    return ok;
}

// Appends n bytes to the target being read; false when memory ran out.
bool append_text(target_reader& r, const char* bytes, std::size_t n) {
    if (n > r.room - r.len) {
        std::size_t room = r.room < 256 ? 256 : r.room;
        while (room - r.len < n) room *= 2;
        char* grown = static_cast<char*>(std::realloc(r.text, room));
        if (grown == nullptr) return false;
        r.text = grown;
        r.room = room;
    }
    std::memcpy(r.text + r.len, bytes, n);
    r.len += n;
    return true;
}

}  // namespace

namespace {

// What each byte does: part of a target, a blank (in a list, inside an item
// or trimmed from its ends), a separator, the end of a line, or the start of
// a comment. The two syntaxes differ in this table alone.
enum byte_class : unsigned char { PART, BLANK, SEPARATOR, LINE_END, COMMENT };

struct byte_classes {
    byte_class of[256];
};

constexpr byte_classes make_classes(target_syntax syntax) {
    byte_classes t{};
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const bool blank = ch == ' ' || ch == '\t';
        if (syntax == TARGETS_LIST)
            t.of[c] = ch == ',' ? SEPARATOR : blank ? BLANK : PART;
        else
            t.of[c] = ch == '\n'                         ? LINE_END
                      : ch == '#'                        ? COMMENT
                      : blank || ch == ',' || ch == '\r' ? SEPARATOR
                                                         : PART;
    }
    return t;
}
constexpr byte_classes CLASSES[] = {make_classes(TARGETS_FILE), make_classes(TARGETS_LIST)};

// A plain address, or a block of one with a prefix of one or two digits
// whose base is sound: its run, and where it ends; null for anything else.
// 20 bytes must be there, the prefix's too (nearer the end the general path
// reads it).
template <typename Scan>
[[gnu::always_inline]] inline const char* scan_plain_target(Scan scan4, const char* p,
                                                            const char* end, ipv4_addr& first,
                                                            ipv4_addr& last) {
    if (end - p < 20) return nullptr;
    const char* after = scan4(p, end, first);
    if (after == nullptr) return nullptr;
    last = first;
    // A branch that lists mixing blocks and addresses miss on about every
    // other target costs them what the block's reading costs the others.
    if (*after != '/') return after;
    const unsigned s0 = static_cast<unsigned char>(after[1]) - unsigned{'0'};
    const unsigned s1 = static_cast<unsigned char>(after[2]) - unsigned{'0'};
    const unsigned block = s0 < 10;
    const unsigned two = block & unsigned{s1 < 10};
    unsigned prefix = s0;
    prefix ^= (prefix ^ (s0 * 10 + s1)) & (0u - two);
    const ipv4_addr host = host_mask(prefix < 32 ? prefix : 32) & (0u - block);
    if ((block & (unsigned{prefix > 32} | unsigned{(first & host) != 0})) != 0)
        return nullptr;  // the general path says why
    last = first | host;
    return after + 2 * block + two;
}

// A target as the fast paths read it: where it ends (null where they leave
// it to the general path) and its run.
struct fast_target {
    const char* after = nullptr;
    bool ipv6 = false;
    ipv4_addr first = 0, last = 0;
    ipv6_addr first6{}, last6{};
};

// An IPv6 address, or a block of one with a prefix of one to three digits,
// none past 128, and no host bits: its run, and where it ends; null where
// the general path reads it.
const char* scan_plain_target6(const char* p, const char* end, ipv6_addr& first, ipv6_addr& last) {
    const char* after = scan_ipv6(p, end, first);
    last = first;
    if (after == nullptr || end - after < 5 || *after != '/') return after;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    unsigned prefix = 0, n = 0;
    for (; n < 3 && digit(after[1 + n]); ++n) prefix = prefix * 10 + unsigned(after[1 + n] - '0');
    const ipv6_addr host = low_bits(prefix <= 128 ? 128 - prefix : 0);
    if (n == 0 || digit(after[1 + n]) || prefix > 128 || (first & host) != u128{})
        return nullptr;  // the general path says what is wrong
    last = first | host;
    return after + 1 + n;
}

// A plain address or block of either family from p, as scan_plain_target
// and scan_plain_target6 read them.
fast_target read_fast(dotted_scan_fn scan4, const char* p, const char* end) {
    fast_target t;
    t.after = scan_plain_target(scan4, p, end, t.first, t.last);
    if (t.after != nullptr) return t;
    t.after = scan_plain_target6(p, end, t.first6, t.last6);
    t.ipv6 = t.after != nullptr;
    return t;
}

bool add_fast(target_set& set, const fast_target& t) {
    return t.ipv6 ? run_set_add(set.v6, t.first6, t.last6) : run_set_add(set.v4, t.first, t.last);
}

// Bit k set where p[k] is a line feed, for k below n and 64.
std::uint64_t line_feeds(const char* p, std::size_t n) {
    std::uint64_t feeds = 0;
    if (n < 64) {
        for (std::size_t k = 0; k < n; ++k) feeds |= std::uint64_t{p[k] == '\n'} << k;
        return feeds;
    }
#if defined(__x86_64__) || defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        feeds |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf)))}
                 << (16 * k);
    }
#else
    // Eight bytes a word: a byte's high bit is left clear where it was a LF,
    // and the eight high bits are gathered into the top byte.
    constexpr std::uint64_t LOW7 = 0x7f7f7f7f7f7f7f7full, LF = 0x0a0a0a0a0a0a0a0aull;
    for (unsigned k = 0; k < 8; ++k) {
        std::uint64_t w;
        std::memcpy(&w, p + 8 * k, 8);
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        w ^= LF;
        const std::uint64_t zero = ~(((w & LOW7) + LOW7) | w) & ~LOW7;
        feeds |= ((zero >> 7) * 0x0102040810204080ull) >> 56 << (8 * k);
    }
#endif
    return feeds;
}

// Reads lines of one plain target each from bytes[i, n), as far as they go;
// returns where it stopped, with what it read there in known. Where each
// line ends is found ahead, 64 bytes at a time, so reading a line waits on no
// other's length, and the IPv4 runs go straight into the set's room.
template <typename Scan>
std::size_t read_lines(target_reader& r, const char* bytes, std::size_t i, std::size_t n,
                       Scan scan4, fast_target& known) {
    run_set& v4 = r.set->v4;
    const char* const end = bytes + n;
    const char* p = bytes + i;  // the line's start
    addr_run* out = v4.runs + v4.count;
    addr_run* room = out + run_set_room(v4);
    // The line is counted by the runs written, one by one only off the
    // common path: a counter held in memory, for want of a register, would
    // make each line wait on the one before. Modulo 2^64, as it may wrap.
    std::uint64_t base = r.line - v4.count;
    const char* block = p;
    std::uint64_t feeds = line_feeds(block, static_cast<std::size_t>(end - block));
    for (;;) {
        // An IPv4 run is kept in registers: stored field by field and read
        // back as one word it would wait on the stores.
        ipv4_addr first = 0, last = 0;
        const char* const after = scan_plain_target(scan4, p, end, first, last);
        while (feeds == 0 && end - block > 64) {
            block += 64;
            feeds = line_feeds(block, static_cast<std::size_t>(end - block));
        }
        // The line's end, LF or CR LF, inside this piece; a target holds no
        // LF, so it ends there or the line is no such target.
        const char* const lf = feeds == 0 ? nullptr : block + std::countr_zero(feeds);
        const auto ends_line = [&](const char* at) {
            return at != nullptr && lf != nullptr && (at == lf || (at + 1 == lf && *at == '\r'));
        };
        if (ends_line(after) && out != room) {
            *out++ = {first, last};
        } else if (after != nullptr) {
            // The set's room is used up: the add merges or grows it.
            const std::size_t before = v4.count = static_cast<std::size_t>(out - v4.runs);
            if (!ends_line(after) || !run_set_add(v4, first, last)) {
                known = {after, false, first, last};
                break;
            }
            base += before + 1 - v4.count;  // a merge may have joined runs
            out = v4.runs + v4.count;
            room = out + run_set_room(v4);
        } else {
            // IPv6, in locals too: a struct stored in pieces and copied
            // whole would wait on the stores.
            ipv6_addr first6, last6;
            const char* const after6 = scan_plain_target6(p, end, first6, last6);
            if (!ends_line(after6) || !run_set_add(r.set->v6, first6, last6)) {
                known = {after6, after6 != nullptr, 0, 0, first6, last6};
                break;
            }
            ++base;
        }
        feeds &= feeds - 1;
        p = lf + 1;
    }
    v4.count = static_cast<std::size_t>(out - v4.runs);
    r.line = base + v4.count;
    return static_cast<std::size_t>(p - bytes);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// read_lines with the SSSE3 scan inlined, every call in it built for SSSE3.
struct scan_ssse3 {
    __attribute__((target("ssse3"))) const char* operator()(const char* p, const char* end,
                                                            ipv4_addr& value) const {
        return scan_ipv4_ssse3(p, end, value);
    }
};
__attribute__((target("ssse3"), flatten)) std::size_t read_lines_ssse3(target_reader& r,
                                                                       const char* bytes,
                                                                       std::size_t i, std::size_t n,
                                                                       fast_target& known) {
    return read_lines(r, bytes, i, n, scan_ssse3{}, known);
}
#endif

std::size_t read_lines(target_reader& r, const char* bytes, std::size_t i, std::size_t n,
                       fast_target& known) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (r.scan4 == scan_ipv4_ssse3) return read_lines_ssse3(r, bytes, i, n, known);
#endif
    return read_lines(r, bytes, i, n, r.scan4, known);
}

}  // namespace

bool target_reader_feed(target_reader& r, const char* bytes, std::size_t n) {
    if (r.failure.status != TARGET_OK) return false;
    const byte_classes& classes = CLASSES[r.syntax];
    const auto class_at = [&](const char* p) { return classes.of[static_cast<unsigned char>(*p)]; };
    std::size_t i = 0;
    fast_target known;  // what the fast path read at known_at
    std::size_t known_at = n;
    while (i < n) {
        // Lines of one plain address or block each, the commonest file, one
        // after the other without going round the general loop. Where that
        // stops, what was read there is kept for the loop below.
        if (r.syntax == TARGETS_FILE && !r.in_comment && r.len == 0) {
            i = read_lines(r, bytes, i, n, known);
            known_at = i;
            if (i == n) break;
        }
        if (r.in_comment) {
            // To the line's end, which a lone CR makes as well as a LF.
            while (i < n && bytes[i] != '\n' && bytes[i] != '\r') ++i;
            if (i == n) return true;
            r.in_comment = false;
        }
        const byte_class c = class_at(bytes + i);
        if (c == BLANK && r.len == 0) {  // a list's blanks before an item
            ++i;
            continue;
        }
        if (c == PART && r.len == 0) {
            // Most targets are plain addresses that end inside this piece:
            // read in place, without a copy. Ended by a separator, which is
            // taken with it: in a list a blank may lead on to more of the
            // item, which the general path reads.
            const auto ends_here = [&](const char* after) {
                const byte_class end =
                    after != nullptr && after < bytes + n ? class_at(after) : PART;
                return end != PART && end != BLANK;
            };
            // Takes the target [bytes + i, after) that added says was added.
            const auto took = [&](bool added, const char* after) {
                if (!added) {
                    r.text_line = r.line;
                    describe(
                        r.failure, TARGET_NO_MEMORY, r.line,
                        std::string_view(bytes + i, static_cast<std::size_t>(after - (bytes + i))));
                    return false;
                }
                const byte_class end = class_at(after);
                i = static_cast<std::size_t>(after - bytes) + 1;
                if (end == LINE_END) {
                    ++r.line;
                } else if (end == COMMENT) {
                    r.in_comment = true;
                }
                return true;
            };
            const fast_target t = i == known_at ? known : read_fast(r.scan4, bytes + i, bytes + n);
            if (ends_here(t.after)) {
                if (!took(add_fast(*r.set, t), t.after)) return false;
                continue;
            }
        }
        if (c == PART || c == BLANK) {
            // A whole span of the target at once (in a list, its blanks too).
            std::size_t j = i + 1;
            while (j < n && (class_at(bytes + j) == PART || class_at(bytes + j) == BLANK)) ++j;
            if (r.len == 0 && j < n && r.syntax == TARGETS_FILE) {
                // Whole inside this piece: read where it lies, no copy.
                if (!add_target(*r.set, {bytes + i, j - i}, r.line, r.failure)) return false;
                i = j;
                continue;
            }
            if (r.len == 0) r.text_line = r.line;
            if (!append_text(r, bytes + i, j - i)) {
                describe(r.failure, TARGET_NO_MEMORY, r.text_line, std::string_view(r.text, r.len));
                return false;
            }
            i = j;
            continue;
        }
        if (!end_text(r)) return false;
        if (c == LINE_END) {
            ++r.line;
        } else if (c == COMMENT) {
            r.in_comment = true;
        }
        ++i;
    }
    return true;
}

bool target_reader_end(target_reader& r) {
    if (r.failure.status != TARGET_OK) return false;
    return end_text(r);
}

namespace {

// At namespace scope, not a static local, whose guard would pull in the C++
// runtime.
target_reader list_reader;

}  // namespace

bool read_target_list(std::string_view list, target_set& set, target_failure& failure) {
    target_reader& reader = list_reader;
    target_reader_start(reader, set, TARGETS_LIST);
    const bool ok =
        target_reader_feed(reader, list.data(), list.size()) && target_reader_end(reader);
    target_reader_free(reader);
    failure = reader.failure;
    failure.line = 0;
    return ok;
}

}  // namespace vozad
