#include "share/share.h"

#include <cstring>

#include "order/permutation.h"
#include "order/position_list.h"
#include "set/stretches.h"
#include "summary/summary.h"
#include "walk/set_walk.h"

namespace vozad {

namespace {

constexpr std::size_t BATCH = 64;         // positions permuted side by side
constexpr std::size_t ADDRESS_TEXT = 16;  // the longest address and its delimiter
static_assert(BATCH * ADDRESS_TEXT <= OUT_RESERVE_MAX, "a batch fits in one reservation");
// Shares this long render dotted text from half tables; shorter ones would
// spend longer building them than writing.
constexpr std::uint64_t TABLE_FROM = 65536;

// Dotted text by 16-bit halves: "a.b." and "c.d" with the delimiter.
struct half_text {
    char text[8];
    unsigned char len;
};
struct dotted_halves {
    half_text high[65536];
    half_text low[65536];
};
dotted_halves halves;  // built when a long share needs it
position_list positions;

void build_halves(char delimiter) {
    for (std::uint32_t h = 0; h < 65536; ++h) {
        char t[ADDRESS_TEXT];
        unsigned n = render_address(t, h << 16, FMT_DOT);  // "a.b.0.0"
        n -= 3;                                            // "a.b."
        std::memcpy(halves.high[h].text, t, 8);
        halves.high[h].len = static_cast<unsigned char>(n);
        n = render_address(t, h, FMT_DOT);  // "0.0.c.d"
        std::memcpy(halves.low[h].text, t + 4, n - 4);
        halves.low[h].text[n - 4] = delimiter;
        halves.low[h].len = static_cast<unsigned char>(n - 3);
    }
}

// Writes one address and the delimiter at p; returns the end.
struct address_writer {
    addr_format format;
    char delimiter;
    bool tables;

    char* put(char* p, ipv4_addr v) const {
        if (tables) {
            const half_text& hi = halves.high[v >> 16];
            const half_text& lo = halves.low[v & 0xffff];
            std::memcpy(p, hi.text, 8);
            std::memcpy(p + hi.len, lo.text, 8);
            return p + hi.len + lo.len;
        }
        p += render_address(p, v, format);
        *p++ = delimiter;
        return p;
    }
};

address_writer writer_for(const walk_options& options, std::uint64_t how_many) {
    const bool dotted = options.format != FMT_HEX && options.format != FMT_DEC;
    const bool tables = dotted && how_many >= TABLE_FROM;
    if (tables) build_halves(options.delimiter);
    return {options.format, options.delimiter, tables};
}

void write_count(std::uint64_t m, const walk_options& options, out_buffer& out) {
    summary_writer w = summary_start(SUMMARY_COUNT, options.format, options.delimiter, out);
    w.count = m;
    summary_finish(w);
}

// The share where the list's positions are known: m addresses, the j-th at
// order position shard_k - 1 + (skip + j) * shard_n.
void write_known(const share_spec& spec, int summary, walk_state& state, const run_set& include,
                 const run_set& exclude, const position_list& list, out_buffer& out) {
    const walk_options& options = state.options;
    const std::uint64_t n = list.n, k = spec.shard_k - 1, stride = spec.shard_n;
    const std::uint64_t in_shard = n > k ? (n - k - 1) / stride + 1 : 0;
    const std::uint64_t left = in_shard > spec.skip ? in_shard - spec.skip : 0;
    const std::uint64_t m = left < spec.limit ? left : spec.limit;
    if (summary == SUMMARY_COUNT) return write_count(m, options, out);
    if (m == 0) return;
    const std::uint64_t first = k + spec.skip * stride;
    if (!spec.shuffle && stride == 1) {
        // Consecutive positions: the walk itself, cut to the share's ends.
        const ipv4_addr from = address_at(list, first), to = address_at(list, first + m - 1);
        if (summary >= 0)
            write_summary(static_cast<summary_mode>(summary), options, include, exclude, out, from,
                          to);
        else
            walk_set(state, include, exclude, out, from, to);
        return;
    }
    if (summary >= 0) {  // ordered: ascending addresses
        summary_writer w = summary_start(static_cast<summary_mode>(summary), options.format,
                                         options.delimiter, out);
        for (std::uint64_t j = 0; j < m; ++j) {
            const ipv4_addr v = address_at(list, first + j * stride);
            summary_add(w, v, v);
        }
        summary_finish(w);
        return;
    }
    const address_writer put = writer_for(options, m);
    const permutation order = make_permutation(n, spec.seed);
    std::uint64_t at[BATCH];
    for (std::uint64_t j = 0; j < m; j += BATCH) {
        const std::size_t c = m - j < BATCH ? static_cast<std::size_t>(m - j) : BATCH;
        if (spec.shuffle) {
            permute_batch(order, first + j * stride, stride, c, at);
        } else {
            for (std::size_t t = 0; t < c; ++t) at[t] = first + (j + t) * stride;
        }
        char* p = out_reserve(out);
        for (std::size_t t = 0; t < c; ++t) p = put.put(p, address_at(list, at[t]));
        out_commit(out, p);
    }
}

// The share of a list whose positions are found only by walking it, in the
// walk's order.
void write_walked(const share_spec& spec, int summary, const walk_state& state,
                  const run_set& include, const run_set& exclude, out_buffer& out) {
    const walk_options& options = state.options;
    const exclude_lookup* lookup = options.exclude != nullptr ? &state.lookup : nullptr;
    const std::uint64_t k = spec.shard_k - 1, stride = spec.shard_n;
    std::uint64_t position = 0, taken = 0;
    summary_writer w =
        summary_start(summary >= 0 ? static_cast<summary_mode>(summary) : SUMMARY_COUNT,
                      options.format, options.delimiter, out);
    const address_writer put = writer_for(options, 0);
    if (spec.limit == 0) {
        if (summary >= 0) summary_finish(w);
        return;
    }
    visit_walk(include, exclude, options.step, lookup, [&](ipv4_addr v) {
        const std::uint64_t p = position++;
        if (p < k || (p - k) % stride != 0 || (p - k) / stride < spec.skip) return true;
        if (summary >= 0) {
            summary_add(w, v, v);
        } else {
            char* at = out_reserve(out);
            out_commit(out, put.put(at, v));
        }
        return ++taken < spec.limit;
    });
    if (summary >= 0) summary_finish(w);
}

}  // namespace

bool share_is_whole(const share_spec& spec) {
    return !spec.shuffle && spec.shard_n == 1 && spec.skip == 0 && spec.limit == UINT64_MAX;
}

bool write_share(const share_spec& spec, int summary, walk_state& state, const run_set& include,
                 const run_set& exclude, out_buffer& out) {
    const walk_options& options = state.options;
    if (!positions_known(options.step, options.exclude, exclude)) {
        write_walked(spec, summary, state, include, exclude, out);
        return true;
    }
    const bool built =
        build_position_list(positions, include, exclude, options.step, options.exclude);
    if (built) write_known(spec, summary, state, include, exclude, positions, out);
    free_position_list(positions);
    return built;
}

}  // namespace vozad
