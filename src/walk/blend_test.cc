#include "walk/blend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "capture.h"

namespace vozad {
namespace {

// Each pass, at every output alignment within 64 bytes and every length to
// 300, is a plain copy with the two digits put in; it writes nothing past
// its slop and reads nothing past the image's (which ends at an unmapped
// page).
TEST(BlendPasses, EachIsAPlainCopyWithTheDigitsPutIn) {
    const std::size_t max_len = 300;
    const vozad_test::fenced_area area = vozad_test::map_fenced(max_len + BLEND_SLOP);
    char* const fence = area.fence;

    const sentinels s = choose_sentinels('\n');
    std::mt19937 rng(19);
    const char canary = '\x5a';
    for (const blend_choice& pass : blend_passes()) {
        for (std::size_t len = 0; len <= max_len; ++len) {
            // The image's readable bytes end exactly at the fence.
            char* image = fence - len - BLEND_SLOP;
            std::string expected(len, '\0');
            for (std::size_t i = 0; i < len + BLEND_SLOP; ++i) {
                const unsigned r = rng() % 8;
                image[i] = r == 0 ? s.tens : r == 1 ? s.units : static_cast<char>('0' + r);
                if (i < len) expected[i] = r == 0 ? '7' : r == 1 ? '3' : image[i];
            }
            for (std::size_t align = 0; align < 64; ++align) {
                alignas(64) char out[64 + max_len + 2 * BLEND_SLOP];
                std::memset(out, canary, sizeof out);
                pass.pass(out + align, image, len, s, '7', '3');
                ASSERT_EQ(std::string(out + align, len), expected)
                    << "pass " << pass.name << " length " << len << " alignment " << align;
                for (std::size_t i = 0; i < align; ++i)
                    ASSERT_EQ(out[i], canary) << "before, pass " << pass.name;
                for (std::size_t i = align + len + BLEND_SLOP; i < sizeof out; ++i)
                    ASSERT_EQ(out[i], canary) << "past the slop, pass " << pass.name;
            }
        }
    }
    vozad_test::unmap_fenced(area);
}

TEST(BlendPasses, TheWiderPassesExactlyWhereTheCpuHasThem) {
    const auto passes = blend_passes();
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.front().width, 16u);
    EXPECT_EQ(blend_pass(), passes.back().pass) << "a walk takes the widest";
#if defined(__x86_64__)
    bool asked = false;
    const bool avx2 = vozad_test::cpu_lists("avx2", asked);
    if (!asked) GTEST_SKIP() << "no /proc/cpuinfo to ask";
    const bool avx512 =
        avx2 && vozad_test::cpu_lists("avx512f", asked) && vozad_test::cpu_lists("avx512bw", asked);
    EXPECT_EQ(passes.size(), avx512 ? 3u : avx2 ? 2u : 1u);
    for (std::size_t i = 1; i < passes.size(); ++i) {
        EXPECT_EQ(passes[i].width, 2 * passes[i - 1].width);
    }
#else
    EXPECT_EQ(passes.size(), 1u);
#endif
}

// Sentinels are never a byte any rendering writes, nor the delimiter.
TEST(BlendPasses, SentinelsAreNeverRenderedBytes) {
    const std::string rendered = "0123456789abcdef.";
    for (int d = 0; d < 256; ++d) {
        const sentinels s = choose_sentinels(static_cast<char>(d));
        EXPECT_NE(s.tens, s.units);
        for (const char c : {s.tens, s.units}) {
            EXPECT_EQ(rendered.find(c), std::string::npos) << d;
            EXPECT_NE(c, static_cast<char>(d));
        }
    }
}

}  // namespace
}  // namespace vozad
