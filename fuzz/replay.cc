// A fuzz target's checks in ctest, without libFuzzer: every file of the
// corpus folders given, each of its prefixes (up to 512 bytes), the file
// twice over, and edge inputs (nothing, every single byte) go through the
// target's own LLVMFuzzerTestOneInput, whose failed checks abort. Each input
// is copied to an allocation of its exact size, so the address sanitizer
// sees a read past it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::size_t inputs = 0;

void run(const std::string& bytes) {
    const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(exact.data(), exact.size());
    ++inputs;
}

}  // namespace

int main(int argc, char** argv) {
    run("");
    for (int b = 0; b < 256; ++b) run(std::string(1, static_cast<char>(b)));
    std::size_t files = 0;
    for (int a = 1; a < argc; ++a) {
        std::vector<std::filesystem::path> paths;
        for (const auto& entry : std::filesystem::directory_iterator(argv[a]))
            if (entry.is_regular_file()) paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths) {
            std::ifstream in(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            run(bytes);
            for (std::size_t n = 0; n < bytes.size() && n < 512; ++n) run(bytes.substr(0, n));
            run(bytes + bytes);
            ++files;
        }
    }
    std::printf("%zu inputs from %zu corpus files, no failed check\n", inputs, files);
    return files > 0 ? 0 : 1;  // an empty or missing corpus is no replay
}
