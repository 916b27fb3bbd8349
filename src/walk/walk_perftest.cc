// Micro benchmarks of the walk: the fast renderer against the plain one, per
// format, into /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <cstdint>
#include <cstdlib>

#include "walk/walk.h"

namespace vozad {
namespace {

out_buffer& null_out() {
    static out_buffer out;
    const int fd = open("/dev/null", O_WRONLY);
    if (fd < 0) std::abort();
    out_open(out, fd);
    return out;
}

void fast_walk(const walk_options& options, ipv4_addr start, ipv4_addr end, out_buffer& out) {
    static walk_state state;
    walk_prepare(state, options);
    walk_range(state, start, end, out);
}

template <void (*walk)(const walk_options&, ipv4_addr, ipv4_addr, out_buffer&)>
void bm_walk(benchmark::State& state) {
    static exclude_table table;
    walk_options s;
    s.format = static_cast<addr_format>(state.range(0));
    s.step = static_cast<std::uint32_t>(state.range(1));
    if (state.range(2)) {
        parse_exclusion("...5,77,200", table);
        s.exclude = &table;
    }
    out_buffer& out = null_out();
    const ipv4_addr start = 0x0a000000u;
    const ipv4_addr end = 0x0a0fffffu;  // a /12: a million addresses
    for (auto _ : state) {
        walk(s, start, end, out);
        out_flush(out);
    }
    const auto visits = (end - start) / s.step + 1;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(visits));
}

void formats(benchmark::internal::Benchmark* b) {
    b->ArgNames({"format", "step", "exclude"});
    for (int format : {FMT_HEX, FMT_DEC, FMT_DOT}) b->Args({format, 1, 0});
    b->Args({FMT_DOT, 3, 0});
    b->Args({FMT_DOT, 1, 1});
    b->Args({FMT_DEC, 1, 1});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(bm_walk<fast_walk>)->Name("fast")->Apply(formats);
BENCHMARK(bm_walk<walk_range_plain>)->Name("plain")->Apply(formats);

}  // namespace
}  // namespace vozad

BENCHMARK_MAIN();
