// The target reader on any bytes: fed in pieces of a size the first byte
// picks, it reads exactly what it reads fed whole (the same runs, or the
// same failure at the same line and text), and every run it adds is sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "set/run_set.h"
#include "set/target.h"

namespace {

struct reading {
    bool ok;
    vozad::target_failure failure;
};

reading read(vozad::target_set& set, const char* bytes, std::size_t n, std::size_t piece) {
    static vozad::target_reader reader;
    vozad::target_reader_start(reader, set);
    bool ok = true;
    for (std::size_t at = 0; ok && at < n; at += piece)
        ok = vozad::target_reader_feed(reader, bytes + at, n - at < piece ? n - at : piece);
    if (ok) ok = vozad::target_reader_end(reader);
    vozad::target_reader_free(reader);
    if (ok && !vozad::run_set_merge(set)) std::abort();
    return {ok, reader.failure};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 16;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    static vozad::target_set whole_set, pieces_set;
    const vozad::run_set& whole = whole_set.v4;
    const vozad::run_set& pieces = pieces_set.v4;
    const reading a = read(whole_set, bytes, size - 1, size);
    const reading b = read(pieces_set, bytes, size - 1, piece);
    if (a.ok != b.ok) std::abort();
    if (a.ok) {
        if (whole.merged != pieces.merged) std::abort();
        const vozad::run_set6& whole6 = whole_set.v6;
        const vozad::run_set6& pieces6 = pieces_set.v6;
        if (whole6.merged != pieces6.merged) std::abort();
        for (std::size_t i = 0; i < whole6.merged; ++i) {
            if (!(whole6.runs[i] == pieces6.runs[i])) std::abort();
            if (whole6.runs[i].first > whole6.runs[i].last) std::abort();
            if (i > 0 && whole6.runs[i - 1].last >= whole6.runs[i].first - 1) std::abort();
        }
        for (std::size_t i = 0; i < whole.merged; ++i) {
            if (!(whole.runs[i] == pieces.runs[i])) std::abort();
            if (whole.runs[i].first > whole.runs[i].last) std::abort();
            if (i > 0 && std::uint64_t{whole.runs[i - 1].last} + 1 >= whole.runs[i].first)
                std::abort();
        }
    } else if (a.failure.status != b.failure.status || a.failure.line != b.failure.line ||
               a.failure.len != b.failure.len || a.failure.cut != b.failure.cut ||
               std::memcmp(a.failure.text, b.failure.text, a.failure.len) != 0) {
        std::abort();
    }
    vozad::run_set_free(whole_set);
    vozad::run_set_free(pieces_set);
    return 0;
}
