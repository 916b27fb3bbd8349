#include "build_values.h"

#include "capture.h"

namespace vozad_test {

const std::string& expected_version() {
    static const std::string version = VOZAD_EXPECTED_VERSION;
    return version;
}

const std::string& expected_contact() {
    static const std::string contact = file_contents(VOZAD_CONTACT_FILE);
    return contact;
}

}  // namespace vozad_test
