#include "cli/texts.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_STREQ(invocation_name_of(1, with_name), "/usr/bin/vozad");
}

TEST(VersionText, NamesTheProgramAndItsVersion) {
    const std::string v = version_text;
    EXPECT_EQ(v.rfind("vozad ", 0), 0u);
    EXPECT_EQ(v.back(), '\n');
    EXPECT_GT(v.size(), std::string("vozad \n").size());
}

TEST(ReportContact, DefaultsToTheMaintainers) {
    EXPECT_STREQ(report_contact, "the vozad maintainers");
}

}  // namespace
}  // namespace vozad
