#pragma once

#include <gtest/gtest.h>

// A test that is POSIX by nature (a kernel facility with no Windows match)
// stays listed on Windows and is skipped there with its reason. A test whose
// body cannot even be built there is replaced by WINDOWS_SKIPPED_TEST.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "POSIX by nature: " << (reason)
#define WINDOWS_SKIPPED_TEST(suite, name, reason) \
    TEST(suite, name) {                           \
        SKIP_ON_WINDOWS(reason);                  \
    }
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
