#include "cli/texts.h"

#include <gtest/gtest.h>

namespace vozad {
namespace {

TEST(ReportContact, DefaultsToTheMaintainers) {
    EXPECT_STREQ(report_contact, "the vozad maintainers");
}

}  // namespace
}  // namespace vozad
