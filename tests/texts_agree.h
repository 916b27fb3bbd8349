#pragma once

#include <set>
#include <string>

namespace vozad_test {

// A file of the source tree, by its path there; empty when it cannot be read.
std::string source_file(const std::string& path);

// The messages the man page's DIAGNOSTICS lists, each as written there.
std::set<std::string> man_page_diagnostics();

}  // namespace vozad_test
