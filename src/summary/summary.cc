#include "summary/summary.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "exclude/exclusion.h"
#include "set/stretches.h"

namespace vozad {

namespace {

// The arithmetic of blocks, for either family.
constexpr unsigned width_of(ipv4_addr) {
    return 32;
}
constexpr unsigned width_of(ipv6_addr) {
    return 128;
}
unsigned trailing_zeros(ipv4_addr a) {
    return a == 0 ? 32 : static_cast<unsigned>(std::countr_zero(a));
}
unsigned trailing_zeros(ipv6_addr a) {
    return countr_zero(a);
}
unsigned significant_bits(ipv4_addr a) {
    return static_cast<unsigned>(std::bit_width(a));
}
unsigned significant_bits(ipv6_addr a) {
    return bit_width(a);
}
// The low n bits set, n up to the family's width.
ipv4_addr ones(ipv4_addr, unsigned n) {
    return static_cast<ipv4_addr>((std::uint64_t{1} << n) - 1);
}
ipv6_addr ones(ipv6_addr, unsigned n) {
    return low_bits(n);
}

template <typename Addr>
void write_item(summary_writer& w, Addr a, char between, Addr b, unsigned prefix) {
    char* p = out_reserve(*w.out);
    p += render_address(p, a, w.style);
    *p++ = between;
    if (between == '-')
        p += render_address(p, b, w.style);
    else
        p += put_octet(p, prefix);
    *p++ = w.delimiter;
    out_commit(*w.out, p);
}

// Writes [a, b] as the fewest aligned blocks.
template <typename Addr>
void write_blocks(summary_writer& w, Addr a, Addr b) {
    const unsigned width = width_of(a);
    for (;;) {
        const Addr span = b - a;  // the run's size less one
        // The largest block at a: as aligned as a, no longer than the run.
        unsigned bits = trailing_zeros(a);
        const unsigned fits = span == top_address(a) ? width : significant_bits(span + 1) - 1;
        if (bits > fits) bits = fits;
        write_item(w, a, '/', Addr{}, width - bits);
        if (bits == width || span == ones(a, bits)) return;
        a = a + ones(a, bits) + 1;
    }
}

template <typename Addr>
void flush(summary_writer& w, summary_run<Addr>& run) {
    if (!run.pending) return;
    run.pending = false;
    if (w.mode == SUMMARY_RANGES) write_item(w, run.first, '-', run.last, 0);
    if (w.mode == SUMMARY_CIDRS) write_blocks(w, run.first, run.last);
}

// Joins [a, b] to the run that waits, or writes that and waits with this.
template <typename Addr>
void join(summary_writer& w, summary_run<Addr>& run, Addr a, Addr b) {
    if (run.pending && run.last != top_address(a) && run.last + 1 == a) {
        run.last = b;
        return;
    }
    flush(w, run);
    run.pending = true;
    run.first = a;
    run.last = b;
}

// The per-family steps of a summary's walk: the steps from v to the last
// address at or below last (step >= 2), the address k steps or one step on
// from v (within its run), and what a run or progression adds to the count.
std::uint64_t steps_to(ipv4_addr v, ipv4_addr last, std::uint64_t step) {
    return (std::uint64_t{last} - v) / step;
}
u128 steps_to(ipv6_addr v, ipv6_addr last, std::uint64_t step) {
    return divide(last - v, static_cast<std::uint32_t>(step)).quotient;
}
ipv4_addr steps_on(ipv4_addr v, std::uint64_t k, std::uint64_t step) {
    return static_cast<ipv4_addr>(v + k * step);
}
ipv6_addr steps_on(ipv6_addr v, u128 k, std::uint64_t step) {
    return v + multiply_add(k, static_cast<std::uint32_t>(step), 0).value;  // within the run
}
ipv4_addr next_step(ipv4_addr v, std::uint64_t step) {
    return static_cast<ipv4_addr>(v + step);
}
ipv6_addr next_step(ipv6_addr v, std::uint64_t step) {
    return v + step;
}
void count_run(summary_writer& w, ipv4_addr a, ipv4_addr b) {
    w.count += std::uint64_t{b} - a + 1;
}
void count_run(summary_writer& w, ipv6_addr a, ipv6_addr b) {
    count_run(w.count6, a, b);
}
void count_more(summary_writer& w, std::uint64_t n) {
    w.count += n;
}
void count_more(summary_writer& w, u128 n) {
    count_add(w.count6, n);
}

}  // namespace

summary_writer summary_start(summary_mode mode, const walk_options& options, out_buffer& out) {
    summary_writer w;
    w.mode = mode;
    w.style = {options.format, options.expanded, false};
    w.delimiter = options.delimiter;
    w.out = &out;
    return w;
}

void summary_add(summary_writer& w, ipv4_addr a, ipv4_addr b) {
    count_run(w, a, b);
    if (w.mode != SUMMARY_COUNT) join(w, w.run4, a, b);
}

void summary_add(summary_writer& w, ipv6_addr a, ipv6_addr b) {
    count_run(w, a, b);
    if (w.mode == SUMMARY_COUNT) return;
    flush(w, w.run4);  // the IPv4 part ends
    join(w, w.run6, a, b);
}

void summary_finish(summary_writer& w) {
    flush(w, w.run4);
    flush(w, w.run6);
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
    summary_writer sink = summary_start(mode, options, out);
    summary_feed(sink, options, include, omit, from, to);
    summary_finish(sink);
}

namespace {

// Adds the IPv4 list under -e: address by address as the walk goes at a
// step above 1, else the leading octets once a /24, then the runs of last
// octets -e leaves in.
void feed_excluded(summary_writer& w, std::uint64_t step, const exclude_table& pattern,
                   const run_set& include, const run_set& omit, ipv4_addr from, ipv4_addr to) {
    // A local the calls below cannot be taken to change.
    exclude_lookup lookup;
    build_exclude_lookup(pattern, lookup);
    if (step > 1) {
        visit_walk(
            include, omit, step, &lookup,
            [&](ipv4_addr v) {
                summary_add(w, v, v);
                return true;
            },
            from, to);
        return;
    }
    const octet_runs kept = kept_octets(lookup);
    walk_stretches(
        include, omit, 1, &lookup,
        [&](ipv4_addr start, ipv4_addr last) {
            std::uint64_t v = start;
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
                    summary_add(w, static_cast<ipv4_addr>(a < v ? v : a),
                                static_cast<ipv4_addr>(b > top ? top : b));
                }
                v = top + 1;
            }
            return v;
        },
        from, to);
}

