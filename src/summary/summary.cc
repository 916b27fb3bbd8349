#include "summary/summary.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "exclude/exclusion.h"
#include "set/stretches.h"

namespace vozad {

namespace {

void write_item(summary_writer& w, ipv4_addr a, char between, std::uint64_t b) {
    char* p = out_reserve(*w.out);
    p += render_address(p, a, w.format);
    *p++ = between;
    if (between == '-')
        p += render_address(p, static_cast<ipv4_addr>(b), w.format);
    else
        p += put_octet(p, static_cast<unsigned>(b));  // a prefix, 0 to 32
    *p++ = w.delimiter;
    out_commit(*w.out, p);
}

// Writes [a, b] as the fewest aligned blocks.
void write_blocks(summary_writer& w, ipv4_addr a, ipv4_addr b) {
    for (;;) {
        // The largest block starting at a: as aligned as a, no longer than the run.
        const std::uint64_t room = std::uint64_t{b} - a + 1;
        unsigned bits = a == 0 ? 32 : static_cast<unsigned>(std::countr_zero(a));
        while ((std::uint64_t{1} << bits) > room) --bits;
        write_item(w, a, '/', 32 - bits);
        const std::uint64_t next = std::uint64_t{a} + (std::uint64_t{1} << bits);
        if (next > b) return;
        a = static_cast<ipv4_addr>(next);
    }
}

void write_item6(summary_writer& w, ipv6_addr a, char between, ipv6_addr b, unsigned prefix) {
    const text_style style{w.format, w.expanded, false};
    char* p = out_reserve(*w.out);
    p += render_address(p, a, style);
    *p++ = between;
    if (between == '-')
        p += render_address(p, b, style);
    else
        p += put_octet(p, prefix);
    *p++ = w.delimiter;
    out_commit(*w.out, p);
}

// Writes [a, b] as the fewest aligned blocks.
void write_blocks6(summary_writer& w, ipv6_addr a, ipv6_addr b) {
    for (;;) {
        const ipv6_addr span = b - a;  // the run's size less one
        // The largest block at a: as aligned as a, no longer than the run.
        unsigned bits = countr_zero(a);
        const unsigned fits = span == U128_MAX ? 128 : bit_width(span + 1) - 1;
        if (bits > fits) bits = fits;
        write_item6(w, a, '/', {}, 128 - bits);
        if (bits == 128 || span == low_bits(bits)) return;
        a = a + low_bits(bits) + 1;
    }
}

void flush6(summary_writer& w) {
    if (!w.pending6) return;
    w.pending6 = false;
    if (w.mode == SUMMARY_RANGES) write_item6(w, w.first6, '-', w.last6, 0);
    if (w.mode == SUMMARY_CIDRS) write_blocks6(w, w.first6, w.last6);
}

void flush(summary_writer& w) {
    if (!w.pending) return;
    w.pending = false;
    if (w.mode == SUMMARY_RANGES) write_item(w, w.first, '-', w.last);
    if (w.mode == SUMMARY_CIDRS) write_blocks(w, w.first, w.last);
}

// n addresses from a, step apart (step >= 2).
void add_progression(summary_writer& w, ipv4_addr a, std::uint64_t n, std::uint64_t step) {
    if (w.mode == SUMMARY_COUNT) {
        w.count += n;
        return;
    }
    for (std::uint64_t k = 0; k < n; ++k) {
        const auto v = static_cast<ipv4_addr>(a + k * step);
        summary_add(w, v, v);
    }
}

}  // namespace

summary_writer summary_start(summary_mode mode, addr_format format, char delimiter,
                             out_buffer& out) {
    summary_writer w;
    w.mode = mode;
    w.format = format;
    w.delimiter = delimiter;
    w.out = &out;
    return w;
}

void summary_add(summary_writer& w, ipv4_addr a, ipv4_addr b) {
    w.count += std::uint64_t{b} - a + 1;
    if (w.mode == SUMMARY_COUNT) return;
    if (w.pending && std::uint64_t{w.last} + 1 == a) {
        w.last = b;
        return;
    }
    flush(w);
    w.pending = true;
    w.first = a;
    w.last = b;
}

void summary_add(summary_writer& w, ipv6_addr a, ipv6_addr b) {
    count_add(w.count6, b - a);
    count_add(w.count6, u128_of(1));
    if (w.mode == SUMMARY_COUNT) return;
    flush(w);  // the IPv4 part ends
    if (w.pending6 && w.last6 + 1 == a && w.last6 != U128_MAX) {
        w.last6 = b;
        return;
    }
    flush6(w);
    w.pending6 = true;
    w.first6 = a;
    w.last6 = b;
}

void summary_finish(summary_writer& w) {
    flush(w);
    flush6(w);
    if (w.mode == SUMMARY_COUNT) {
        char* p = out_reserve(*w.out);
        address_count total = w.count6;
        count_add(total, u128_of(w.count));
        p += put_count(p, total);
        *p++ = w.delimiter;
        out_commit(*w.out, p);
    }
}

namespace {

bool mode_counts_runs(const summary_writer& w, const walk_options& options) {
    return w.mode == SUMMARY_COUNT && options.exclude == nullptr && options.step == 1;
}

// The runs of last octets -e leaves in: [from, to] pairs, ascending.
struct octet_runs {
    unsigned n = 0;
    unsigned char from[128], to[128];
};

octet_runs kept_octets(const exclude_lookup& lookup) {
    octet_runs r;
    for (unsigned d = 0; d < 256; ++d) {
        if (lookup.hit[3][d]) continue;
        if (r.n > 0 && r.to[r.n - 1] + 1u == d) {
            r.to[r.n - 1] = static_cast<unsigned char>(d);
        } else {
            r.from[r.n] = r.to[r.n] = static_cast<unsigned char>(d);
            ++r.n;
        }
    }
    return r;
}

}  // namespace

void write_summary(summary_mode mode, const walk_options& options, const run_set& include,
                   const run_set& omit, out_buffer& out, ipv4_addr from, ipv4_addr to) {
    summary_writer sink = summary_start(mode, options.format, options.delimiter, out);
    summary_feed(sink, options, include, omit, from, to);
    summary_finish(sink);
}

void summary_feed(summary_writer& w, std::uint32_t step, const run_set6& include,
                  const run_set6& omit, ipv6_addr from, ipv6_addr to) {
    walk_stretches6(
        include, omit, step,
        [&](ipv6_addr v, ipv6_addr last) -> next6 {
            if (step == 1) {
                summary_add(w, v, last);
                return step_after(last, 1);
            }
            const u128 n = divide(last - v, step).quotient;  // addresses after v
            if (w.mode == SUMMARY_COUNT) {
                count_add(w.count6, n + 1);
            } else {
                for (ipv6_addr k = v;; k = k + step) {
                    summary_add(w, k, k);
                    if (last - k < u128_of(step)) break;
                }
            }
            const u128_product span = multiply_add(n, step, 0);
            if (span.carry != 0) return {{}, true, false};
            const ipv6_addr at_last = v + span.value;
            return step_after(at_last, step);
        },
        from, to);
}

void summary_feed(summary_writer& sink, const walk_options& options, const run_set& include,
                  const run_set& omit, ipv4_addr from, ipv4_addr to) {
    if (mode_counts_runs(sink, options)) {
        // Counted by runs alone: no item to join or write.
        walk_stretches(
            include, omit, 1, nullptr,
            [&](ipv4_addr start, ipv4_addr last) {
                sink.count += std::uint64_t{last} - start + 1;
                return std::uint64_t{last} + 1;
            },
            from, to);
        return;
    }
    const std::uint64_t step = options.step;
    exclude_lookup lookup;
    const exclude_lookup* e = nullptr;
    if (options.exclude != nullptr) {
        build_exclude_lookup(*options.exclude, lookup);
        e = &lookup;
    }
    if (e != nullptr && step > 1) {
        // Stepping past -e's blocks: address by address, as the walk goes.
        visit_walk(
            include, omit, step, e,
            [&](ipv4_addr v) {
                summary_add(sink, v, v);
                return true;
            },
            from, to);
        return;
    }
    const octet_runs kept = e != nullptr ? kept_octets(lookup) : octet_runs{};
    walk_stretches(
        include, omit, step, e,
        [&](ipv4_addr start, ipv4_addr last) {
            std::uint64_t v = start;
            if (e == nullptr) {
                if (step == 1) {
                    summary_add(sink, start, last);
                    return std::uint64_t{last} + 1;
                }
                const std::uint64_t n = (std::uint64_t{last} - v) / step + 1;
                add_progression(sink, start, n, step);
                return v + n * step;
            }
            // Step 1 under -e: the leading octets once per /24, then the runs
            // of last octets -e leaves in.
            while (v <= last) {
                auto current = static_cast<ipv4_addr>(v);
                if (exclusion_skip_fast(current, lookup, 3)) {
                    v = std::uint64_t{current} + 1;
                    continue;
                }
                const std::uint64_t top = std::uint64_t{last} < (v | 0xffu) ? last : (v | 0xffu);
                const std::uint64_t base = v & ~std::uint64_t{0xff};
                for (unsigned k = 0; k < kept.n; ++k) {
                    const std::uint64_t a = base + kept.from[k], b = base + kept.to[k];
                    if (b < v || a > top) continue;
                    summary_add(sink, static_cast<ipv4_addr>(a < v ? v : a),
                                static_cast<ipv4_addr>(b > top ? top : b));
                }
                v = top + 1;
            }
            return v;
        },
        from, to);
}

}  // namespace vozad
