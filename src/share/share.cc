#include "share/share.h"

#include <bit>
#include <cstring>

#include "order/permutation.h"
#include "order/position_list.h"
#include "order/wide_permutation.h"
#include "set/stretches.h"
#include "summary/summary.h"
#include "walk/set_walk.h"

namespace vozad {

namespace {

position_list positions;    // the list's, for the share being written
position_list6 positions6;  // its IPv6 part's
// An IPv6 list alone that lies within 2^32 addresses of its first: its
// runs as offsets from that address, and their positions.
run_set offset_include, offset_omit;
position_list offsets;

constexpr std::size_t BATCH = 64;                        // addresses a reservation holds
constexpr std::size_t LOOKUPS = 1024;                    // positions looked up side by side
constexpr std::size_t ADDRESS_TEXT = ADDR_TEXT_MAX + 1;  // the longest name and its delimiter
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
        const unsigned n = put_octet(digits, v);
        std::memcpy(t.dot[v].text, digits, 4);
        std::memcpy(t.last[v].text, digits, 4);
        t.dot[v].text[n] = '.';
        t.last[v].text[n] = delimiter;
        t.dot[v].len = t.last[v].len = n + 1;
    }
    return t;
}

// "a.b." for the /16s of a list that touches few of them: where the octets
// take four copies an address, these take three.
struct pair_text {
    char text[8];
    std::uint32_t len;
    std::uint32_t unused;
};
constexpr std::uint32_t PAIRS = 1024;  // 16 KiB, half the first-level cache
pair_text pairs[PAIRS];                // the share's, when it is paired

// Writes one address and the delimiter at p; returns the end.
struct address_writer {
    text_style style;
    char delimiter;
    bool dotted;
    dotted_octets octets;
    bool paired = false;             // dotted, and every address in pairs
    dotted_write_fn many = nullptr;  // dotted, where the CPU has a vector writer for a batch
    std::uint32_t pairs_from = 0;    // the /16 of pairs[0]

    char* put(char* p, ipv4_addr v) const { return paired ? put_paired(p, v) : put_octets(p, v); }

    char* put_paired(char* p, ipv4_addr v) const {
        const pair_text& a = pairs[(v >> 16) - pairs_from];
        std::uint64_t ab;
        std::memcpy(&ab, a.text, 8);  // read before the stores, which might be taken to change it
        const std::uint32_t a_len = a.len;
        const octet_text& c = octets.dot[(v >> 8) & 0xff];
        const octet_text& d = octets.last[v & 0xff];
        std::memcpy(p, &ab, 8);
        return put_two(p + a_len, c, d);
    }

    // Two octets' texts as one word, eight bytes at most, in one store where
    // they would take two; returns the end. An octet's text is zero past its
    // length, so the two may be or-ed.
    static char* put_two(char* p, const octet_text& x, const octet_text& y) {
        std::uint32_t xt, yt;
        std::memcpy(&xt, x.text, 4);
        std::memcpy(&yt, y.text, 4);
        const std::uint32_t x_len = x.len, y_len = y.len;
        const std::uint64_t xy = std::endian::native == std::endian::little
                                     ? std::uint64_t{xt} | std::uint64_t{yt} << (8 * x_len)
                                     : std::uint64_t{xt} << 32 | std::uint64_t{yt}
                                                                     << (32 - 8 * x_len);
        std::memcpy(p, &xy, 8);
        return p + x_len + y_len;
    }

    char* put_octets(char* p, ipv4_addr v) const {
        if (dotted) {
            // Each octet's place from the lengths alone: from one address to
            // the next, only the end depends on the last.
            const octet_text& a = octets.dot[v >> 24];
            const octet_text& b = octets.dot[(v >> 16) & 0xff];
            const octet_text& c = octets.dot[(v >> 8) & 0xff];
            const octet_text& d = octets.last[v & 0xff];
            return put_two(put_two(p, a, b), c, d);
        }
        p += render_address(p, v, style);
        *p++ = delimiter;
        return p;
    }
};

