#include "cli/driver.h"

#include <gtest/gtest.h>

namespace vozad {
namespace {

TEST(InvocationName, FallsBackWhenArgvHasNone) {
    char empty[] = "";
    char named[] = "/usr/bin/vozad";
    char* no_name[] = {nullptr};
    char* empty_name[] = {empty, nullptr};
    char* with_name[] = {named, nullptr};
    EXPECT_STREQ(invocation_name_of(0, no_name), "vozad");
    EXPECT_STREQ(invocation_name_of(0, nullptr), "vozad");
    EXPECT_STREQ(invocation_name_of(1, no_name), "vozad");
    EXPECT_STREQ(invocation_name_of(1, empty_name), "vozad");
#ifdef _WIN32
    // What the user typed: the base name, without ".exe".
    char windows_named[] = "C:\\tools\\vozad.exe";
    char* with_windows_name[] = {windows_named, nullptr};
    EXPECT_STREQ(invocation_name_of(1, with_name), "vozad");
    EXPECT_STREQ(invocation_name_of(1, with_windows_name), "vozad");
#else
    EXPECT_STREQ(invocation_name_of(1, with_name), "/usr/bin/vozad");
#endif
}

}  // namespace
}  // namespace vozad
