#include "build_values.h"

#include <fstream>
#include <iterator>

namespace vozad_test {

const std::string& expected_version() {
    static const std::string version = VOZAD_EXPECTED_VERSION;
    return version;
}

const std::string& expected_contact() {
    static const std::string contact = [] {
        std::ifstream in(VOZAD_CONTACT_FILE, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return contact;
}

}  // namespace vozad_test