// Adds one family's list of these sets at step, from `from` to `to`: each
// stretch a run at step 1 (added whole, or counted alone), else a
// progression. IPv4's -e (its table, or null) goes by /24s at step 1 and by
// address above it.
template <typename Addr>
void feed(summary_writer& w, std::uint64_t step, const exclude_table* pattern,
          const basic_run_set<Addr>& include, const basic_run_set<Addr>& omit, Addr from, Addr to) {
    if constexpr (std::is_same_v<Addr, ipv4_addr>) {
        if (pattern != nullptr) return feed_excluded(w, step, *pattern, include, omit, from, to);
    }
    if (w.mode == SUMMARY_COUNT && step == 1 && omit.merged == 0 && from == Addr{} &&
        to == top_address(Addr{})) {
        // The whole list, nothing taken out: the set's size.
        if constexpr (std::is_same_v<Addr, ipv4_addr>) {
            w.count += run_set_size(include);
        } else {
            const address_count n = run_set_size(include);
            count_add(w.count6, n.low);
            w.count6.over += n.over;
        }
        return;
    }
    if (w.mode == SUMMARY_COUNT && step == 1) {
        // Counted by runs alone, no item to join or write. (Added here, not
        // through summary_add: across that call GCC stores each IPv6
        // address in halves and loads it back whole, which waits on the
        // stores.)
        walk_stretches(
            include, omit, 1, nullptr,
            [&](Addr v, Addr last) {
                count_run(w, v, last);
                return step_after(last, 1);
            },
            from, to);
        return;
    }
    walk_stretches(
        include, omit, step, nullptr,
        [&](Addr v, Addr last) -> next_address<Addr> {
            if (step == 1) {
                summary_add(w, v, last);
                return step_after(last, 1);
            }
            const auto n = steps_to(v, last, step);  // addresses after v
            const Addr end = steps_on(v, n, step);   // the last one
            if (w.mode == SUMMARY_COUNT) {
                count_more(w, n + 1);
            } else {
                for (Addr a = v;; a = next_step(a, step)) {
                    summary_add(w, a, a);
                    if (a == end) break;
                }
            }
            return step_after(end, step);
        },
        from, to);
}

}  // namespace

void summary_feed(summary_writer& w, std::uint32_t step, const run_set6& include,
                  const run_set6& omit, ipv6_addr from, ipv6_addr to) {
    feed(w, step, nullptr, include, omit, from, to);
}

void summary_feed(summary_writer& w, const walk_options& options, const run_set& include,
                  const run_set& omit, ipv4_addr from, ipv4_addr to) {
    feed(w, options.step, options.exclude, include, omit, from, to);
}

}  // namespace vozad
