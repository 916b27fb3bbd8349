#pragma once

#include <string>

namespace vozad_test {

// What this build was configured with, as the tests expect to see it: the
// project version, and the report contact's raw bytes as CMake wrote them.
const std::string& expected_version();
const std::string& expected_contact();

}  // namespace vozad_test