// The writer for the addresses of include, which may touch few /16s.
address_writer writer_for(const walk_options& options, const run_set& include) {
    address_writer w;
    w.style = style_of(options);
    w.delimiter = options.delimiter;
    w.dotted = options.format != FMT_HEX && options.format != FMT_DEC && !options.reverse;
    w.octets = build_octets(options.delimiter);
    if (w.dotted && dotted_writes().size() > 1) w.many = dotted_writes().back().write;
    if (!w.dotted || include.merged == 0) return w;
    const std::uint32_t from = include.runs[0].first >> 16;
    const std::uint32_t to = include.runs[include.merged - 1].last >> 16;
    if (to - from >= PAIRS) return w;
    for (std::uint32_t k = 0; k <= to - from; ++k) {
        const octet_text& a = w.octets.dot[(from + k) >> 8];
        const octet_text& b = w.octets.dot[(from + k) & 0xff];
        std::memcpy(pairs[k].text, a.text, 4);
        std::memcpy(pairs[k].text + a.len, b.text, 4);
        pairs[k].len = a.len + b.len;
    }
    w.pairs_from = from;
    w.paired = true;
    return w;
}

void write_count(std::uint64_t m, const walk_options& options, out_buffer& out) {
    summary_writer w = summary_start(SUMMARY_COUNT, options, out);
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
        summary_writer w = summary_start(static_cast<summary_mode>(summary), options, out);
        for (std::uint64_t j = 0; j < m; ++j) {
            const ipv4_addr v = address_at(list, first + j * stride);
            summary_add(w, v, v);
        }
        summary_finish(w);
        return;
    }
    const address_writer put = writer_for(options, include);
    const permutation order = make_permutation(n, request.seed);
    const bool one_run = list.count == 1 && !list.masked;
    const std::uint64_t base = list.first;
    // Positions a lookup batch at a time, written a reservation at a time.
    // In 32 bits, as every position below n <= 2^32 is.
    std::uint32_t at[LOOKUPS];
    ipv4_addr found[LOOKUPS];
    // A block or one range at step 1: the shuffle adds the first address
    // itself, and its positions are the addresses.
    const auto from = static_cast<std::uint32_t>(base);
    const auto step = static_cast<std::uint32_t>(list.step);
    const bool added = one_run && step == 1 && request.shuffle;
    const ipv4_addr* addresses = added ? at : found;
    for (std::uint64_t j = 0; j < m; j += LOOKUPS) {
        const std::size_t c = m - j < LOOKUPS ? static_cast<std::size_t>(m - j) : LOOKUPS;
        if (request.shuffle) {
            permute_batch(order, first + j * stride, stride, c, at, added ? from : 0);
        } else {
            for (std::size_t t = 0; t < c; ++t)
                at[t] = static_cast<std::uint32_t>(first + (j + t) * stride);
        }
        if (!added) addresses_at(list, at, c, found);
        for (std::size_t done = 0; done < c; done += BATCH) {
            const std::size_t e = c - done < BATCH ? c : done + BATCH;
            char* p = out_reserve(out);
            // The choice made once a batch, not once an address.
            if (put.many != nullptr)
                p = put.many(p, addresses + done, e - done, put.delimiter);
            else if (put.paired)
                for (std::size_t t = done; t < e; ++t) p = put.put_paired(p, addresses[t]);
            else
                for (std::size_t t = done; t < e; ++t) p = put.put_octets(p, addresses[t]);
            out_commit(out, p);
        }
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
    summary_writer w = summary_start(
        summary >= 0 ? static_cast<summary_mode>(summary) : SUMMARY_COUNT, options, out);
    const address_writer put = writer_for(options, include);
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

namespace {

// Calls visit(v) for the IPv6 list's positions first, first + stride, ...,
// m of them, in order.
template <typename Visit>
void visit_positions6(const run_set6& include, const run_set6& omit, std::uint32_t step, u128 first,
                      std::uint64_t stride, u128 m, Visit&& visit) {
    u128 position;  // of the stretch's first address
    u128 want = first;
    walk_stretches(include, omit, step, nullptr, [&](ipv6_addr v, ipv6_addr last) -> next6 {
        const u128 after = divide(last - v, step).quotient;  // positions after v's
        while (m != u128{} && want >= position && want - position <= after) {
            visit(v + multiply_add(want - position, step, 0).value);
            m = m - 1;
            if (U128_MAX - want < u128_of(stride)) m = {};
            want = want + stride;
        }
        if (m == u128{}) return {{}, false, true};
        position = position + after + 1;
        return step_after(v + multiply_add(after, step, 0).value, step);
    });
}

// The IPv6 list's address at position q, which it has.
ipv6_addr address_at6(const run_set6& include, const run_set6& omit, std::uint32_t step, u128 q) {
    ipv6_addr found{};
    visit_positions6(include, omit, step, q, 1, u128_of(1), [&](ipv6_addr v) { found = v; });
    return found;
}

u128 min_of(u128 a, u128 b) {
    return a < b ? a : b;
}

// a / d and a * d for a stride d, 1 to 2^32.
u128 quotient_of(u128 a, std::uint64_t d) {
    return d > 0xffffffffu ? a >> 32 : divide(a, static_cast<std::uint32_t>(d)).quotient;
}
u128_product product_of(u128 a, std::uint64_t d) {
    if (d > 0xffffffffu) return {a << 32, (a >> 96).lo};
    return multiply_add(a, static_cast<std::uint32_t>(d), 0);
}

// The /112s that the runs touch, counted up to 2^20.
std::uint64_t tops_of(const run_set6& runs) {
    std::uint64_t tops = 0;
    for (std::size_t i = 0; i < runs.merged && tops < (1u << 20); ++i) {
        const u128 span = (runs.runs[i].last >> 16) - (runs.runs[i].first >> 16);
        tops += span >= u128_of(1u << 20) ? 1u << 20 : span.lo + 1;
    }
    return tops;
}

// The runs of set inside [base, base + span] as offsets from base, into
// out. False when memory ran out.
bool offsets_of(const run_set6& set, ipv6_addr base, std::uint32_t span, run_set& out) {
    run_set_free(out);
    const ipv6_addr top = base + span;
    for (std::size_t i = 0; i < set.merged; ++i) {
        const addr_run6& r = set.runs[i];
        if (r.last < base || r.first > top) continue;
        const ipv6_addr first = r.first < base ? base : r.first;
        const ipv6_addr last = r.last > top ? top : r.last;
        if (!run_set_add(out, static_cast<ipv4_addr>((first - base).lo),
                         static_cast<ipv4_addr>((last - base).lo)))
            return false;
    }
    return run_set_merge(out);
}

// Whether the IPv6 list of include less omit at step can be looked up as
// offsets from its first address by IPv4's positions (into offsets): it
// spans less than 2^32 addresses, the low half carries nowhere in it, and
// the offsets' positions are known. Where not (or memory ran out), it is
// looked up as IPv6.
bool offset_positions(const run_set6& include, const run_set6& omit, std::uint32_t step) {
    const ipv6_addr base = include.runs[0].first;
    const u128 span = include.runs[include.merged - 1].last - base;
    if (span.hi != 0 || span.lo >> 32 != 0 || base.lo + span.lo < base.lo) return false;
    const auto width = static_cast<std::uint32_t>(span.lo);
    return offsets_of(include, base, width, offset_include) &&
           offsets_of(omit, base, width, offset_omit) &&
           positions_known(step, nullptr, offset_omit) &&
           build_position_list(offsets, offset_include, offset_omit, step, nullptr);
}

// The shuffled share of a list with an IPv6 part: m positions of the
// order, the j-th at order index first + j * stride, each the IPv4 part's
// position p where p < n4, else the IPv6 part's p - n4. Lists of at most
// 2^32 positions take the narrow network, larger ones the wide one.
bool write_shuffled(const share_request& request, address_count n, std::uint64_t n4,
                    address_count first, u128 m, const walk_state& state, const target_set& include,
                    const target_set& omit, out_buffer& out) {
    const walk_options& options = state.options;
    const bool narrow = n.over == 0 && n.low <= u128_of(std::uint64_t{1} << 32);
    // An IPv6 list alone of more than a block or range: as offsets where it
    // can be, and then without IPv6 positions.
    const bool offset = narrow && n4 == 0 && (include.v6.merged > 1 || omit.v6.merged > 0) &&
                        offset_positions(include.v6, omit.v6, options.step);
    const bool built =
        build_position_list(positions, include.v4, omit.v4, options.step, options.exclude) &&
        (offset || build_position_list(positions6, include.v6, omit.v6, options.step));
    if (built) {
        const std::uint64_t stride = request.shard_n;
        const permutation order = make_permutation(narrow ? n.low.lo : 1, request.seed);
        const wide_permutation wide_order =
            make_wide_permutation(narrow ? address_count{u128_of(1), 0} : n, request.seed);
        const address_writer put = writer_for(options, include.v4);
        scattered_start6(options, m.hi != 0 ? UINT64_MAX : m.lo, tops_of(include.v6));
        // An IPv6 block or range alone: the address is arithmetic.
        const bool one_run6 = n4 == 0 && !offset && positions6.count == 1;
        const ipv6_addr base6 = offset ? include.v6.runs[0].first : positions6.first;
        const std::uint32_t step = options.step;
        // At step 1 with no carry out of the low half at the last position
        // (the common block): a position added to the low half alone, which
        // vector code does a few at a time.
        const bool low_only =
            one_run6 && narrow && step == 1 && base6.lo + (n.low.lo - 1) >= base6.lo;
        address_count next = first;  // the wide order's next index
        std::uint32_t at[LOOKUPS];   // the narrow order's, below n <= 2^32
        ipv4_addr found_offsets[LOOKUPS];
        address_count wide_at[BATCH];
        // Each family's positions and addresses, a lookup batch's.
        std::uint32_t four[LOOKUPS], six_at[LOOKUPS];
        u128 six[BATCH];
        ipv4_addr found4[LOOKUPS];
        ipv6_addr found6[LOOKUPS];
        bool is_six[LOOKUPS];
        std::size_t sixes_before[LOOKUPS / BATCH + 1];  // IPv6 positions before each reservation's
        // A reservation's IPv6 texts, with room to copy past the last, and
        // where each ends.
        char text6[(BATCH + 1) * ADDRESS_TEXT];
        std::uint16_t ends6[BATCH];
        for (u128 done; done < m;) {
            if (narrow && n4 == 0) {
                // Positions a lookup batch at a time, written a reservation
                // at a time.
                const std::size_t many =
                    m - done < u128_of(LOOKUPS) ? static_cast<std::size_t>((m - done).lo) : LOOKUPS;
                permute_batch(order, first.low.lo + done.lo * stride, stride, many, at);
                if (offset) addresses_at(offsets, at, many, found_offsets);
                for (std::size_t from = 0; from < many; from += BATCH) {
                    const std::size_t c = many - from < BATCH ? many - from : BATCH;
                    const std::uint32_t* q = at + from;
                    if (offset) {
                        out_commit(
                            out, scattered_put6(out_reserve(out), base6, found_offsets + from, c));
                        continue;
                    }
                    if (low_only) {
                        out_commit(out, scattered_put6(out_reserve(out), base6, q, c));
                        continue;
                    }
                    addresses_at(positions6, q, c, found6);
                    out_commit(out, scattered_put6(out_reserve(out), found6, c));
                }
                done = done + many;
                continue;
            }
            if (narrow) {
                // Both families, below 2^32 positions: each part looked up
                // in 32 bits a lookup batch at a time, then written in the
                // order's turn, a reservation at a time.
                const std::size_t many =
                    m - done < u128_of(LOOKUPS) ? static_cast<std::size_t>((m - done).lo) : LOOKUPS;
                permute_batch(order, first.low.lo + done.lo * stride, stride, many, at);
                std::size_t c4 = 0, c6 = 0;
                for (std::size_t t = 0; t < many; ++t) {
                    if (t % BATCH == 0) sixes_before[t / BATCH] = c6;
                    const std::uint32_t q = at[t];
                    is_six[t] = q >= n4;
                    four[c4] = q;
                    six_at[c6] = static_cast<std::uint32_t>(q - n4);
                    c4 += !is_six[t];
                    c6 += is_six[t];
                }
                sixes_before[(many + BATCH - 1) / BATCH] = c6;
                addresses_at(positions, four, c4, found4);
                addresses_at(positions6, six_at, c6, found6);
                for (std::size_t from = 0, i4 = 0; from < many; from += BATCH) {
                    const std::size_t c = many - from < BATCH ? many - from : BATCH;
                    const std::size_t b = from / BATCH;
                    // The reservation's IPv6 texts at once, then each
                    // copied out in its turn, a longest text's bytes.
                    scattered_put6(text6, found6 + sixes_before[b],
                                   sixes_before[b + 1] - sixes_before[b], ends6);
                    char* p = out_reserve(out);
                    for (std::size_t t = from, k = 0, begin = 0; t < from + c; ++t) {
                        if (is_six[t]) {
                            std::memcpy(p, text6 + begin, ADDRESS_TEXT);
                            p += ends6[k] - begin;
                            begin = ends6[k++];
                        } else {
                            p = put.put(p, found4[i4++]);
                        }
                    }
                    out_commit(out, p);
                }
                done = done + many;
                continue;
            }
            const std::size_t c =
                m - done < u128_of(BATCH) ? static_cast<std::size_t>((m - done).lo) : BATCH;
            // More than 2^32 positions: the wide order's, a reservation at a time.
            char* p = out_reserve(out);
            permute_batch(wide_order, next, stride, c, wide_at);
            next = position_plus(next, product_of(u128_of(c), stride).value);
            std::size_t c4 = 0, c6 = 0;
            for (std::size_t t = 0; t < c; ++t) {
                const address_count& q = wide_at[t];
                is_six[t] = q.over != 0 || q.low >= u128_of(n4);
                if (is_six[t])
                    six[c6++] = q.low - n4;  // below 2^128 whatever the borrow
                else
                    four[c4++] = static_cast<std::uint32_t>(q.low.lo);  // below n4 <= 2^32
            }
            addresses_at(positions, four, c4, found4);
            addresses_at(positions6, six, c6, found6);
            for (std::size_t t = 0, i4 = 0, i6 = 0; t < c; ++t)
                p = is_six[t] ? scattered_put6(p, &found6[i6++], 1) : put.put(p, found4[i4++]);
            out_commit(out, p);
            done = done + c;
        }
    }
    free_position_list(positions);
    free_position_list(positions6);
    free_position_list(offsets);
    run_set_free(offset_include);
    run_set_free(offset_omit);
    return built;
}

}  // namespace

bool write_share(const share_request& request, u128 skip, u128 limit, bool limited, int summary,
                 walk_state& state, const target_set& include, const target_set& omit,
                 out_buffer& out) {
    const walk_options& options = state.options;
    const std::uint64_t k = request.shard_k - 1, stride = request.shard_n;
    // The IPv4 part: n4 positions, of which in_shard4 in the shard, taken4 taken.
    summary_writer sizes = summary_start(SUMMARY_COUNT, options, out);
    summary_feed(sizes, options, include.v4, omit.v4);
    summary_feed(sizes, options.step, include.v6, omit.v6);
    const std::uint64_t n4 = sizes.count;
    const address_count n6 = sizes.count6;  // at least 1
    const std::uint64_t in_shard4 = n4 > k ? (n4 - k - 1) / stride + 1 : 0;
    const u128 left4 = u128_of(in_shard4) > skip ? u128_of(in_shard4) - skip : u128{};
    const std::uint64_t taken4 = (limited ? min_of(left4, limit) : left4).lo;
    // The IPv6 part: its positions q = p - n4 with p = k (mod stride).
    const std::uint64_t q0 = (k + stride - n4 % stride) % stride;
    const u128 skip6 = skip > u128_of(in_shard4) ? skip - u128_of(in_shard4) : u128{};
    const u128 limit6 = limit - u128_of(taken4);
    const u128_product skipped = product_of(skip6, stride);
    const u128 last_position = n6.over != 0 ? U128_MAX : n6.low - 1;
    const u128 start6 = skipped.value + q0;
    // The IPv6 part's positions in the share: up to 2^128, all of ::/0.
    address_count m6;
    if (skipped.carry == 0 && start6 >= skipped.value && start6 <= last_position) {
        const u128 span = quotient_of(last_position - start6, stride);  // positions after start6's
        count_run(m6, u128{}, span);
        if (limited && position_below({limit6, 0}, m6)) m6 = {limit6, 0};
    }
    if (summary == SUMMARY_COUNT) {
        address_count total = m6;
        count_add(total, u128_of(taken4));
        char* p = out_reserve(out);
        p += put_count(p, total);
        *p++ = options.delimiter;
        out_commit(out, p);
        return true;
    }
    if (request.shuffle) {
        // Past 2^128 - 1 addresses (::/0 and more) the share stops at 2^128
        // - 1, which no run of it reaches.
        const u128 m = m6.over != 0 || U128_MAX - m6.low < u128_of(taken4)
                           ? U128_MAX
                           : m6.low + u128_of(taken4);
        if (m == u128{}) return true;
        // The first index: k + skip * stride, below n since the share has one.
        const u128_product skipped_all = product_of(skip, stride);
        const address_count first =
            position_plus({skipped_all.value, skipped_all.carry}, u128_of(k));
        address_count n = n6;
        count_add(n, u128_of(n4));
        return write_shuffled(request, n, n4, first, m, state, include, omit, out);
    }
    if (taken4 > 0) {
        share_request four = request;
        four.skip = skip.hi != 0 ? UINT64_MAX : skip.lo;
        four.limit = taken4;
        if (!write_share(four, summary, state, include.v4, omit.v4, out)) return false;
    }
    if (m6.low == u128{} && m6.over == 0) return true;
    if (stride == 1) {
        // Consecutive positions: the walk itself, cut to the share's ends
        // (m6 - 1 in 128 bits, since m6 is 2^128 only from position 0).
        const ipv6_addr from = address_at6(include.v6, omit.v6, options.step, start6);
        const ipv6_addr to = address_at6(include.v6, omit.v6, options.step, start6 + (m6.low - 1));
        if (summary >= 0) {
            summary_writer w = summary_start(static_cast<summary_mode>(summary), options, out);
            summary_feed(w, options.step, include.v6, omit.v6, from, to);
            summary_finish(w);
        } else {
            walk_set6(options, include.v6, omit.v6, out, from, to);
        }
        return true;
    }
    summary_writer w = summary_start(
        summary >= 0 ? static_cast<summary_mode>(summary) : SUMMARY_COUNT, options, out);
    const text_style style = style_of(options);
    visit_positions6(include.v6, omit.v6, options.step, start6, stride, m6.low, [&](ipv6_addr v) {
        if (summary >= 0) {
            summary_add(w, v, v);
            return;
        }
        char* p = out_reserve(out);
        p += render_address(p, v, style);
        *p++ = options.delimiter;
        out_commit(out, p);
    });
    if (summary >= 0) summary_finish(w);
    return true;
}

}  // namespace vozad
