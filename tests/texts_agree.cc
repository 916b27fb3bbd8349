#include "texts_agree.h"

#include <sstream>

#include "capture.h"

namespace vozad_test {

std::string source_file(const std::string& path) {
    return file_contents(std::string(VOZAD_SOURCE_DIR) + "/" + path);
}

std::set<std::string> man_page_diagnostics() {
    std::istringstream page(source_file("doc/vozad.1.in"));
    std::set<std::string> messages;
    bool in_section = false;
    const std::string item = ".It Li \"";
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".Sh ", 0) == 0) in_section = line == ".Sh DIAGNOSTICS";
        if (in_section && line.rfind(item, 0) == 0 && line.back() == '"')
            messages.insert(line.substr(item.size(), line.size() - item.size() - 1));
    }
    return messages;
}

}  // namespace vozad_test
