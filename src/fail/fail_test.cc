/*
 * Checks the exit status and the complete standard error text of four failure forms, each run in a
 * child process so that the test itself survives the exit.
 */
#include "fail/fail.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vozad {
namespace {

TEST(FailDeathTest, EveryFormEndsWithStatusOne) {
    fail_set_name("./vz");
    EXPECT_EXIT(fail("bad IP address"), testing::ExitedWithCode(1), "^\\./vz: bad IP address\n$");
    EXPECT_EXIT(fail_unprefixed("CIDR offsets are between 0 and 32"), testing::ExitedWithCode(1),
                "^CIDR offsets are between 0 and 32\n$");
    EXPECT_EXIT(fail_write(ENOSPC), testing::ExitedWithCode(1),
                "^\\./vz: write error: No space left on device\n$");
    // The empty match requires that nothing is written.
    EXPECT_EXIT(fail_quietly(), testing::ExitedWithCode(1), "^$");
}

}  // namespace
}  // namespace vozad
