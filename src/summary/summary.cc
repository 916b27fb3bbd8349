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

unsigned render_address(char* p, ipv4_addr v, addr_format format) {
    switch (format) {  // no default: a new rendering without its case does not compile
        case FMT_HEX:
            return put_hex(p, std::uint64_t{v});
        case FMT_DEC:
            return put_decimal(p, std::uint64_t{v});
        case FMT_DOT:
        case FMT_COUNT:
            break;
    }
    return put_dotted(p, v);
}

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

void summary_finish(summary_writer& w) {
    flush(w);
    if (w.mode == SUMMARY_COUNT) {
        char* p = out_reserve(*w.out);
        p += put_decimal(p, w.count);
        *p++ = w.delimiter;
        out_commit(*w.out, p);
    }
}

namespace {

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
        summary_finish(sink);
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
    summary_finish(sink);
}

}  // namespace vozad
