#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>

#include "capture.h"

namespace vozad_test {

// A list of named passes, a generic one first, has after it the passes
// named flags, in their order, exactly as far as the CPU lists each of them
// (x86-64 only).
template <typename Pass>
void expect_passes_where_cpu_lists(std::span<const Pass> passes,
                                   std::initializer_list<const char*> flags) {
#if defined(__x86_64__)
    std::size_t listed = 0;
    for (const char* flag : flags) {
        bool asked = false;
        const bool has = cpu_lists(flag, asked);
        if (!asked) GTEST_SKIP() << "no /proc/cpuinfo to ask";
        if (!has) break;
        ++listed;
    }
    ASSERT_EQ(passes.size(), 1 + listed);
    EXPECT_STREQ(passes.front().name, "generic");
    std::size_t i = 1;
    for (const char* flag : flags) {
        if (i == passes.size()) break;
        EXPECT_STREQ(passes[i++].name, flag);
    }
#else
    static_cast<void>(flags);
    EXPECT_EQ(passes.size(), 1u);
#endif
}

// The same for a single pass after the generic one.
template <typename Pass>
void expect_pass_where_cpu_lists(std::span<const Pass> passes, const char* flag) {
    expect_passes_where_cpu_lists(passes, {flag});
}

}  // namespace vozad_test
