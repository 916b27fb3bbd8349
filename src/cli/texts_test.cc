#include "cli/texts.h"

#include <gtest/gtest.h>

#include "build_values.h"

namespace vozad {
namespace {

// The escaped literal the program holds is the contact as configured, byte for byte.
TEST(ReportContact, IsTheConfiguredContact) {
    EXPECT_FALSE(vozad_test::expected_contact().empty());
    EXPECT_EQ(report_contact, vozad_test::expected_contact());
}

}  // namespace
}  // namespace vozad
