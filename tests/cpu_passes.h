#pragma once

#include <gtest/gtest.h>

#include <span>

#include "capture.h"

namespace vozad_test {

// A list of named passes, a generic one first, has the pass named flag
// after it exactly where the CPU lists flag (x86-64 only).
template <typename Pass>
void expect_pass_where_cpu_lists(std::span<const Pass> passes, const char* flag) {
#if defined(__x86_64__)
    bool asked = false;
    const bool has = cpu_lists(flag, asked);
    if (!asked) GTEST_SKIP() << "no /proc/cpuinfo to ask";
    ASSERT_EQ(passes.size(), has ? 2u : 1u);
    EXPECT_STREQ(passes.back().name, has ? flag : "generic");
#else
    static_cast<void>(flag);
    EXPECT_EQ(passes.size(), 1u);
#endif
}

}  // namespace vozad_test
