// The work of a share, without the process around it: the best of RUNS
// timings of writing the whole /4 shuffled and of its shard 1/64, into
// /dev/null. Start-up costs both sides the same and would hide the shard's
// own cost. Prints the two times in seconds.
#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "out/out_buffer.h"
#include "set/run_set.h"
#include "share/share.h"
#include "walk/walk.h"

namespace {

vozad::out_buffer out;
vozad::walk_state state;
vozad::run_set include, omit;

double best_time(const vozad::share_request& request, int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!vozad::write_share(request, -1, state, include, omit, out)) std::abort();
        vozad::out_flush(out);
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (t < best) best = t;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    const int fd = open("/dev/null", O_WRONLY);
    if (fd < 0) return 1;
    vozad::out_open(out, fd);
    if (!vozad::run_set_add(include, 0x00000000u, 0x0fffffffu) || !vozad::run_set_merge(include) ||
        !vozad::run_set_merge(omit))
        return 1;
    vozad::walk_options options;
    vozad::walk_prepare(state, options);
    vozad::share_request whole;
    whole.shuffle = true;
    whole.seed = 1;
    vozad::share_request shard = whole;
    shard.shard_n = 64;
    // Interleaved, so other load falls on both alike.
    double w = 1e9, s = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double a = best_time(whole, 1), b = best_time(shard, 1);
        w = a < w ? a : w;
        s = b < s ? b : s;
    }
    std::printf("%.6f %.6f\n", s, w);
    return 0;
}
