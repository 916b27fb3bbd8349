// Texts that must agree across files: the rendering words of the code, the
// usage text, the completions, the man page and the README.
#include "texts_agree.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/texts.h"
#include "walk/format.h"

namespace vozad_test {

namespace {

// The rendering words the code selects, joined by sep.
std::string words_joined(const char* sep) {
    std::string s;
    for (const vozad::format_row& row : vozad::FORMAT_ROWS)
        s += (s.empty() ? "" : sep) + std::string(row.word);
    return s;
}

// The text between the first `before` at or after `from` and the next `after`.
std::string between(const std::string& text, const std::string& from, const std::string& before,
                    const std::string& after) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) return "(no " + from + ")";
    at = text.find(before, at);
    if (at == std::string::npos) return "(no " + before + ")";
    at += before.size();
    return text.substr(at, text.find(after, at) - at);
}

TEST(TextsAgree, RenderingWordsEverywhere) {
    // The usage text writes the list in prose: "(hex, dec, or dot)".
    std::string prose;
    const std::size_t n = std::size(vozad::FORMAT_ROWS);
    for (std::size_t i = 0; i < n; ++i)
        prose += std::string(i == 0       ? ""
                             : i + 1 == n ? ", or "
                                          : ", ") +
                 vozad::FORMAT_ROWS[i].word;
    const std::string usage = vozad::usage_text;
    EXPECT_EQ(between(usage, "-f <x>", "(", ")"), prose) << "usage text";

    const std::string words = words_joined(" ");
    EXPECT_EQ(between(source_file("completions/vozad.bash"), "*f)", "-W \"", "\""), words)
        << "bash";
    EXPECT_EQ(between(source_file("completions/_vozad"), "'-f+", ":format:(", ")"), words) << "zsh";
    EXPECT_EQ(between(source_file("completions/vozad.fish"), "-s f", "-a '", "'"), words) << "fish";
    EXPECT_EQ(between(source_file("README.md"), "| `-f ", "`-f ", "` |"), words_joined("\\|"))
        << "README";

    // Every mention of -f's words in the man page, SYNOPSIS and options alike.
    std::istringstream page(source_file("doc/vozad.1.in"));
    int mentions = 0;
    for (std::string line; std::getline(page, line);) {
        const std::size_t at = line.find("Fl f Cm ");
        if (at == std::string::npos) continue;
        EXPECT_EQ(line.substr(at + 8), words_joined(" | ")) << "man page: " << line;
        ++mentions;
    }
    EXPECT_GE(mentions, 2) << "the man page names -f's words in SYNOPSIS and under the options";
}

}  // namespace
}  // namespace vozad_test
