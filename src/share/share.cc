#include "share/share.h"

#include <cstring>

#include "order/permutation.h"
#include "order/position_list.h"
#include "set/stretches.h"
#include "summary/summary.h"
#include "walk/set_walk.h"

namespace vozad {

namespace {

position_list positions;  // the list's, for the share being written

constexpr std::size_t BATCH = 64;         // positions permuted side by side
constexpr std::size_t ADDRESS_TEXT = 16;  // the longest address and its delimiter
static_assert(BATCH * ADDRESS_TEXT <= OUT_RESERVE_MAX, "a batch fits in one reservation");

// Dotted text by octets: "a." for the first three, "d" and the delimiter
// for the last; 2 KiB that stay in the first-level cache, whatever order
// the addresses come in.
struct octet_text {
    char text[4];
    std::uint32_t len;
};
struct dotted_octets {
    octet_text dot[256];   // "ddd."
    octet_text last[256];  // "ddd" and the delimiter
};

dotted_octets build_octets(char delimiter) {
    dotted_octets t;
    for (unsigned v = 0; v < 256; ++v) {
        char digits[ADDRESS_TEXT];
        const unsigned n = render_address(digits, v, FMT_DEC);
        std::memcpy(t.dot[v].text, digits, 4);
        std::memcpy(t.last[v].text, digits, 4);
        t.dot[v].text[n] = '.';
        t.last[v].text[n] = delimiter;
        t.dot[v].len = t.last[v].len = n + 1;
    }
    return t;
}

// Writes one address and the delimiter at p; returns the end.
struct address_writer {
    addr_format format;
    char delimiter;
    bool dotted;
    dotted_octets octets;

    char* put(char* p, ipv4_addr v) const {
        if (dotted) {
            // Each octet's place from the lengths alone: from one address to
            // the next, only the end depends on the last.
            const octet_text& a = octets.dot[v >> 24];
            const octet_text& b = octets.dot[(v >> 16) & 0xff];
            const octet_text& c = octets.dot[(v >> 8) & 0xff];
            const octet_text& d = octets.last[v & 0xff];
            const std::uint32_t at_b = a.len, at_c = at_b + b.len, at_d = at_c + c.len;
            std::memcpy(p, a.text, 4);
            std::memcpy(p + at_b, b.text, 4);
            std::memcpy(p + at_c, c.text, 4);
            std::memcpy(p + at_d, d.text, 4);
            return p + at_d + d.len;
        }
        p += render_address(p, v, format);
        *p++ = delimiter;
        return p;
    }
};

address_writer writer_for(const walk_options& options) {
    const bool dotted = options.format != FMT_HEX && options.format != FMT_DEC;
    return {options.format, options.delimiter, dotted, build_octets(options.delimiter)};
}

void write_count(std::uint64_t m, const walk_options& options, out_buffer& out) {
    summary_writer w = summary_start(SUMMARY_COUNT, options.format, options.delimiter, out);
    w.count = m;
    summary_finish(w);
}

// The share where the list's positions are known: m addresses, the j-th at
// order position shard_k - 1 + (skip + j) * shard_n.
void write_known(const share_request& request, int summary, walk_state& state,
                 const run_set& include, const run_set& omit, const position_list& list,
                 out_buffer& out) {
    const walk_options& options = state.options;
    const std::uint64_t n = list.n, k = request.shard_k - 1, stride = request.shard_n;
    const std::uint64_t in_shard = n > k ? (n - k - 1) / stride + 1 : 0;
    const std::uint64_t left = in_shard > request.skip ? in_shard - request.skip : 0;
    const std::uint64_t m = left < request.limit ? left : request.limit;
    if (summary == SUMMARY_COUNT) return write_count(m, options, out);
    if (m == 0) return;
    const std::uint64_t first = k + request.skip * stride;
    if (!request.shuffle && stride == 1) {
        // Consecutive positions: the walk itself, cut to the share's ends.
        const ipv4_addr from = address_at(list, first), to = address_at(list, first + m - 1);
        if (summary >= 0)
            write_summary(static_cast<summary_mode>(summary), options, include, omit, out, from,
                          to);
        else
            walk_set(state, include, omit, out, from, to);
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
    const address_writer put = writer_for(options);
    const permutation order = make_permutation(n, request.seed);
    const bool one_run = list.count == 1 && !list.masked;
    const std::uint64_t base = list.runs[0].first;
    std::uint64_t at[BATCH];
    for (std::uint64_t j = 0; j < m; j += BATCH) {
        const std::size_t c = m - j < BATCH ? static_cast<std::size_t>(m - j) : BATCH;
        if (request.shuffle) {
            permute_batch(order, first + j * stride, stride, c, at);
        } else {
            for (std::size_t t = 0; t < c; ++t) at[t] = first + (j + t) * stride;
        }
        char* p = out_reserve(out);
        if (one_run) {  // a block or one range: the address is arithmetic
            for (std::size_t t = 0; t < c; ++t)
                p = put.put(p, static_cast<ipv4_addr>(base + at[t] * list.step));
        } else {
            for (std::size_t t = 0; t < c; ++t) p = put.put(p, address_at(list, at[t]));
        }
        out_commit(out, p);
    }
}

// The share of a list whose positions are found only by walking it, in the
// walk's order.
void write_walked(const share_request& request, int summary, const walk_state& state,
                  const run_set& include, const run_set& omit, out_buffer& out) {
    const walk_options& options = state.options;
    const exclude_lookup* lookup = options.exclude != nullptr ? &state.lookup : nullptr;
    const std::uint64_t k = request.shard_k - 1, stride = request.shard_n;
    std::uint64_t position = 0, taken = 0;
    summary_writer w =
        summary_start(summary >= 0 ? static_cast<summary_mode>(summary) : SUMMARY_COUNT,
                      options.format, options.delimiter, out);
    const address_writer put = writer_for(options);
    if (request.limit == 0) {
        if (summary >= 0) summary_finish(w);
        return;
    }
    visit_walk(include, omit, options.step, lookup, [&](ipv4_addr v) {
        const std::uint64_t p = position++;
        if (p < k || (p - k) % stride != 0 || (p - k) / stride < request.skip) return true;
        if (summary >= 0) {
            summary_add(w, v, v);
        } else {
            char* at = out_reserve(out);
            out_commit(out, put.put(at, v));
        }
        return ++taken < request.limit;
    });
    if (summary >= 0) summary_finish(w);
}

}  // namespace

bool share_is_whole(const share_request& request) {
    return !request.shuffle && request.shard_n == 1 && request.skip == 0 &&
           request.limit == UINT64_MAX;
}

bool write_share(const share_request& request, int summary, walk_state& state,
                 const run_set& include, const run_set& omit, out_buffer& out) {
    const walk_options& options = state.options;
    if (!positions_known(options.step, options.exclude, omit)) {
        write_walked(request, summary, state, include, omit, out);
        return true;
    }
    const bool built = build_position_list(positions, include, omit, options.step, options.exclude);
    if (built) write_known(request, summary, state, include, omit, positions, out);
    free_position_list(positions);
    return built;
}

}  // namespace vozad
